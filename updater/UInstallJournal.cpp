/*
 * Moves staged files into the program folder by renames, after writing a journal that lets a later
 * start finish or undo the work. Install writes the journal, runs MoveIn for each entry and ends
 * with Finish; an error on the way goes through RollBack. RecoverInterrupted reads the same
 * journal after an interruption. The journal records no progress: how far an install came is
 * worked out from which files exist in the staging, backup and target places, so the order of the
 * renames and removals matters.
 */
#include "updater/UInstallJournal.h"

#include "base/UFiles.h"
#include "base/USafeSave.h"
#include "news/UUpdateCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ReadJournal compares the first line with this text exactly, so a change to the entry format
// needs a new header here.
constexpr auto JournalHeader = "Quillon install journal 1";

enum class TKind
{
    None,
    Folder,
    File,
    Other // a link, a pipe, a device
};

TKind KindOf(const QString& path)
{
    // lstat describes the name itself, so a link to a folder gives Other and not Folder. That is
    // what lets the callers refuse links.
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return TKind::None;
    if (S_ISDIR(status.st_mode))
        return TKind::Folder;
    return S_ISREG(status.st_mode) ? TKind::File : TKind::Other;
}

// Unlike QFile::exists, this is true for a link whose target is gone: the name is taken all the
// same.
bool Exists(const QString& path)
{
    return KindOf(path) != TKind::None;
}

// rename(2) acts on the names and replaces an existing file at once; QFile::rename refuses an existing
// target.
bool Rename(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// QDir::removeRecursively removes a link inside as a link; only the folder's own name must be checked.
void RemoveFolder(const QString& path)
{
    if (KindOf(path) == TKind::Folder)
        QDir(path).removeRecursively();
}

// A rename or removal changes the folder and not the file, so the folder itself is synced. This is
// best effort: a folder that cannot be opened is skipped without an error.
void SyncFolder(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Gives 0644 for a plain file and 0755 for an executable one.
QFileDevice::Permissions PermissionsFor(bool executable)
{
    QFileDevice::Permissions p =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (executable)
        p |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    return p;
}

// The size is compared first, which spares hashing a file that cannot match. A file that cannot be
// read counts as no match, so callers get an answer and not an exception.
bool MatchesListing(const QString& path, const TUpdateFile& file)
{
    if (KindOf(path) != TKind::File || QFileInfo(path).size() != file.Size)
        return false;
    try {
        return Sha256OfFile(path) == file.Sha256;
    } catch (const EQuillonError&) {
        return false;
    }
}

} // namespace

TInstallation::TInstallation(QString programDir) : FProgramDir(std::move(programDir))
{
    if (!FProgramDir.endsWith(QLatin1Char('/')))
        FProgramDir += QLatin1Char('/');
}

// Staging and backup mirror the program folder: "lib/helper.txt" is staged as
// ".update-staging/lib/helper.txt" and backed up as ".update-backup/lib/helper.txt".
QString TInstallation::Staged(const QString& path) const
{
    return FProgramDir + QLatin1String(StagingFolderName) + QLatin1Char('/') + path;
}

QString TInstallation::Backup(const QString& path) const
{
    return FProgramDir + QLatin1String(BackupFolderName) + QLatin1Char('/') + path;
}

QString TInstallation::Target(const QString& path) const
{
    return FProgramDir + path;
}

QString TInstallation::JournalPath() const
{
    return FProgramDir + QLatin1String(InstallJournalFileName);
}

void TInstallation::StopPointForTests()
{
    // The variable is read once per process, and unset or 0 turns the stops off. For an install of
    // one file that replaces an old one, stop 1 comes after the journal, 2 after the move to the
    // backup, 3 after the new file is in place and 4 after the backup folder is removed.
    static const int stopAt = qEnvironmentVariableIntValue("QUILLON_UPDATER_STOP_AT");
    static int reached = 0;
    if (stopAt > 0 && ++reached == stopAt)
        ::raise(SIGSTOP);
}

void TInstallation::CheckWorkingFolders() const
{
    for (const char* name : {StagingFolderName, BackupFolderName}) {
        const TKind kind = KindOf(FProgramDir + QLatin1String(name));
        if (kind != TKind::None && kind != TKind::Folder)
            throw EUpdateError(tr("The update's working folder \"%1\" is a link or not a folder. The update "
                                  "leaves it alone; remove it and start the update again.")
                                   .arg(FProgramDir + QLatin1String(name)));
    }
    const TKind journal = KindOf(JournalPath());
    if (journal != TKind::None && journal != TKind::File)
        throw EUpdateError(
            tr("The update's journal \"%1\" is a link or not a file. The update leaves it alone; "
               "remove it and start the update again.")
                .arg(JournalPath()));
}

void TInstallation::RefuseLinksOnTheWay(const QString& path) const
{
    // Each folder between the program folder and the file, made by the install or already there.
    QString folder = QFileInfo(path).path();
    // Walks up from the file's folder and stops at the program folder, which is not checked
    // itself. For "/p/lib/a/x" in "/p/" it looks at "/p/lib/a" and "/p/lib"; the length test ends
    // the walk at "/p". A folder that does not exist yet passes, since MoveIn creates it.
    while (folder.size() + 1 > FProgramDir.size() && folder + QLatin1Char('/') != FProgramDir) {
        if (KindOf(folder) == TKind::Other)
            throw EUpdateError(
                tr("The update will not write through the link \"%1\"; remove it and start the update again.")
                    .arg(folder));
        folder = QFileInfo(folder).path();
    }
}

void TInstallation::RemoveStaging() const
{
    RemoveFolder(FProgramDir + QLatin1String(StagingFolderName));
}

// An entry holds, in order, whether an old file was there, whether the new one is executable, its
// size, its digest in hex and its path. A plain 10-byte file that replaces an old one starts with
// "File 1 0 10". ReadJournal depends on this order.
void TInstallation::WriteJournal(const TJournal& journal) const
{
    QByteArray text = QByteArray(JournalHeader) + "\nVersion " + journal.Version.toUtf8() + '\n';
    for (const TEntry& entry : journal.Entries)
        text += "File " + QByteArray(entry.HadOld ? "1 " : "0 ") + (entry.File.Executable ? "1 " : "0 ") +
                QByteArray::number(entry.File.Size) + ' ' + entry.File.Sha256.toHex() + ' ' +
                entry.File.Path.toUtf8() + '\n';
    // The safe save syncs the file and its folder: the journal is on the disk before any file moves.
    WriteFileAtomically(JournalPath(), text);
}

TInstallation::TJournal TInstallation::ReadJournal() const
{
    const QList<QByteArray> lines = ReadFileBytes(JournalPath()).split('\n');
    const auto unreadable = [this] {
        return EUpdateError(tr("The update's journal \"%1\" cannot be read.").arg(JournalPath()));
    };
    if (lines.size() < 2 || lines[0] != JournalHeader || !lines[1].startsWith("Version "))
        throw unreadable();
    TJournal journal;
    journal.Version = QString::fromUtf8(lines[1].mid(8));
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // The text ends with a line break, so the split leaves an empty last piece.
        if (lines[i].isEmpty())
            continue;
        const QList<QByteArray> fields = lines[i].split(' ');
        bool sizeRead = false;
        TEntry entry;
        if (fields.size() != 6 || fields[0] != "File")
            throw unreadable();
        entry.HadOld = fields[1] == "1";
        entry.File.Executable = fields[2] == "1";
        entry.File.Size = fields[3].toLongLong(&sizeRead);
        entry.File.Sha256 = QByteArray::fromHex(fields[4]);
        entry.File.Path = QString::fromUtf8(fields[5]);
        // The path is checked again because it is about to be joined to the program folder and
        // used for moves and removals. A SHA-256 digest has 32 bytes, so a cut one is caught here
        // too.
        if (!sizeRead || entry.File.Sha256.size() != 32 || !IsSafeUpdatePath(entry.File.Path))
            throw unreadable();
        journal.Entries.append(entry);
    }
    return journal;
}

