#include "updater/UUpdater.h"

#include "brand/UBrandSettings.h"

#include "base/USafeSave.h"
#include "news/UHttp.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>
#include <QUrl>

namespace {

QString FileUrl(const QString& baseUrl, const QString& path)
{
    QStringList parts;
    for (const QString& part : path.split(QLatin1Char('/')))
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(part)));
    return baseUrl + parts.join(QLatin1Char('/'));
}

bool MakeParentFolder(const QString& filePath)
{
    return QDir().mkpath(QFileInfo(filePath).absolutePath());
}

} // namespace

TUpdater::TUpdater(TUpdaterOptions options, QObject* parent)
    : QObject(parent), FOptions(std::move(options)), FInstallation(FOptions.ProgramDir),
      FHttp(new THttpClient(this))
{
    if (!FOptions.ProgramDir.endsWith(QLatin1Char('/')))
        FOptions.ProgramDir += QLatin1Char('/');
    if (!FOptions.BaseUrl.endsWith(QLatin1Char('/')))
        FOptions.BaseUrl += QLatin1Char('/');
    FHttp->SetConnectTimeoutMs(FOptions.RequestTimeoutMs);
    FHttp->SetIdleTimeoutMs(FOptions.RequestTimeoutMs);
    FHttp->SetDeadlineMs(FOptions.DeadlineMs);
    FHttp->SetSlowBytesPerSecond(FOptions.SlowBytesPerSecond);
}

TUpdater::~TUpdater() = default;

TUpdateResult TUpdater::Run()
{
    TUpdateResult result;
    try {
        emit Progress(tr("Waiting for %1 to close...").arg(ProgramDisplayName()), 0);
        WaitForProgramExit();
    } catch (const EQuillonError& error) {
        // Quillon may still be running, so it is not started a second time.
        return {false, FCancelled, error.Message(), false, {}};
    }
    try {
        // Before anything else: the folder is made whole whatever an earlier run was doing when it stopped.
        const TInstallation::TRecovery recovery = FInstallation.RecoverInterrupted();
        result.Recovered = recovery.Message;
        if (!recovery.Message.isEmpty())
            emit Progress(recovery.Message, 0);
        FInstallation.RemoveStaging();
        const TUpdateManifest manifest = FetchManifest();
        DownloadFiles(manifest);
        CheckCancelled();
        emit Progress(tr("Installing..."), 95);
        FInstallation.Install(manifest);
        result.Installed = true;
        result.Message = tr("%1 was updated to version %2.").arg(ProgramDisplayName(), manifest.Version);
        emit Progress(result.Message, 100);
    } catch (const EQuillonError& error) {
        result.Cancelled = FCancelled;
        result.Message = error.Message() + tr("\nThe installed version was left unchanged.");
    }
    // A refused working folder is left as it is; RemoveStaging removes only a plain folder.
    FInstallation.RemoveStaging();
    FLock.reset();
    if (!result.Recovered.isEmpty() && !result.Installed)
        result.Message = result.Recovered + QLatin1Char('\n') + result.Message;
    return result;
}

void TUpdater::Cancel()
{
    FCancelled = true;
    FHttp->Disconnect();
}

void TUpdater::CheckCancelled() const
{
    if (FCancelled)
        throw EUpdateError(tr("The update was cancelled."));
}

bool TUpdater::StartProgram()
{
    return Launcher(FOptions.ProgramDir + QLatin1String(ProgramFileName), {});
}

void TUpdater::WaitForProgramExit()
{
    FLock = std::make_unique<QLockFile>(FOptions.ProgramDir + QLatin1String(InstanceLockFileName));
    // Only a lock whose process is gone is stale, however old it is.
    FLock->setStaleLockTime(0);
    const QDeadlineTimer deadline(FOptions.WaitForExitMs);
    while (!FLock->tryLock(100)) {
        // The window goes on painting while the program closes.
        QCoreApplication::processEvents();
        CheckCancelled();
        if (FLock->error() == QLockFile::PermissionError)
            throw EUpdateError(tr("The program folder cannot be written: %1").arg(FOptions.ProgramDir));
        if (deadline.hasExpired())
            throw EUpdateError(
                tr("%1 is still running. Close it and start the update again.").arg(ProgramDisplayName()));
    }
}

TUpdateManifest TUpdater::FetchManifest()
{
    emit Progress(tr("Reading the update information..."), 5);
    QByteArray info;
    QBuffer buffer(&info);
    buffer.open(QIODevice::WriteOnly);
    try {
        FHttp->Get(FOptions.BaseUrl + QLatin1String(UpdateInfoFileName), buffer);
    } catch (const EHttpError& error) {
        CheckCancelled();
        throw EUpdateError(tr("The update information could not be downloaded: %1").arg(error.Message()));
    }
    const TUpdateManifest manifest = ReadSignedManifest(info, FOptions.PublicKey);
    // An older signed update offered again must not replace a newer version.
    if (!IsNewerVersion(manifest.Version, FOptions.OldVersion))
        throw EUpdateError(tr("The update (version %1) is not newer than the installed version %2.")
                               .arg(manifest.Version, FOptions.OldVersion));
    return manifest;
}

void TUpdater::DownloadFiles(const TUpdateManifest& manifest)
{
    for (qsizetype i = 0; i < manifest.Files.size(); ++i) {
        CheckCancelled();
        const TUpdateFile& file = manifest.Files[i];
        emit Progress(tr("Downloading %1...").arg(file.Path), int(10 + 80 * i / manifest.Files.size()));
        DownloadFile(file);
    }
}

void TUpdater::DownloadFile(const TUpdateFile& file)
{
    const QString staged = FInstallation.Staged(file.Path);
    if (!MakeParentFolder(staged))
        throw EUpdateError(tr("The file \"%1\" could not be written.").arg(staged));
    TSafeSave target(staged);
    try {
        // Reading stops at the signed size: a longer answer is not the listed file.
        FHttp->Get(FileUrl(FOptions.BaseUrl, file.Path), target.Device(), file.Size);
    } catch (const EHttpError& error) {
        CheckCancelled();
        // A full disk stops the download too; its own reason is the one to show.
        target.CheckWritten();
        throw EUpdateError(tr("The file \"%1\" could not be downloaded: %2").arg(file.Path, error.Message()));
    }
    target.Commit();
    if (QFileInfo(staged).size() != file.Size || Sha256OfFile(staged) != file.Sha256)
        throw EUpdateError(
            tr("The downloaded file \"%1\" does not match its listed digest and size.").arg(file.Path));
}
