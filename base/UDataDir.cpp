#include "base/UDataDir.h"

#include "base/UErrors.h"
#include "base/UFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <sys/stat.h>

namespace {

QString& ProgramDirOverride()
{
    static QString dir;
    return dir;
}

} // namespace

QString ProgramDir()
{
    QString dir = ProgramDirOverride();
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

void SetProgramDir(const QString& dir)
{
    ProgramDirOverride() = dir;
}

bool IsFolderWritable(const QString& dir)
{
    // access() also answers for a read-only mount, where root's rights do not help.
    return ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
}

bool IsProgramDirWritable()
{
    return IsFolderWritable(ProgramDir());
}

namespace {

QString UserDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/');
}

void CopyShippedFile(const QString& name)
{
    QFile shipped(ProgramDir() + name);
    if (!shipped.exists() || UserFileExists(DataDir() + name))
        return;
    if (!shipped.open(QIODevice::ReadOnly))
        throw EFileError(QCoreApplication::translate("UDataDir", "Cannot read \"%1\": %2")
                             .arg(shipped.fileName(), shipped.errorString()));
    WriteUserFile(DataDir() + name, shipped.readAll());
}

// The folder holds the user's name, address and passwords: it is the user's alone. A link at its name is
// left as the user made it, and so is a folder on a file system that keeps no rights.
void RestrictFolder(const QString& dir)
{
    const QByteArray path = QFile::encodeName(dir);
    struct stat status = {};
    if (::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) && (status.st_mode & 077) != 0)
        ::chmod(path.constData(), status.st_mode & 0700);
}

} // namespace

bool IsPortableFolder(const QString& programDir)
{
    const QDir folder(programDir);
    if (folder.dirName() == QLatin1String("bin"))
        return false;
    return folder.exists(QLatin1String(PortableMarkerFileName)) ||
           folder.exists(QLatin1String(ProjectsFileName));
}

bool IsPortableCopy()
{
    return IsPortableFolder(ProgramDir());
}

QString DataDir()
{
    return IsPortableCopy() ? ProgramDir() : UserDataDir();
}

bool IsDataDirWritable()
{
    return IsFolderWritable(DataDir());
}

void PrepareDataDir()
{
    // A portable copy's folder is the program's own, and its rights are the user's choice.
    if (!IsPortableCopy()) {
        if (!QDir().mkpath(DataDir()))
            throw EFileError(
                QCoreApplication::translate("UDataDir", "Cannot make the folder \"%1\".").arg(DataDir()));
        RestrictFolder(DataDir());
        CopyShippedFile(QLatin1String(DirectoriesFileName));
    }
    for (const char* name : {ProjectsFileName, DirectoriesFileName, LastNewsIdFileName})
        RestrictUserFile(DataDir() + QLatin1String(name));
}
