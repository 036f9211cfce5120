#pragma once

#include "base/UMessages.h"
#include "store/UStores.h"
#include "ui_FProject.h"

#include <QDialog>
#include <functional>

// The project editor (FProject.ui): adds a project to the store or rewrites one in place.
class TfrmProject : public QDialog, private Ui::TfrmProject
{
    Q_OBJECT

public:
    TfrmProject(TDProjects& projects, TMessageDialog& messages, QWidget* parent = nullptr);

    // -1 adds a project; 0 or more is the store position of the project being edited.
    int EditIndex = -1;

    void FormCreate();
    void LoadProjectIntoControls();
    void bsSkinButton1Click();
    void StoreNewProject();
    void StoreEditedProject();
    // Where Ok puts the record (editIndex -1: a new one). Without one it goes straight into the store.
    using TStore = std::function<void(int editIndex, const TDProject& record)>;
    void SetStore(TStore store) { FStore = std::move(store); }

    // The controls a caller fills in or reads; the form's labels and layouts stay private.
    using Ui::TfrmProject::bsSkinButton1;
    using Ui::TfrmProject::bsSkinButton2;
    using Ui::TfrmProject::bsSkinPageControl1;
    using Ui::TfrmProject::bsSkinTabSheet1;
    using Ui::TfrmProject::bsSkinTabSheet2;
    using Ui::TfrmProject::chkFirstLinesOnly;
    using Ui::TfrmProject::edtAddress;
    using Ui::TfrmProject::edtCity;
    using Ui::TfrmProject::edtEmail;
    using Ui::TfrmProject::edtFirstName;
    using Ui::TfrmProject::edtLastName;
    using Ui::TfrmProject::edtMainURL;
    using Ui::TfrmProject::edtPassword;
    using Ui::TfrmProject::edtProjName;
    using Ui::TfrmProject::edtRecpURL;
    using Ui::TfrmProject::edtState;
    using Ui::TfrmProject::edtUsername;
    using Ui::TfrmProject::edtZip;
    using Ui::TfrmProject::memDescription;
    using Ui::TfrmProject::memKeywords;
    using Ui::TfrmProject::memTitles;

public slots:
    void reject() override;

private:
    void ControlsIntoProject(TDProject& project) const;

    TDProjects& FProjects;
    TMessageDialog& FMessages;
    // The record as Ok stores it, its password sealed.
    TDProject FStored;
    TStore FStore;
};
