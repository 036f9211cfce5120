/*
 * Runs the dialog that adds a project or edits one. The caller sets EditIndex, calls
 * LoadProjectIntoControls for an edit, may pass a store function to SetStore, and then runs the
 * dialog. Ok goes through bsSkinButton1Click: the name is checked, the controls are copied into
 * FStored, the password is sealed, and then the record goes to the store function or straight into
 * FProjects. A refused name or a failed sealing leaves the dialog open and the store as it was.
 */
#include "store/ui/FProject.h"

#include "base/UErrors.h"
#include "base/UText.h"
#include "store/UEditorRules.h"
#include "store/UPasswords.h"
#include "store/ui/UFieldInput.h"

#include <QLineEdit>
#include <algorithm>

TfrmProject::TfrmProject(TDProjects& projects, TMessageDialog& messages, QWidget* parent)
    : QDialog(parent), FProjects(projects), FMessages(messages)
{
    setupUi(this);
    for (QLineEdit* box : {edtProjName, edtFirstName, edtLastName, edtEmail, edtUsername, edtAddress, edtCity,
                           edtState, edtZip, edtMainURL, edtRecpURL})
        GuardSingleLineField(box);
    GuardSealedField(edtPassword);
    connect(bsSkinButton1, &QPushButton::clicked, this, &TfrmProject::bsSkinButton1Click);
    connect(bsSkinButton2, &QPushButton::clicked, this, &TfrmProject::reject);
    FormCreate();
}

void TfrmProject::FormCreate()
{
    bsSkinPageControl1->setCurrentIndex(0);
    // The constructor comes through here, so a caller sets EditIndex after creating the dialog; a
    // later call would turn an edit back into an add.
    EditIndex = -1;
}

void TfrmProject::reject()
{
    // Replaces QDialog's own result code, so that exec() returns mrCancel for Escape as well as
    // for the Cancel button.
    done(mrCancel);
}

void TfrmProject::LoadProjectIntoControls()
{
    // EditIndex must already be a valid store position here: -1 is for a new project, which has
    // nothing to load.
    const TDProject& project = FProjects.Record(EditIndex);
    // The form's limit is for typing: a longer name from the file is shown and kept whole.
    edtProjName->setMaxLength(std::max<int>(edtProjName->maxLength(), int(project.ProjName.size())));
    const std::pair<QLineEdit*, const QString*> edits[] = {
        {edtProjName, &project.ProjName}, {edtFirstName, &project.FirstName},
        {edtLastName, &project.LastName}, {edtEmail, &project.Email},
        {edtUsername, &project.Username}, {edtPassword, &project.Password},
        {edtAddress, &project.Address},   {edtCity, &project.City},
        {edtState, &project.State},       {edtZip, &project.Zip},
        {edtMainURL, &project.MainURL},   {edtRecpURL, &project.RecpURL},
    };
    // setText also clears each box's modified mark. ControlsIntoProject relies on this to tell a
    // password the user typed from one that was loaded.
    for (const auto& [edit, value] : edits)
        edit->setText(*value);
    memTitles->SetMemoText(DecodeMultiline(project.Titles));
    memKeywords->SetMemoText(DecodeMultiline(project.Keywords));
    memDescription->SetMemoText(DecodeMultiline(project.Descriptions));
    chkFirstLinesOnly->setChecked(project.AlwaysFirstLines());
}

void TfrmProject::bsSkinButton1Click()
{
    if (!AcceptRecordName(edtProjName->text(), EditIndex, FProjects, FMessages,
                          tr("Please specify a project name!"),
                          tr("This project name already exists. Please specify a new name.")))
        return;
    // An edit starts from the stored record, so what the dialog has no control for is carried
    // over; a new project starts from the defaults.
    FStored = EditIndex < 0 ? TDProject() : FProjects.Record(EditIndex);
    ControlsIntoProject(FStored);
    // Sealed now, while the user is here to hear why it failed; the saves that follow never need the key.
    try {
        SealPassword(FStored);
    } catch (const EQuillonError& error) {
        FMessages.Show(tr("The password could not be stored: %1\n\nThe project is not saved yet; "
                          "press Ok again once the cause is removed, or Cancel.")
                           .arg(error.Message()),
                       TMsgKind::Error, TMsgButtons::Ok);
        return;
    }
    if (EditIndex < 0)
        StoreNewProject();
    else
        StoreEditedProject();
    done(mrOk);
}

void TfrmProject::ControlsIntoProject(TDProject& project) const
{
    project.ProjName = edtProjName->text();
    project.FirstName = edtFirstName->text();
    project.LastName = edtLastName->text();
    project.Email = edtEmail->text();
    project.Username = edtUsername->text();
    // A sealed password that could not be opened shows as an empty box; it is kept until the user types
    // a new password.
    project.Password = edtPassword->text();
    if (edtPassword->isModified())
        project.UnreadablePassword.clear();
    project.Address = edtAddress->text();
    project.City = edtCity->text();
    project.State = edtState->text();
    project.Zip = edtZip->text();
    project.MainURL = edtMainURL->text();
    project.RecpURL = edtRecpURL->text();
    project.Titles = EncodeMultiline(memTitles->MemoText());
    project.Keywords = EncodeMultiline(memKeywords->MemoText());
    project.Descriptions = EncodeMultiline(memDescription->MemoText());
    project.SetAlwaysFirstLines(chkFirstLinesOnly->isChecked());
}

void TfrmProject::StoreNewProject()
{
    // Storing works on FStored, so bsSkinButton1Click has to fill and seal it first.
    if (FStore)
        FStore(-1, FStored);
    else
        FProjects.Add(std::make_unique<TDProject>(FStored));
}

void TfrmProject::StoreEditedProject()
{
    if (FStore)
        FStore(EditIndex, FStored);
    else
        FProjects.Record(EditIndex) = FStored;
}
