#include "updater/UUpdater.h"

#include "brand/UBrandSettings.h"

#include "news/UHttp.h"
#include "store/USafeSave.h"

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

QFileDevice::Permissions PermissionsFor(bool executable)
{
    QFileDevice::Permissions p =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (executable)
        p |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    return p;
}

// One file moved during the install, so it can be put back.
struct TMoved
{
    QString Path;
    bool HadOld = false;
    bool NewInPlace = false;
};

} // namespace

TUpdater::TUpdater(TUpdaterOptions options, QObject* parent)
    : QObject(parent), FOptions(std::move(options)), FHttp(new THttpClient(this))
{
    if (!FOptions.ProgramDir.endsWith(QLatin1Char('/')))
        FOptions.ProgramDir += QLatin1Char('/');
    if (!FOptions.BaseUrl.endsWith(QLatin1Char('/')))
        FOptions.BaseUrl += QLatin1Char('/');
    FHttp->SetConnectTimeoutMs(FOptions.RequestTimeoutMs);
    FHttp->SetIdleTimeoutMs(FOptions.RequestTimeoutMs);
}

TUpdater::~TUpdater() = default;

QString TUpdater::Staged(const QString& path) const
{
    return FOptions.ProgramDir + QLatin1String(StagingFolderName) + QLatin1Char('/') + path;
}

QString TUpdater::Backup(const QString& path) const
{
    return FOptions.ProgramDir + QLatin1String(BackupFolderName) + QLatin1Char('/') + path;
}

QString TUpdater::Target(const QString& path) const
{
    return FOptions.ProgramDir + path;
}

TUpdateResult TUpdater::Run()
{
    TUpdateResult result;
    try {
        emit Progress(tr("Waiting for %1 to close...").arg(ProgramDisplayName()), 0);
        WaitForProgramExit();
    } catch (const EQuillonError& error) {
        // Quillon may still be running, so it is not started a second time.
        return {false, FCancelled, error.Message(), false};
    }
    const QString staging = FOptions.ProgramDir + QLatin1String(StagingFolderName);
    try {
        RestoreInterruptedInstall();
        QDir(staging).removeRecursively();
        const TUpdateManifest manifest = FetchManifest();
        DownloadFiles(manifest);
        CheckCancelled();
        InstallFiles(manifest);
        result.Installed = true;
        result.Message = tr("%1 was updated to version %2.").arg(ProgramDisplayName(), manifest.Version);
        emit Progress(result.Message, 100);
    } catch (const EQuillonError& error) {
        result.Cancelled = FCancelled;
        result.Message = error.Message() + tr("\nThe installed version was left unchanged.");
    }
    QDir(staging).removeRecursively();
    FLock.reset();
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
    const QString staged = Staged(file.Path);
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

void TUpdater::InstallFiles(const TUpdateManifest& manifest)
{
    emit Progress(tr("Installing..."), 95);
    const QString backupFolder = FOptions.ProgramDir + QLatin1String(BackupFolderName);
    QDir(backupFolder).removeRecursively();
    QList<TMoved> moved;
    try {
        for (const TUpdateFile& file : manifest.Files) {
            TMoved step{file.Path};
            const QString target = Target(file.Path);
            if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
                if (!MakeParentFolder(Backup(file.Path)) || !QFile::rename(target, Backup(file.Path)))
                    throw EUpdateError(tr("The file \"%1\" could not be replaced.").arg(target));
                step.HadOld = true;
            }
            moved.append(step);
            if (!MakeParentFolder(target) || !QFile::rename(Staged(file.Path), target))
                throw EUpdateError(tr("The file \"%1\" could not be put in place.").arg(target));
            moved.last().NewInPlace = true;
            QFile::setPermissions(target, PermissionsFor(file.Executable));
        }
    } catch (const EQuillonError&) {
        for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
            if (it->NewInPlace)
                QFile::remove(Target(it->Path));
            if (it->HadOld)
                QFile::rename(Backup(it->Path), Target(it->Path));
        }
        QDir(backupFolder).removeRecursively();
        throw;
    }
    QDir(backupFolder).removeRecursively();
}

void TUpdater::RestoreInterruptedInstall()
{
    // A backup folder left behind means an install stopped halfway: its files are the old version.
    const QString backupFolder =
        QFileInfo(FOptions.ProgramDir + QLatin1String(BackupFolderName)).absoluteFilePath();
    if (!QFileInfo::exists(backupFolder))
        return;
    QDirIterator it(backupFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString backup = it.next();
        const QString target = FOptions.ProgramDir + QDir(backupFolder).relativeFilePath(backup);
        QFile::remove(target);
        MakeParentFolder(target);
        if (!QFile::rename(backup, target))
            throw EUpdateError(tr("An earlier update left \"%1\", which could not be put back.").arg(backup));
    }
    QDir(backupFolder).removeRecursively();
}
