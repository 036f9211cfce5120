#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// A small real file system of its own (tmpfs), for writes that fail the way a full or read-only disk
// makes them fail. Mounting needs root; Mounted() tells the test to skip where it cannot.
class TTmpfsMount
{
public:
    explicit TTmpfsMount(int kilobytes = 64) : FOptions("size=" + QByteArray::number(kilobytes) + "k")
    {
        FMounted = FDir.isValid() && ::mount("tmpfs", Native(), "tmpfs", 0, FOptions.constData()) == 0;
        if (!FMounted)
            FError = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~TTmpfsMount()
    {
        if (FMounted)
            ::umount2(Native(), MNT_DETACH);
    }
    TTmpfsMount(const TTmpfsMount&) = delete;
    TTmpfsMount& operator=(const TTmpfsMount&) = delete;

    bool Mounted() const { return FMounted; }
    QString Error() const { return FError; }
    QString Path() const { return FDir.path() + QLatin1Char('/'); }
    QString File(const QString& name) const { return Path() + name; }
    QStringList Files() const { return QDir(Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // Nothing can be created or changed from here on, whatever the caller's rights.
    bool MakeReadOnly()
    {
        return ::mount("tmpfs", Native(), "tmpfs", MS_REMOUNT | MS_RDONLY, FOptions.constData()) == 0;
    }

    // Takes every free block but `leftBytes` (rounded to whole pages) with a file of its own.
    bool FillLeaving(qint64 leftBytes)
    {
        const QByteArray path = QFile::encodeName(File(QStringLiteral("filler")));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return false;
        const QByteArray page(4096, 'f');
        while (::write(fd, page.constData(), size_t(page.size())) > 0) {
        }
        ::close(fd);
        // Give back what the caller wants free by shrinking the filler.
        const qint64 size = QFile(File(QStringLiteral("filler"))).size();
        return ::truncate(path.constData(), std::max<qint64>(0, size - leftBytes)) == 0;
    }

private:
    const char* Native() const
    {
        FNative = QFile::encodeName(FDir.path());
        return FNative.constData();
    }

    QTemporaryDir FDir;
    QByteArray FOptions;
    mutable QByteArray FNative;
    bool FMounted = false;
    QString FError;
};
