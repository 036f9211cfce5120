#include "store/ui/FDirectory.h"

#include "store/UEditorRules.h"
#include "store/ui/UFieldInput.h"

#include <QLineEdit>

TfrmDirectory::TfrmDirectory(TDDirectories& directories, TMessageDialog& messages, QWidget* parent)
    : QDialog(parent), FDirectories(directories), FMessages(messages)
{
    setupUi(this);
    for (QLineEdit* box : {edtTitle, edtURL, edtCategory, edtType, edtPageRank, edtAlexaRank})
        GuardSingleLineField(box);
    connect(bsSkinButton1, &QPushButton::clicked, this, &TfrmDirectory::bsSkinButton1Click);
    connect(bsSkinButton2, &QPushButton::clicked, this, &TfrmDirectory::reject);
    // Must follow setupUi(), which creates the edtTitle it focuses.
    FormCreate();
}

void TfrmDirectory::FormCreate()
{
    EditIndex = -1;
    // The title is what the user fills first, even though "Ok" and "Cancel" lead the tab order.
    edtTitle->setFocus();
}

// QDialog also calls this for Escape and for closing the window, so they end with mrCancel just as
// "Cancel" does.
void TfrmDirectory::reject()
{
    done(mrCancel);
}

void TfrmDirectory::LoadDirectoryIntoControls()
{
    const TDDirectory& directory = FDirectories.Record(EditIndex);
    edtTitle->setText(directory.Title);
    edtURL->setText(directory.URL);
    edtCategory->setText(directory.Category());
    edtType->setText(directory.Type());
    edtPageRank->setText(directory.PageRank());
    edtAlexaRank->setText(directory.AlexaRank());
}

void TfrmDirectory::bsSkinButton1Click()
{
    // A refused name returns before anything is stored or done() is called, so the dialog stays
    // open.
    if (!AcceptRecordName(edtTitle->text(), EditIndex, FDirectories, FMessages,
                          tr("Please specify a directory name!"),
                          tr("This directory name already exists. Please specify a new name.")))
        return;
    if (EditIndex < 0)
        StoreNewDirectory();
    else
        StoreEditedDirectory();
    done(mrOk);
}

void TfrmDirectory::ControlsIntoDirectory(TDDirectory& directory) const
{
    directory.Title = edtTitle->text();
    directory.URL = edtURL->text();
    directory.SetCategory(edtCategory->text());
    directory.SetType(edtType->text());
    directory.SetPageRank(edtPageRank->text());
    directory.SetAlexaRank(edtAlexaRank->text());
}

void TfrmDirectory::StoreNewDirectory()
{
    auto directory = std::make_unique<TDDirectory>();
    ControlsIntoDirectory(*directory);
    if (FStore)
        FStore(-1, *directory);
    else
        FDirectories.Add(std::move(directory));
}

void TfrmDirectory::StoreEditedDirectory()
{
    if (!FStore) {
        ControlsIntoDirectory(FDirectories.Record(EditIndex));
        return;
    }
    TDDirectory edited = FDirectories.Record(EditIndex);
    ControlsIntoDirectory(edited);
    FStore(EditIndex, edited);
}