// The staged copy must be gone as well. An update can list a file whose content did not change,
// and then the old file matches the listing before anything has moved.
bool TInstallation::IsNewInPlace(const TUpdateFile& file) const
{
    return !Exists(Staged(file.Path)) && MatchesListing(Target(file.Path), file);
}

bool TInstallation::IsStagedWhole(const TUpdateFile& file) const
{
    return MatchesListing(Staged(file.Path), file);
}

// Takes one file from any of its three states to the last one, so recovery can call it for entries
// that an earlier run already handled. If the old file is already in the backup, the target is
// missing and only the second rename is left to do.
void TInstallation::MoveIn(const TEntry& entry) const
{
    const QString target = Target(entry.File.Path);
    const QString staged = Staged(entry.File.Path);
    const QString backup = Backup(entry.File.Path);
    if (IsNewInPlace(entry.File))
        return;
    RefuseLinksOnTheWay(target);
    if (Exists(target)) {
        // Only the old file may be at the name while the new one is still staged.
        if (!entry.HadOld || Exists(backup) || !QDir().mkpath(QFileInfo(backup).path()) ||
            !Rename(target, backup))
            throw EUpdateError(tr("The file \"%1\" could not be replaced.").arg(target));
        StopPointForTests();
    }
    if (!QDir().mkpath(QFileInfo(target).path()) || !Rename(staged, target))
        throw EUpdateError(tr("The file \"%1\" could not be put in place.").arg(target));
    QFile::setPermissions(target, PermissionsFor(entry.File.Executable));
    StopPointForTests();
}

