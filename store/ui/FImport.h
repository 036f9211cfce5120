#pragma once

#include "base/UMessages.h"
#include "store/UListImport.h"

#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>

class QComboBox;
class QThread;
class QTimer;

namespace Ui {
class TfrmImport;
}

// Brings a list in, in two steps. First the columns: what each one holds (guessed, and changed by the
// user), the separator, the encoding and the header row, with the first rows as they will be listed. Then
// the whole source is read on a thread of its own, with a progress bar and Cancel, and the dialog says how
// many rows are new, repeat a listed directory or an earlier row, or are refused; the repeats are skipped
// unless the user adds them anyway, and the rows left out can be saved as CSV. The list changes only when
// the caller calls AddTo after Add.
class TfrmImport : public QDialog
{
    Q_OBJECT

public:
    // Asks where to save the left-out rows; an empty answer cancels.
    using TSaveQuestion = std::function<QString(const QString& caption, const QString& filter)>;

    // Reads the source's first rows for the guesses; throws EFileError when they cannot be read.
    TfrmImport(TListSource source, const TDDirectories& directories, TMessageDialog& messages,
               TSaveQuestion askSave, QWidget* parent = nullptr);
    ~TfrmImport() override;

    TListImportSettings Settings() const;
    bool Reading() const;
    // After the dialog was accepted: moves the rows into the list. Returns how many were added.
    int AddTo(TDDirectories& directories);
    // What the reading found (for the status bar).
    int Skipped() const { return FSkipped; }
    int Refused() const { return FRefusedCount; }

    // The control that says what column c holds.
    QComboBox* ColumnChoice(int column) const;

    void reject() override;

private:
    void FillColumns();
    void RefreshSample();
    void ShowPreview();
    void ColumnChanged(int column);
    void StartReading();
    void ShowProgress();
    void ReadingEnded();
    void ShowResult();
    void SaveLeftOut();
    void UpdateButtons();

    std::unique_ptr<Ui::TfrmImport> ui;
    TListSource FSource;
    const TDDirectories& FDirectories;
    TMessageDialog& FMessages;
    TSaveQuestion FAskSave;
    TListImportSettings FSettings;
    TListSample FSample;
    bool FFilling = false;

    std::unique_ptr<TListImport> FImport;
    std::unique_ptr<QThread> FReader;
    QTimer* FProgressTimer = nullptr;
    std::atomic<bool> FCancel = false;
    std::atomic<qint64> FProgress = 0;
    std::atomic<qint64> FTotal = 0;
    bool FRead = false;
    QString FReadError;
    int FSkipped = 0;
    int FRefusedCount = 0;
};
