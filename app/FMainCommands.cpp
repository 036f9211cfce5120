#include "app/FMain.h"

#include "brand/UBrandSettings.h"
#include "store/UErrorGuard.h"
#include "store/UUtils.h"
#include "store/ui/TDirectoryPanel.h"
#include "ui_FMain.h"

#include <QLabel>

// The directory and project commands live in the panel; the window saves what they change, opens the pages
// they ask for and shows what they say.
void TfrmMain::WireCommands()
{
    connect(DirectoryPanel, &TDirectoryPanel::ProjectsChanged, this, &TfrmMain::ProjectsChanged);
    connect(DirectoryPanel, &TDirectoryPanel::DirectoriesChanged, this, &TfrmMain::DirectoriesChanged);
    connect(DirectoryPanel, &TDirectoryPanel::OpenDirectoryRequested, this, &TfrmMain::OpenDirectoryInPane);
    connect(DirectoryPanel, &TDirectoryPanel::DirectoryCountChanged, FUi->stpItems, &QLabel::setText);
    connect(DirectoryPanel, &TDirectoryPanel::StatusMessage, FUi->MainStatusPanel, &QLabel::setText);
}

void TfrmMain::OpenSubmissionRecords()
{
    const QString failure = FSubmissions->Open();
    if (failure.isEmpty())
        return;
    if (FSubmissions->IsReadOnly()) {
        ReportError(failure);
        return;
    }
    ReportError(tr("The submission records in %1 could not be opened, so %3 keeps none in this run. "
                   "The file was left untouched.\n\n%2")
                    .arg(FSubmissions->FilePath(), failure, ProgramDisplayName()));
}
