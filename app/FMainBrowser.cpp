#include "app/FMain.h"

#include "browser/ui/TBrowserPane.h"
#include "store/UErrorGuard.h"
#include "store/UUtils.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Hands every key pressed in the directory list to lvwItemsKeyDown; the key then goes on as usual.
class TKeyDownFilter : public QObject
{
public:
    TKeyDownFilter(TfrmMain* form, QObject* parent) : QObject(parent), FForm(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* keyEvent = static_cast<QKeyEvent*>(event);
            int key = keyEvent->key();
            RunGuarded(*FForm->msgMain, [&] { FForm->lvwItemsKeyDown(key, keyEvent->modifiers()); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TfrmMain* FForm;
};

} // namespace

void TfrmMain::WireBrowserPane()
{
    connect(btnGoDirectory, &QPushButton::clicked, this,
            Guarded(*msgMain, [this] { btnGoDirectoryClick(); }));
    connect(lvwItems, &QTreeWidget::itemDoubleClicked, this,
            Guarded(*msgMain, [this] { lvwItemsDblClick(); }));
    lvwItems->installEventFilter(new TKeyDownFilter(this, lvwItems));
    connect(FBrowserPane, &TBrowserPane::ProgressChanged, this, [this](int progress, int progressMax) {
        MainGauge->setValue(progress);
        MainGauge->setMaximum(progressMax);
    });
    connect(FBrowserPane, &TBrowserPane::StatusTextChanged, MainStatusPanel, &QLabel::setText);
}

const TDProject* TfrmMain::SelectedProject() const
{
    const QString projectName = cbxProjects->currentText();
    if (projectName.isEmpty())
        return nullptr;
    const int index = Projects.IndexOf(UpperAscii(projectName));
    return index < 0 ? nullptr : &Projects.Record(index);
}

void TfrmMain::OpenSelectedDirectory()
{
    const QList<QTreeWidgetItem*> selected = lvwItems->selectedItems();
    if (selected.isEmpty())
        return;
    // The address comes from the row itself, so sorting the list cannot mix rows and addresses up.
    const QTreeWidgetItem* row = selected.first();
    FBrowserPane->OpenAddress(row->text(DirectoryUrlColumn), tr("The directory \"%1\"").arg(row->text(0)));
}

void TfrmMain::lvwItemsDblClick()
{
    OpenSelectedDirectory();
}

void TfrmMain::lvwItemsKeyDown(int& key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        OpenSelectedDirectory();
}

void TfrmMain::btnGoDirectoryClick()
{
    OpenSelectedDirectory();
}
