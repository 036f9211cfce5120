/*
 * Looks for a newer program version and hands over to a separate updater. CheckForUpdates runs
 * from the news timer, silently, or from the update button, and goes through a chain of checks and
 * questions, each of which can end it with the window still open. Only when the updater has
 * started does the window close. The HTTP client made here also serves the news requests, so its
 * busy state governs both buttons.
 */
#include "app/FMain.h"

#include "brand/UBrandSettings.h"
#include "news/UHttp.h"
#include "news/UUpdateCheck.h"
#include "news/UUpdateSigning.h"
#include "store/USafeSave.h"
#include "store/USettings.h"
#include "store/UUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QToolButton>

void TfrmMain::WireUpdates()
{
    IdHTTP1 = new THttpClient(this);
    IdHTTP1->setObjectName(QStringLiteral("IdHTTP1"));
    // A launcher given beforehand is kept, so a test's replacement is not overwritten by the real
    // one.
    if (!UpdaterLauncher)
        UpdaterLauncher = &StartDetachedProgram;
    connect(bsSkinSpeedButton1, &QToolButton::clicked, this, &TfrmMain::btnUpdateClick);
    // The client serves one request at a time: while one waits, the commands that would start another
    // wait with it.
    connect(IdHTTP1, &THttpClient::BusyChanged, this, [this](bool busy) {
        btnNews->setEnabled(!busy);
        bsSkinSpeedButton1->setEnabled(!busy);
    });
}

void TfrmMain::FormClose()
{
    // Ends a request under way: the handler waiting for it returns its failure.
    if (IdHTTP1)
        IdHTTP1->Disconnect();
    // Lets events already queued, such as those that follow the disconnect, be handled before
    // closing goes on.
    QCoreApplication::processEvents();
}

bool TfrmMain::DownloadToFile(const QString& url, const QString& fileName)
{
    // The old file goes first, so a failed download leaves no file at all and an outdated one
    // cannot pass for the new. If it cannot be removed, no request is made.
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        return false;
    // The file appears only when the whole answer has arrived: a failure never leaves part of it.
    try {
        TSafeSave file(fileName);
        QCoreApplication::processEvents();
        IdHTTP1->Get(url, file.Device());
        IdHTTP1->Disconnect();
        // Reached only when Get has not thrown; on an exception the handler below returns false
        // and Commit is never called.
        file.Commit();
        return true;
    } catch (const std::exception&) {
        if (IdHTTP1)
            IdHTTP1->Disconnect();
        return false;
    }
}

void TfrmMain::CheckForUpdates(bool silent)
{
    // Earlier versions kept the downloaded information in the program folder; the check keeps it in memory.
    QFile::remove(ProgramDir() + QLatin1String(UpdateInfoFileName));
    const QString baseUrl = ProgramSettings().UpdateBaseURL;
    const TUpdateOffer offer =
        FetchUpdateOffer(*IdHTTP1, baseUrl, DecodeKey(ProgramSettings().UpdatePublicKey, PublicKeySize),
                         QLatin1String(ProgramVersion));
    if (offer.Status != TUpdateCheckStatus::Offered) {
        // Silence covers only "no update" and failures: an offer found by the timer's check still
        // asks the user.
        if (silent)
            return;
        // An empty text means the check itself worked and there is simply nothing newer.
        const QString failure = UpdateCheckFailureText(offer);
        if (failure.isEmpty())
            msgMain->Show(QLatin1String(NoUpdatesText), TMsgKind::Information, TMsgButtons::Ok);
        else
            msgMain->Show(failure, TMsgKind::Warning, TMsgButtons::Ok);
        return;
    }
    // A copy whose folder cannot be written is only told about the new version; the updater is not
    // started for it.
    if (!IsProgramDirWritable()) {
        msgMain->Show(UpdateForInstalledCopyText(offer.VersionText), TMsgKind::Information, TMsgButtons::Ok);
        return;
    }
    if (msgMain->Show(UpdateOfferQuestion(offer.VersionText), TMsgKind::Information, TMsgButtons::OkCancel) !=
        mrOk)
        return;
    const QString updaterPath = ProgramDir() + QLatin1String(UpdaterFileName);
    const QFileInfo updater(updaterPath);
    if (!updater.exists()) {
        msgMain->Show(QLatin1String(UpdaterMissingText), TMsgKind::Warning, TMsgButtons::Ok);
        return;
    }
    if (!updater.isExecutable()) {
        ShowUpdaterNotStarted(QStringLiteral("%1 is not marked as a program that may run.").arg(updaterPath));
        return;
    }
    // The second question comes after the checks on the updater file, so the user is not asked to
    // confirm a start already known to be impossible.
    if (msgMain->Show(QLatin1String(UpdateConfirmText), TMsgKind::Information, TMsgButtons::OkCancel) != mrOk)
        return;
    if (!UpdaterLauncher(updaterPath, {baseUrl, QLatin1String(ProgramVersion), QStringLiteral("A")})) {
        ShowUpdaterNotStarted(QStringLiteral("the system refused to start %1.").arg(updaterPath));
        return;
    }
    // Closing goes through closeEvent, which saves the panel's and the window's state and ends any
    // request under way.
    close();
}

void TfrmMain::ShowUpdaterNotStarted(const QString& why)
{
    msgMain->Show(QLatin1String(UpdaterNotStartedText) + why + QStringLiteral("\nQuillon stays open."),
                  TMsgKind::Warning, TMsgButtons::Ok);
}

void TfrmMain::btnUpdateClick()
{
    CheckForUpdates(false);
}
