#include "store/ui/FProject.h"

#include "store/UEditorRules.h"
#include "store/UErrors.h"
#include "store/UPasswords.h"
#include "store/ui/UFieldInput.h"
#include "store/UUtils.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int ProjectNameMaxLength = 15;

QLineEdit* MakeEdit(const char* name, void (*guard)(QLineEdit*) = GuardSingleLineField)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    guard(edit);
    return edit;
}

TFieldMemo* MakeMemo(const char* name)
{
    auto* memo = new TFieldMemo;
    memo->setObjectName(QLatin1String(name));
    return memo;
}

QLabel* MakeLabel(const char* name, const char* caption)
{
    auto* label = new QLabel(QLatin1String(caption));
    label->setObjectName(QLatin1String(name));
    return label;
}

void AddRow(QFormLayout* form, const char* labelName, const char* caption, QLineEdit* edit)
{
    QLabel* label = MakeLabel(labelName, caption);
    label->setBuddy(edit);
    form->addRow(label, edit);
}

void CenterOnScreen(QWidget* window)
{
    window->adjustSize();
    if (const QScreen* screen = QApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

} // namespace

TfrmProject::TfrmProject(TDProjects& projects, TMessageDialog& messages, QWidget* parent)
    : QDialog(parent), FProjects(projects), FMessages(messages)
{
    setObjectName(QStringLiteral("frmProject"));
    setWindowTitle(QStringLiteral("Add Project"));

    edtProjName = MakeEdit("edtProjName");
    edtProjName->setMaxLength(ProjectNameMaxLength);
    auto* nameRow = new QFormLayout;
    AddRow(nameRow, "lblProjName", "Project Name:", edtProjName);

    bsSkinPageControl1 = new QTabWidget;
    bsSkinPageControl1->setObjectName(QStringLiteral("bsSkinPageControl1"));
    bsSkinPageControl1->addTab(BuildPersonalPage(), QStringLiteral("Personal Information"));
    bsSkinPageControl1->addTab(BuildWebsitePage(), QStringLiteral("Website Information"));

    bsSkinButton1 = new QPushButton(QStringLiteral("Ok"));
    bsSkinButton1->setObjectName(QStringLiteral("bsSkinButton1"));
    bsSkinButton1->setDefault(true);
    bsSkinButton2 = new QPushButton(QStringLiteral("Cancel"));
    bsSkinButton2->setObjectName(QStringLiteral("bsSkinButton2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bsSkinButton1);
    buttons->addWidget(bsSkinButton2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addWidget(bsSkinPageControl1, 1);
    layout->addLayout(buttons);

    connect(bsSkinButton1, &QPushButton::clicked, this, &TfrmProject::bsSkinButton1Click);
    connect(bsSkinButton2, &QPushButton::clicked, this, &TfrmProject::reject);
    // The tab order follows the order in which the controls are placed: name box, page control (its
    // pages' boxes top to bottom), "Ok", "Cancel".
    resize(520, 480);
    CenterOnScreen(this);
    FormCreate();
}

QWidget* TfrmProject::BuildPersonalPage()
{
    bsSkinTabSheet1 = new QWidget;
    bsSkinTabSheet1->setObjectName(QStringLiteral("bsSkinTabSheet1"));
    edtFirstName = MakeEdit("edtFirstName");
    edtLastName = MakeEdit("edtLastName");
    edtEmail = MakeEdit("edtEmail");
    edtUsername = MakeEdit("edtUsername");
    edtPassword = MakeEdit("edtPassword", GuardSealedField);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtAddress = MakeEdit("edtAddress");
    edtCity = MakeEdit("edtCity");
    edtState = MakeEdit("edtState");
    edtZip = MakeEdit("edtZip");
    auto* form = new QFormLayout(bsSkinTabSheet1);
    AddRow(form, "lblFirstName", "First Name:", edtFirstName);
    AddRow(form, "lblLastName", "Last Name:", edtLastName);
    AddRow(form, "lblEmail", "Email:", edtEmail);
    AddRow(form, "lblUsername", "Username:", edtUsername);
    AddRow(form, "lblPassword", "Password:", edtPassword);
    AddRow(form, "lblAddress", "Address:", edtAddress);
    AddRow(form, "lblCity", "City:", edtCity);
    AddRow(form, "lblState", "State/Province:", edtState);
    AddRow(form, "lblZip", "Zip/Postal Code:", edtZip);
    return bsSkinTabSheet1;
}

QWidget* TfrmProject::BuildWebsitePage()
{
    bsSkinTabSheet2 = new QWidget;
    bsSkinTabSheet2->setObjectName(QStringLiteral("bsSkinTabSheet2"));
    edtMainURL = MakeEdit("edtMainURL");
    edtRecpURL = MakeEdit("edtRecpURL");
    memTitles = MakeMemo("memTitles");
    memDescription = MakeMemo("memDescription");
    memKeywords = MakeMemo("memKeywords");
    auto* layout = new QVBoxLayout(bsSkinTabSheet2);
    auto* form = new QFormLayout;
    AddRow(form, "lblMainURL", "URL:", edtMainURL);
    AddRow(form, "lblRecpURL", "Reciprocal URL:", edtRecpURL);
    layout->addLayout(form);
    const struct
    {
        const char* LabelName;
        const char* Caption;
        TFieldMemo* Memo;
    } memos[] = {
        {"lblTitles", "Specify the titles, one per line. It will be posted in this order:", memTitles},
        {"lblDescription",
         "Specify the descriptions, one per line. It will be posted in this order:", memDescription},
        {"lblKeywords",
         "Specify the keywords, one set per line. It will be posted in this order:", memKeywords},
    };
    for (const auto& memo : memos) {
        QLabel* label = MakeLabel(memo.LabelName, memo.Caption);
        label->setBuddy(memo.Memo);
        layout->addWidget(label);
        layout->addWidget(memo.Memo, 1);
    }
    return bsSkinTabSheet2;
}

void TfrmProject::FormCreate()
{
    bsSkinPageControl1->setCurrentIndex(0);
    EditIndex = -1;
}

void TfrmProject::reject()
{
    done(mrCancel);
}

void TfrmProject::LoadProjectIntoControls()
{
    const TDProject& project = FProjects.Record(EditIndex);
    // The limit is for typing: a longer name from the file is shown and kept whole.
    edtProjName->setMaxLength(std::max<int>(ProjectNameMaxLength, int(project.ProjName.size())));
    const std::pair<QLineEdit*, const QString*> edits[] = {
        {edtProjName, &project.ProjName}, {edtFirstName, &project.FirstName},
        {edtLastName, &project.LastName}, {edtEmail, &project.Email},
        {edtUsername, &project.Username}, {edtPassword, &project.Password},
        {edtAddress, &project.Address},   {edtCity, &project.City},
        {edtState, &project.State},       {edtZip, &project.Zip},
        {edtMainURL, &project.MainURL},   {edtRecpURL, &project.RecpURL},
    };
    for (const auto& [edit, value] : edits)
        edit->setText(*value);
    memTitles->SetMemoText(DecodeMultiline(project.Titles));
    memKeywords->SetMemoText(DecodeMultiline(project.Keywords));
    memDescription->SetMemoText(DecodeMultiline(project.Descriptions));
}

void TfrmProject::bsSkinButton1Click()
{
    if (!AcceptRecordName(edtProjName->text(), EditIndex, FProjects, FMessages,
                          QStringLiteral("Please specify a project name!"),
                          QStringLiteral("This project name already exists. Please specify a new name.")))
        return;
    FStored = EditIndex < 0 ? TDProject() : FProjects.Record(EditIndex);
    ControlsIntoProject(FStored);
    // Sealed now, while the user is here to hear why it failed; the saves that follow never need the key.
    try {
        SealPassword(FStored);
    } catch (const EQuillonError& error) {
        FMessages.Show(QStringLiteral("The password could not be stored: %1\n\nThe project is not saved yet; "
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
}

void TfrmProject::StoreNewProject()
{
    FProjects.Add(UpperAscii(edtProjName->text()), std::make_unique<TDProject>(FStored));
}

void TfrmProject::StoreEditedProject()
{
    FProjects.Record(EditIndex) = FStored;
    FProjects.SetKey(EditIndex, UpperAscii(edtProjName->text()));
}
