#pragma once

#include "base/UMessages.h"
#include "store/UStores.h"
#include "ui_FDirectory.h"

#include <QDialog>
#include <functional>

// The directory editor (FDirectory.ui): adds a directory to the store or rewrites one in place.
class TfrmDirectory : public QDialog, private Ui::TfrmDirectory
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
    // Where Ok puts the record (editIndex -1: a new one). Without one it goes straight into the store.
    using TStore = std::function<void(int editIndex, const TDDirectory& record)>;
    void SetStore(TStore store) { FStore = std::move(store); }

    // The controls a caller fills in or reads; the form's labels and layouts stay private.
    using Ui::TfrmDirectory::bsSkinButton1;
    using Ui::TfrmDirectory::bsSkinButton2;
    using Ui::TfrmDirectory::edtAlexaRank;
    using Ui::TfrmDirectory::edtCategory;
    using Ui::TfrmDirectory::edtPageRank;
    using Ui::TfrmDirectory::edtTitle;
    using Ui::TfrmDirectory::edtType;
    using Ui::TfrmDirectory::edtURL;

public slots:
    void reject() override;

    // The boxes' texts into the record's fields (Reserved untouched).
    void ControlsIntoDirectory(TDDirectory& directory) const;

private:
    TDDirectories& FDirectories;
    TMessageDialog& FMessages;
    TStore FStore;
};
