#include "app/FMain.h"

#include "base/UDataDir.h"
#include "base/UErrors.h"
#include "brand/UBrandSettings.h"
#include "store/UPasswords.h"
#include "store/ui/TDirectoryPanel.h"
#include "ui_FMain.h"
#include "workspace/TWorkspace.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QSessionManager>

namespace {

QString SaveFailureMessage(const QString& reason)
{
    return TfrmMain::tr("%1\n\nYour changes are kept: %2 saves them again with your next change and "
                        "when it closes.")
        .arg(reason, ProgramDisplayName());
}

} // namespace

void TfrmMain::StartSaving()
{
    connect(FWorkspace.get(), &TWorkspace::SaveFailed, this,
            [this](const QString& reason) { ReportError(SaveFailureMessage(reason)); });
    FWorkspace->StartSaving(FProjectsLoaded, FDirectoriesLoaded);
    // Logging out, shutting down and the quit that a signal asks for all pass through here.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, &TfrmMain::SaveStateAndStoresNow);
        connect(app, &QCoreApplication::aboutToQuit, this, &TfrmMain::SaveStateAndStoresNow);
    }
    ShowStoreAvailability();
    if (FProjectsLoaded) {
        SealClearTextPasswordsOnce();
        ReportUnreadablePasswords();
    }
}

void TfrmMain::FinishSaving()
{
    // A first run leaves both files behind, changed or not.
    if (!QFile::exists(DataDir() + QLatin1String(ProjectsFileName)))
        ProjectsChanged();
    if (!QFile::exists(DataDir() + QLatin1String(DirectoriesFileName)))
        DirectoriesChanged();
    FWorkspace->StopSaving();
}

void TfrmMain::ProjectsChanged()
{
    FWorkspace->ProjectsTouched();
}

void TfrmMain::DirectoriesChanged()
{
    FWorkspace->DirectoriesTouched();
}

void TfrmMain::SaveStoresNow()
{
    FWorkspace->FlushSaves();
}

void TfrmMain::SaveStateAndStoresNow()
{
    // The selected project decides whose data the next Fill writes: it is kept whatever ends the run.
    if (FShown) {
        DirectoryPanel->SaveState();
        SaveWindowState();
    }
    SaveStoresNow();
}

void TfrmMain::ShowStoreAvailability()
{
    // A store that could not be read keeps its file untouched, so changes to it could never be saved.
    DirectoryPanel->SetStoresAvailable(FProjectsLoaded, FDirectoriesLoaded);
    QStringList reasons;
    if (!FProjectsLoaded)
        reasons.append(tr("%1 could not be read: projects cannot be changed in this run.")
                           .arg(QLatin1String(ProjectsFileName)));
    if (!FDirectoriesLoaded)
        reasons.append(tr("%1 could not be read: directories cannot be changed in this run.")
                           .arg(QLatin1String(DirectoriesFileName)));
    FUi->MainStatusPanel->setText(reasons.join(QLatin1Char(' ')));
    FUi->MainStatusPanel->setToolTip(FUi->MainStatusPanel->text());
}

void TfrmMain::SealClearTextPasswordsOnce()
{
    // An older Projects.dat may still hold passwords in clear text: they are sealed and the file is
    // rewritten now, not only once the user happens to change something.
    try {
        if (SealClearTextPasswords(FWorkspace->Projects()))
            ProjectsChanged();
    } catch (const EQuillonError& error) {
        ReportError(tr("Projects.dat holds passwords in clear text, and they could not be sealed: "
                       "%1\n\nThey stay in the file as they are until they can be sealed.")
                        .arg(error.Message()));
    }
}

void TfrmMain::ReportUnreadablePasswords()
{
    const QStringList names = ProjectsWithUnreadablePasswords(FWorkspace->Projects());
    if (names.isEmpty())
        return;
    msgMain->Show(tr("The saved passwords of these projects cannot be opened with your password key: %1.\n\n"
                     "They were sealed with the key of another user or computer, or the key was lost. Fill "
                     "leaves their password fields empty. %2 keeps them unchanged; type a password in Edit "
                     "Project to replace one.")
                      .arg(names.join(QStringLiteral(", ")), ProgramDisplayName()),
                  TMsgKind::Warning, TMsgButtons::Ok);
}
