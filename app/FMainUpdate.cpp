#include "app/FMain.h"

#include "brand/UBrandSettings.h"
#include "news/UHttp.h"
#include "news/UUpdateCheck.h"
#include "store/USafeSave.h"
#include "store/USettings.h"
#include "store/UUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QToolButton>

void TfrmMain::WireUpdates()
{
    IdHTTP1 = new THttpClient(this);
    IdHTTP1->setObjectName(QStringLiteral("IdHTTP1"));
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
    QCoreApplication::processEvents();
}

bool TfrmMain::DownloadToFile(const QString& url, const QString& fileName)
{
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        return false;
    // The file appears only when the whole answer has arrived: a failure never leaves part of it.
    try {
        TSafeSave file(fileName);
        QCoreApplication::processEvents();
        IdHTTP1->Get(url, file.Device());
        IdHTTP1->Disconnect();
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
    const QString infoFile = ProgramDir() + QLatin1String(UpdateInfoFileName);
    const QString baseUrl = ProgramSettings().UpdateBaseURL;
    TUpdateOffer offer;
    if (DownloadToFile(baseUrl + QLatin1String(UpdateInfoFileName), infoFile))
        offer = ReadUpdateOffer(infoFile, QLatin1String(ProgramVersion));
    if (!offer.Available) {
        if (!silent)
            msgMain->Show(QLatin1String(NoUpdatesText), TMsgKind::Information, TMsgButtons::Ok);
        return;
    }
    if (msgMain->Show(UpdateOfferQuestion(offer.VersionText), TMsgKind::Information, TMsgButtons::OkCancel) !=
        mrOk)
        return;
    const QString updater = ProgramDir() + QLatin1String(UpdaterFileName);
    if (!QFile::exists(updater)) {
        msgMain->Show(QLatin1String(UpdaterMissingText), TMsgKind::Warning, TMsgButtons::Ok);
        return;
    }
    if (msgMain->Show(QLatin1String(UpdateConfirmText), TMsgKind::Information, TMsgButtons::OkCancel) != mrOk)
        return;
    UpdaterLauncher(updater, {baseUrl, QLatin1String(ProgramVersion), QStringLiteral("A")});
    close();
}

void TfrmMain::btnUpdateClick()
{
    CheckForUpdates(false);
}
