#pragma once

#include "store/UGeneral.h"
#include "store/UMessages.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// The directory editor: adds a directory to the store or rewrites one in place.
class TfrmDirectory : public QDialog
{
    Q_OBJECT

public:
    TfrmDirectory(TDDirectories& directories, TMessageDialog& messages, QWidget* parent = nullptr);

    // -1 adds a directory; 0 or more is the store position of the directory being edited.
    int EditIndex = -1;

    void FormCreate();
    void LoadDirectoryIntoControls();
    void bsSkinButton1Click();
    void StoreNewDirectory();
    void StoreEditedDirectory();

    QLineEdit* edtTitle = nullptr;
    QLineEdit* edtURL = nullptr;
    QLineEdit* edtCategory = nullptr;
    QLineEdit* edtType = nullptr;
    QLineEdit* edtPageRank = nullptr;
    QLineEdit* edtAlexaRank = nullptr;
    QPushButton* bsSkinButton1 = nullptr;
    QPushButton* bsSkinButton2 = nullptr;

public slots:
    void reject() override;

    // The boxes' texts into the record's fields (Reserved untouched).
    void ControlsIntoDirectory(TDDirectory& directory) const;

private:
    TDDirectories& FDirectories;
    TMessageDialog& FMessages;
};
