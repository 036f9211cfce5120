#include "app/FMain.h"

#include "app/FShortcuts.h"
#include "base/UErrorGuard.h"
#include "brand/UBrandSettings.h"
#include "brand/ui/TBrandBar.h"
#include "browser/ui/TBrowserPane.h"
#include "store/ui/TDirectoryPanel.h"
#include "ui_FMain.h"
#include "workspace/TWorkspace.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>

// The directory and project commands live in the panel; the window saves what they change, opens the pages
// they ask for and shows what they say.
void TfrmMain::WireCommands()
{
    connect(DirectoryPanel, &TDirectoryPanel::OpenDirectoryRequested, this, &TfrmMain::OpenDirectoryInPane);
    connect(DirectoryPanel, &TDirectoryPanel::DirectoryCountChanged, FUi->stpItems, &QLabel::setText);
    connect(DirectoryPanel, &TDirectoryPanel::StatusMessage, FUi->MainStatusPanel, &QLabel::setText);
    WireSubmissionRun();
    WireKeyboardRoute();
}

// The run goes through the list: the pane's Next and Skip ask the panel, which picks the directory; the
// window opens it and the pane fills it once its form shows. Each submission takes the project's next lines.
void TfrmMain::WireSubmissionRun()
{
    connect(FBrowserPane, &TBrowserPane::NextDirectoryRequested, DirectoryPanel,
            Guarded(*msgMain, [this] { DirectoryPanel->NextDirectoryClick(); }));
    connect(FBrowserPane, &TBrowserPane::SkipDirectoryRequested, DirectoryPanel,
            Guarded(*msgMain, [this] { DirectoryPanel->SkipDirectoryClick(); }));
    connect(DirectoryPanel, &TDirectoryPanel::NextDirectoryOpened, this,
            Guarded(*msgMain, [this](const TSubmissionDirectory& directory) {
                OpenDirectoryInPane(directory);
                FBrowserPane->FillWhenFormShows();
            }));
    FBrowserPane->SetLineTurn([this] {
        const TDProject* project = SelectedProject();
        return project ? FWorkspace->Records().SubmittedCount(project->ProjName) : 0;
    });
}

// F6 goes round the list, the address bar and the page, as browsers do; Help offers the list of keys.
void TfrmMain::WireKeyboardRoute()
{
    const auto round = [this](int step) {
        const QList<QWidget*> stops{DirectoryPanel->ListWidget(), FBrowserPane->AddressWidget(),
                                    FBrowserPane->PageWidget()};
        const QWidget* focus = QApplication::focusWidget();
        qsizetype at = -1;
        for (qsizetype i = 0; i < stops.size() && at < 0; ++i)
            if (focus && (focus == stops[i] || stops[i]->isAncestorOf(focus)))
                at = i;
        const qsizetype next = at < 0 ? 0 : (at + step + stops.size()) % stops.size();
        stops[next]->setFocus(Qt::ShortcutFocusReason);
        if (next == 1)
            FBrowserPane->FocusAddress();
    };
    auto* forward = new QShortcut(QKeySequence(Qt::Key_F6), this);
    forward->setObjectName(QStringLiteral("scNextPart"));
    connect(forward, &QShortcut::activated, this, [round] { round(1); });
    auto* backward = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
    backward->setObjectName(QStringLiteral("scPreviousPart"));
    connect(backward, &QShortcut::activated, this, [round] { round(-1); });

    auto* help = new QMenu(this);
    help->setObjectName(QStringLiteral("mnuHelp"));
    QAction* contents = help->addAction(tr("&Help"));
    contents->setObjectName(QStringLiteral("actHelp"));
    connect(contents, &QAction::triggered, FBrandBar->HelpButton(), &QToolButton::click);
    QAction* keys = help->addAction(tr("&Keyboard Shortcuts"));
    keys->setObjectName(QStringLiteral("actKeyboardShortcuts"));
    keys->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1));
    keys->setShortcutContext(Qt::WindowShortcut);
    addAction(keys);
    connect(keys, &QAction::triggered, this, &TfrmMain::ShowKeyboardShortcuts);
    FBrandBar->HelpButton()->setMenu(help);
    FBrandBar->HelpButton()->setPopupMode(QToolButton::MenuButtonPopup);
}

void TfrmMain::ShowKeyboardShortcuts()
{
    TfrmShortcuts shortcuts(this);
    shortcuts.exec();
}

void TfrmMain::OpenSubmissionRecords()
{
    const QString failure = FWorkspace->Records().Open();
    if (failure.isEmpty())
        return;
    if (FWorkspace->Records().IsReadOnly()) {
        ReportError(failure);
        return;
    }
    ReportError(tr("The submission records in %1 could not be opened, so %3 keeps none in this run. "
                   "The file was left untouched.\n\n%2")
                    .arg(FWorkspace->Records().FilePath(), failure, ProgramDisplayName()));
}
