#pragma once

#include "news/UUpdateSigning.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <functional>

// Beside the program's files, so every move into place is a rename on one file system.
inline constexpr auto StagingFolderName = ".update-staging";
inline constexpr auto BackupFolderName = ".update-backup";
// Written, and on the disk, before the first file of an install is moved; removed after the last step.
inline constexpr auto InstallJournalFileName = ".update-journal";

// Moving a verified update into a program folder so that an interruption at any moment (a kill, a power loss)
// leaves a folder the next start can make whole: the journal names every file with its digest and whether an
// old one was there. Each file is in one of three states, each a rename away from the next: old in place and
// new staged, old in the backup folder and new staged, new in place.
//
// The working folders must be plain folders: a link there is refused, never followed, and every removal and
// move acts on the names themselves.
class TInstallation
{
    Q_DECLARE_TR_FUNCTIONS(TInstallation)

public:
    // programDir ends with "/".
    explicit TInstallation(QString programDir);

    // Throws EUpdateError when a working folder or the journal is a link, or not a folder (a file).
    void CheckWorkingFolders() const;

    enum class TOutcome
    {
        NothingToDo,
        Finished,
        RolledBack
    };
    struct TRecovery
    {
        TOutcome Outcome = TOutcome::NothingToDo;
        QString Message;
    };
    // Finishes an install the journal tells of (every new file is there to move in), or otherwise puts the
    // old version back whole; an older interruption without a journal has its backup put back. Throws
    // EUpdateError when neither can be done. Only while the program folder's lock is held.
    TRecovery RecoverInterrupted();
    // Whether a journal or a backup folder tells of an install that did not end.
    bool HasInterruptedInstall() const;

    // Moves the staged, verified files into place under the journal; a failure puts the old files back and
    // throws EUpdateError.
    void Install(const TUpdateManifest& manifest);

    void RemoveStaging() const;
    QString Staged(const QString& path) const;
    QString Backup(const QString& path) const;
    QString Target(const QString& path) const;

    // Tests stop the process at the n-th step of an install (QUILLON_UPDATER_STOP_AT=n) to kill it there.
    static void StopPointForTests();

private:
    struct TEntry
    {
        TUpdateFile File;
        bool HadOld = false;
    };
    struct TJournal
    {
        QString Version;
        QList<TEntry> Entries;
    };
    QString JournalPath() const;
    void WriteJournal(const TJournal& journal) const;
    TJournal ReadJournal() const;
    bool IsNewInPlace(const TUpdateFile& file) const;
    bool IsStagedWhole(const TUpdateFile& file) const;
    void MoveIn(const TEntry& entry) const;
    void RollBack(const TJournal& journal) const;
    void Finish() const;
    void RestoreLegacyBackup() const;
    void RefuseLinksOnTheWay(const QString& path) const;

    QString FProgramDir;
};
