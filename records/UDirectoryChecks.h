#pragma once

#include "records/USubmissions.h"
#include "store/UCheckResult.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

struct TDirectoryCheck
{
    TSubmissionDirectory Directory;
    TCheckResult Result = TCheckResult::Ok;
    QString MovedTo;
    QDateTime Checked; // UTC
};

// The checks of the directories' addresses, in Submissions.db beside the submission records (a table of
// their own, which the records' schema creates), through a connection of their own. Keyed like the records
// by the directory's title and address. Without an open, writable database they are kept for this run only.
class TDirectoryChecks
{
    Q_DECLARE_TR_FUNCTIONS(TDirectoryChecks)

public:
    // Opens the records' file when the records are open; the records must stay open while this lives.
    explicit TDirectoryChecks(const TSubmissionRecords& records);
    ~TDirectoryChecks();
    TDirectoryChecks(const TDirectoryChecks&) = delete;
    TDirectoryChecks& operator=(const TDirectoryChecks&) = delete;

    bool IsStored() const { return !FConnection.isEmpty(); }
    QString LastError() const { return FLastError; }

    QHash<TSubmissionDirectory, TDirectoryCheck> All() const;
    // The directory's last check, if any.
    std::optional<TDirectoryCheck> Of(const TSubmissionDirectory& directory) const;
    // Each check replaces the directory's last one; all in one transaction. False (LastError) when they
    // could not be stored; they are kept for this run all the same.
    bool Store(const QList<TDirectoryCheck>& checks);
    bool Remove(const TSubmissionDirectory& directory);

private:
    QString FConnection;
    bool FReadOnly = false;
    QString FLastError;
    QHash<TSubmissionDirectory, TDirectoryCheck> FThisRun;
};
