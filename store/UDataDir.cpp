#include "store/UDataDir.h"

#include "store/UErrors.h"
#include "store/UGeneral.h"
#include "store/UUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

QString UserDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/');
}

void CopyShippedFile(const QString& name)
{
    QFile shipped(ProgramDir() + name);
    if (!shipped.exists() || QFile::exists(DataDir() + name))
        return;
    if (!shipped.open(QIODevice::ReadOnly))
        throw EFileError(QCoreApplication::translate("UDataDir", "Cannot read \"%1\": %2")
                             .arg(shipped.fileName(), shipped.errorString()));
    WriteFileAtomically(DataDir() + name, shipped.readAll());
}

} // namespace

bool IsPortableCopy()
{
    return IsProgramDirWritable() || QFile::exists(ProgramDir() + QLatin1String(ProjectsFileName));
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
    if (IsPortableCopy())
        return;
    if (!QDir().mkpath(DataDir()))
        throw EFileError(
            QCoreApplication::translate("UDataDir", "Cannot make the folder \"%1\".").arg(DataDir()));
    CopyShippedFile(QLatin1String(DirectoriesFileName));
}
