/*
 * Reads and writes whole files, turning failures to open or read into EFileError. The plain
 * functions take a path as it is, while those for user files refuse a link at the name and check
 * the opened descriptor rather than the path. Writes of both sorts go through TSafeSave, Write
 * first and then Commit.
 */
#include "base/UFiles.h"

#include "base/UErrors.h"
#include "base/USafeSave.h"
#include "base/UText.h"

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The rest of an open file; throws EFileError naming path when reading fails.
QByteArray ReadAllOf(QFile& file, const QString& path)
{
    QByteArray bytes = file.readAll();
    // readAll gives back whatever it got even when reading broke off, so the error is checked
    // before the bytes are passed on.
    if (file.error() != QFileDevice::NoError)
        throw EFileError(
            QCoreApplication::translate("UFiles", "Cannot read \"%1\": %2").arg(path, file.errorString()));
    return bytes;
}

} // namespace

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(
            QCoreApplication::translate("UFiles", "Cannot open \"%1\": %2").arg(path, file.errorString()));
    return ReadAllOf(file, path);
}

QString ReadText(const QString& path)
{
    return DecodeText(ReadFileBytes(path));
}

QStringList ReadTextLines(const QString& path)
{
    return SplitLines(ReadText(path));
}

void WriteFileAtomically(const QString& path, const QByteArray& content)
{
    TSafeSave file(path);
    file.Write(content);
    file.Commit();
}

void WriteTextLines(const QString& path, const QStringList& lines)
{
    WriteFileAtomically(path, EncodeTextLines(lines));
}

bool UserFileExists(const QString& path)
{
    // lstat looks at the link itself, so a dangling link counts as present. Any lstat failure
    // answers false.
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

QByteArray ReadUserFileBytes(const QString& path)
{
    // O_NONBLOCK: a pipe at the name must not hold the reader up before it is refused.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status = {};
    // With O_NOFOLLOW, a link as the last part of the path fails with ELOOP; links among the
    // folders before it are still followed.
    if (fd < 0 && errno == ELOOP)
        throw EFileError(NotRegularFileText(path));
    if (fd < 0)
        throw EFileError(QCoreApplication::translate("UFiles", "Cannot open \"%1\": %2")
                             .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    // The check is made on the open descriptor, so the file tested is the one read even if the
    // name is replaced meanwhile.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw EFileError(NotRegularFileText(path));
    }
    QFile file;
    // Once this succeeds the QFile owns the descriptor and closes it, also when ReadAllOf throws;
    // until then each failure path closes it by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw EFileError(
            QCoreApplication::translate("UFiles", "Cannot open \"%1\": %2").arg(path, file.errorString()));
    }
    return ReadAllOf(file, path);
}

void WriteUserFile(const QString& path, const QByteArray& content)
{
    TSafeSave file(path, TSafeSave::OwnerOnly, TSafeSave::TLinks::Refuse);
    file.Write(content);
    file.Commit();
}

void RestrictUserFile(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // A missing file or one that cannot be opened is passed over silently, so PrepareDataDir can
    // name files that do not exist yet.
    if (fd < 0)
        return;
    struct stat status = {};
    // Rights are only taken away: 0644 becomes 0600, while 0600 has no group or other bits and is
    // not touched.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 077) != 0)
        ::fchmod(fd, status.st_mode & 0700);
    ::close(fd);
}
