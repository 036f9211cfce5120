#include "store/ui/FDirectory.h"

#include "store/UEditorRules.h"
#include "store/UUtils.h"
#include "store/ui/UFieldInput.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

struct TBoxRow
{
    const char* EditName;
    const char* LabelName;
    const char* Caption;
};

// Top to bottom.
constexpr TBoxRow BoxRows[] = {
    {"edtTitle", "lblTitle", "Title:"},           {"edtURL", "lblURL", "URL:"},
    {"edtCategory", "lblCategory", "Category"},   {"edtType", "lblType", "Type:"},
    {"edtPageRank", "lblPageRank", "Page Rank:"}, {"edtAlexaRank", "lblAlexaRank", "Alexa Rank:"},
};

} // namespace

TfrmDirectory::TfrmDirectory(TDDirectories& directories, TMessageDialog& messages, QWidget* parent)
    : QDialog(parent), FDirectories(directories), FMessages(messages)
{
    setObjectName(QStringLiteral("frmDirectory"));
    setWindowTitle(QStringLiteral("Add Directory"));

    auto* form = new QFormLayout;
    QList<QLineEdit*> boxes;
    for (const TBoxRow& row : BoxRows) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QLatin1String(row.EditName));
        GuardSingleLineField(edit);
        auto* label = new QLabel(QLatin1String(row.Caption));
        label->setObjectName(QLatin1String(row.LabelName));
        label->setBuddy(edit);
        form->addRow(label, edit);
        boxes.append(edit);
    }
    edtTitle = boxes.at(0);
    edtURL = boxes.at(1);
    edtCategory = boxes.at(2);
    edtType = boxes.at(3);
    edtPageRank = boxes.at(4);
    edtAlexaRank = boxes.at(5);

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
    layout->addLayout(form);
    layout->addLayout(buttons);

    // "Ok" and "Cancel" come first in the tab order, then the boxes from top to bottom.
    QWidget::setTabOrder(bsSkinButton1, bsSkinButton2);
    QWidget* previous = bsSkinButton2;
    for (QLineEdit* box : boxes) {
        QWidget::setTabOrder(previous, box);
        previous = box;
    }

    connect(bsSkinButton1, &QPushButton::clicked, this, &TfrmDirectory::bsSkinButton1Click);
    connect(bsSkinButton2, &QPushButton::clicked, this, &TfrmDirectory::reject);
    resize(420, sizeHint().height());
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

void TfrmDirectory::FormCreate()
{
    EditIndex = -1;
    // The title is what the user fills first, even though the buttons lead the tab order.
    edtTitle->setFocus();
}

void TfrmDirectory::reject()
{
    done(mrCancel);
}

void TfrmDirectory::LoadDirectoryIntoControls()
{
    const TDDirectory& directory = FDirectories.Record(EditIndex);
    edtTitle->setText(directory.Title);
    edtURL->setText(directory.URL);
    edtCategory->setText(directory.Category);
    edtType->setText(directory.Type);
    edtPageRank->setText(directory.PageRank);
    edtAlexaRank->setText(directory.AlexaRank);
}

void TfrmDirectory::bsSkinButton1Click()
{
    if (!AcceptRecordName(edtTitle->text(), EditIndex, FDirectories, FMessages,
                          QStringLiteral("Please specify a directory name!"),
                          QStringLiteral("This directory name already exists. Please specify a new name.")))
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
    directory.Category = edtCategory->text();
    directory.Type = edtType->text();
    directory.PageRank = edtPageRank->text();
    directory.AlexaRank = edtAlexaRank->text();
}

void TfrmDirectory::StoreNewDirectory()
{
    auto directory = std::make_unique<TDDirectory>();
    ControlsIntoDirectory(*directory);
    FDirectories.Add(UpperAscii(edtTitle->text()), std::move(directory));
}

void TfrmDirectory::StoreEditedDirectory()
{
    ControlsIntoDirectory(FDirectories.Record(EditIndex));
    FDirectories.SetKey(EditIndex, UpperAscii(edtTitle->text()));
}
