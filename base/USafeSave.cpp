#include "base/USafeSave.h"

#include "base/UErrors.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt's own buffered write keeps the tail of the content until close(), and QSaveFile::commit() does not
// look at the result of that last flush: a full disk then replaced the old file with a short one. Opened
// unbuffered, every write goes to the file at once; a short write (the disk filled up under it) is tried
// again, so a failure always ends in an error with the system's reason.
class TSafeSave::TFile : public QSaveFile
{
public:
    using QSaveFile::QSaveFile;
    // A write that reached the file only in part (also one that left no error code behind).
    bool WriteFailed = false;

protected:
    qint64 writeData(const char* data, qint64 length) override
    {
        qint64 done = 0;
        while (done < length) {
            const qint64 written = QSaveFile::writeData(data + done, length - done);
            if (written <= 0) {
                WriteFailed = true;
                return -1;
            }
            done += written;
        }
        return done;
    }
};

namespace {

// The new file is made in the target's folder, so the folder's answer is the reason that helps (a read-only
// file system, a folder without rights); QSaveFile's own refusal of an existing target would hide it.
QString FolderFailureReason(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

// QSaveFile writes to the file a link names; where that is refused, the name must hold a regular file or
// nothing.
void RefuseOtherThanRegularFile(const QString& path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || S_ISREG(status.st_mode))
        return;
    throw EFileError(NotRegularFileText(path));
}

// The rename is an entry in the folder: until the folder reaches the disk, a power loss can take the new
// name back and leave the old file, or no file at all.
QString SyncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // A folder that cannot be opened for reading (rights "-wx") cannot be synced; the write itself succeeded.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QString reason;
    // EINVAL: a file system that has nothing to sync for folders.
    if (::fsync(fd) != 0 && errno != EINVAL)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return reason;
}

} // namespace

QString NotRegularFileText(const QString& path)
{
    // Shown in messages that name the brand: the program's own name stays out of it.
    return QCoreApplication::translate(
               "USafeSave",
               "\"%1\" is not a regular file (it is a link, a folder or a device); it is left as it is.")
        .arg(path);
}

TSafeSave::TSafeSave(const QString& path, QFileDevice::Permissions permissions, TLinks links)
    : FFile(std::make_unique<TFile>(path)), FPath(path)
{
    if (links == TLinks::Refuse)
        RefuseOtherThanRegularFile(path);
    if (!FFile->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EFileError(QCoreApplication::translate("USafeSave", "Cannot create \"%1\": %2")
                             .arg(FPath, OpenFailureReason()));
    if (permissions != QFileDevice::Permissions() && !FFile->setPermissions(permissions))
        Fail(FFile->errorString());
}

TSafeSave::~TSafeSave() = default;

QString TSafeSave::OpenFailureReason() const
{
    const QString folderReason = FolderFailureReason(FPath);
    return folderReason.isEmpty() ? FFile->errorString() : folderReason;
}

QIODevice& TSafeSave::Device()
{
    return *FFile;
}

void TSafeSave::Write(const QByteArray& bytes)
{
    FFile->write(bytes);
    CheckWritten();
}

void TSafeSave::CheckWritten()
{
    if (FFile->error() != QFileDevice::NoError)
        Fail(FFile->errorString());
    if (FFile->WriteFailed || !FFile->isOpen())
        Fail(QCoreApplication::translate("USafeSave", "not every byte reached the file"));
}

void TSafeSave::Commit()
{
    CheckWritten();
    if (!FFile->flush())
        Fail(FFile->errorString());
    // commit() syncs too but ignores the result; a disk that fails the sync must not get the new name.
    if (::fsync(FFile->handle()) != 0 && errno != EINVAL)
        Fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!FFile->commit())
        Fail(FFile->errorString());
    const QString folderReason = SyncFolderOf(FPath);
    if (!folderReason.isEmpty())
        throw EFileError(
            QCoreApplication::translate("USafeSave", "Cannot write \"%1\": %2").arg(FPath, folderReason));
}

void TSafeSave::Fail(const QString& reason)
{
    // Taken before cancelling, which would replace it with "Writing canceled by application".
    const QString message =
        QCoreApplication::translate("USafeSave", "Cannot write \"%1\": %2").arg(FPath, reason);
    if (FFile->isOpen())
        FFile->cancelWriting();
    throw EFileError(message);
}