// Decides for each entry by what is on the disk. A backup is renamed over whatever is at the
// target; a new file that had no predecessor is removed; an old file that was never moved has no
// backup and stays as it is.
void TInstallation::RollBack(const TJournal& journal) const
{
    for (auto it = journal.Entries.crbegin(); it != journal.Entries.crend(); ++it) {
        const QString target = Target(it->File.Path);
        const QString backup = Backup(it->File.Path);
        if (Exists(backup)) {
            RefuseLinksOnTheWay(target);
            if (!Rename(backup, target))
                throw EUpdateError(
                    tr("An earlier update left \"%1\", which could not be put back.").arg(backup));
        } else if (!it->HadOld && IsNewInPlace(it->File)) {
            QFile::remove(target);
        }
    }
    SyncFolder(FProgramDir);
    RemoveFolder(FProgramDir + QLatin1String(BackupFolderName));
    RemoveStaging();
    // Removed after the backups are back, so a stop before this point sends the next start through
    // recovery again. A repeated rollback finds no backups left and does not touch the old files.
    QFile::remove(JournalPath());
    SyncFolder(FProgramDir);
}

void TInstallation::Finish() const
{
    // Syncs the names in the program folder before the backups, the copies a rollback would need,
    // are deleted.
    SyncFolder(FProgramDir);
    // The journal goes last: while it is there, a next start finds every new file in place and only clears
    // up.
    RemoveFolder(FProgramDir + QLatin1String(BackupFolderName));
    StopPointForTests();
    RemoveStaging();
    QFile::remove(JournalPath());
    SyncFolder(FProgramDir);
}

// Without a journal the backup tree is its own list: ".update-backup/lib/helper.txt" goes back to
// "lib/helper.txt". An error leaves the backup folder and the files still in it for the next
// start, because it is removed only after the loop.
void TInstallation::RestoreLegacyBackup() const
{
    const QString backupFolder = FProgramDir + QLatin1String(BackupFolderName);
    QDirIterator it(backupFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString backup = it.next();
        const QString target = FProgramDir + QDir(backupFolder).relativeFilePath(backup);
        RefuseLinksOnTheWay(target);
        if (!QDir().mkpath(QFileInfo(target).path()) || !Rename(backup, target))
            throw EUpdateError(tr("An earlier update left \"%1\", which could not be put back.").arg(backup));
    }
    RemoveFolder(backupFolder);
}

bool TInstallation::HasInterruptedInstall() const
{
    return Exists(JournalPath()) || Exists(FProgramDir + QLatin1String(BackupFolderName));
}

TInstallation::TRecovery TInstallation::RecoverInterrupted()
{
    CheckWorkingFolders();
    if (!Exists(JournalPath())) {
        // An install of an earlier version stopped halfway: its backup folder holds the old files.
        if (!Exists(FProgramDir + QLatin1String(BackupFolderName)))
            return {};
        RestoreLegacyBackup();
        return {TOutcome::RolledBack,
                tr("An interrupted update was undone: the version installed before it is whole again.")};
    }
    const TJournal journal = ReadJournal();
    bool canFinish = true;
    // Every entry has to be in place or staged whole before the first move is made. One missing or
    // damaged staged file is enough to choose the rollback.
    for (const TEntry& entry : journal.Entries)
        canFinish = canFinish && (IsNewInPlace(entry.File) || IsStagedWhole(entry.File));
    if (canFinish) {
        try {
            for (const TEntry& entry : journal.Entries)
                MoveIn(entry);
            Finish();
            return {TOutcome::Finished,
                    tr("An interrupted update to version %1 was finished.").arg(journal.Version)};
        } catch (const EQuillonError&) {
            // Something else took a name meanwhile: the old version is the one that can be made whole.
        }
    }
    RollBack(journal);
    return {TOutcome::RolledBack,
            tr("An interrupted update to version %1 could not be finished and was undone: "
               "the version installed before it is whole again.")
                .arg(journal.Version)};
}

void TInstallation::Install(const TUpdateManifest& manifest)
{
    CheckWorkingFolders();
    // Deletes old backups for good, so RecoverInterrupted must have run before. A backup left here
    // would also make MoveIn refuse to replace the file of that name.
    RemoveFolder(FProgramDir + QLatin1String(BackupFolderName));
    TJournal journal{manifest.Version, {}};
    // Whether an old file exists is noted before anything moves. Later a file at the target could
    // be the new one, and RollBack removes a new file only where none was there before.
    for (const TUpdateFile& file : manifest.Files)
        journal.Entries.append({file, Exists(Target(file.Path))});
    WriteJournal(journal);
    StopPointForTests();
    try {
        for (const TEntry& entry : journal.Entries)
            MoveIn(entry);
    } catch (const EQuillonError&) {
        // The caller gets the error that stopped the install. If the rollback fails too, its own
        // error is thrown instead and the journal stays for the next start.
        RollBack(journal);
        throw;
    }
    Finish();
}
