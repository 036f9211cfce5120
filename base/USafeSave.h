#pragma once

#include <QFileDevice>
#include <QString>
#include <memory>

class QByteArray;
class QIODevice;

// The message for a name that holds something other than a regular file where one is expected.
QString NotRegularFileText(const QString& path);

// The one way Quillon writes a file. The content goes to a new file beside the target, which takes the
// target's name only once every byte has reached the disk. Any failure leaves the old file whole and throws
// EFileError naming the file and the system's reason ("No space left on device").
class TSafeSave
{
public:
    // The user's own files (projects, directories, records, window state) are readable by the user alone.
    static constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    enum class TLinks
    {
        // A link at the target's name is written through, to the file it names.
        Follow,
        // Anything at the target's name but a regular file (a link, a folder, a pipe) is refused with
        // EFileError and left as it is.
        Refuse
    };

    // Throws EFileError when the new file cannot be created (a read-only folder, a missing one).
    explicit TSafeSave(const QString& path, QFileDevice::Permissions permissions = {},
                       TLinks links = TLinks::Follow);
    // Without a successful Commit() the new file is removed and the old one stays as it was.
    ~TSafeSave();
    TSafeSave(const TSafeSave&) = delete;
    TSafeSave& operator=(const TSafeSave&) = delete;

    // For writers that stream into a device; every write reaches the file at once, so a failed one is seen
    // by CheckWritten() and Commit().
    QIODevice& Device();
    void Write(const QByteArray& bytes);
    // Throws EFileError when any write so far failed.
    void CheckWritten();
    // Syncs the new file, gives it the target's name and syncs the folder, so the new name survives a power
    // loss; throws EFileError when that fails.
    void Commit();

private:
    QString OpenFailureReason() const;
    [[noreturn]] void Fail(const QString& reason);
    class TFile;
    std::unique_ptr<TFile> FFile;
    QString FPath;
};
