#include "records/UDirectoryChecks.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

namespace {

QString NewConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("quillon-checks-%1").arg(++counter);
}

} // namespace

TDirectoryChecks::TDirectoryChecks(const TSubmissionRecords& records)
{
    if (!records.IsOpen())
        return;
    const QString name = NewConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(records.FilePath());
        FReadOnly = records.IsReadOnly();
        if (FReadOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            FLastError = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            return;
        }
        QSqlQuery busy(db);
        busy.exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    }
    FConnection = name;
}

TDirectoryChecks::~TDirectoryChecks()
{
    if (FConnection.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(FConnection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(FConnection);
}

QHash<TSubmissionDirectory, TDirectoryCheck> TDirectoryChecks::All() const
{
    QHash<TSubmissionDirectory, TDirectoryCheck> checks;
    if (!FConnection.isEmpty()) {
        QSqlQuery query(QSqlDatabase::database(FConnection, false));
        query.setForwardOnly(true);
        if (query.exec(QStringLiteral(
                "SELECT DirectoryTitle, DirectoryURL, Result, MovedTo, Checked FROM DirectoryCheck")))
            while (query.next()) {
                const int result = query.value(2).toInt();
                if (result < 0 || result >= CheckResultCount)
                    continue;
                TDirectoryCheck check{{query.value(0).toString(), query.value(1).toString()},
                                      TCheckResult(result),
                                      query.value(3).toString(),
                                      QDateTime::fromString(query.value(4).toString(), Qt::ISODateWithMs)};
                checks.insert(check.Directory, check);
            }
    }
    for (auto it = FThisRun.cbegin(); it != FThisRun.cend(); ++it)
        checks.insert(it.key(), it.value());
    return checks;
}

std::optional<TDirectoryCheck> TDirectoryChecks::Of(const TSubmissionDirectory& directory) const
{
    if (const auto kept = FThisRun.constFind(directory); kept != FThisRun.cend())
        return kept.value();
    if (FConnection.isEmpty())
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT Result, MovedTo, Checked FROM DirectoryCheck "
                                 "WHERE DirectoryTitle = :title AND DirectoryURL = :url"));
    query.bindValue(QStringLiteral(":title"), directory.Title);
    query.bindValue(QStringLiteral(":url"), directory.URL);
    if (!query.exec() || !query.next())
        return std::nullopt;
    const int result = query.value(0).toInt();
    if (result < 0 || result >= CheckResultCount)
        return std::nullopt;
    return TDirectoryCheck{directory, TCheckResult(result), query.value(1).toString(),
                           QDateTime::fromString(query.value(2).toString(), Qt::ISODateWithMs)};
}

bool TDirectoryChecks::Store(const QList<TDirectoryCheck>& checks)
{
    const auto keepForThisRun = [&] {
        for (const TDirectoryCheck& check : checks)
            FThisRun.insert(check.Directory, check);
    };
    if (FConnection.isEmpty() || FReadOnly) {
        keepForThisRun();
        FLastError =
            tr("The checks are kept until Quillon closes: the submission records cannot be written.");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    if (!db.transaction()) {
        keepForThisRun();
        FLastError = db.lastError().text();
        return false;
    }
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("INSERT OR REPLACE INTO DirectoryCheck (DirectoryTitle, DirectoryURL, Result, "
                       "MovedTo, Checked) VALUES (?, ?, ?, ?, ?)"));
    for (const TDirectoryCheck& check : checks) {
        query.addBindValue(check.Directory.Title.isNull() ? QStringLiteral("") : check.Directory.Title);
        query.addBindValue(check.Directory.URL.isNull() ? QStringLiteral("") : check.Directory.URL);
        query.addBindValue(int(check.Result));
        query.addBindValue(check.MovedTo.isNull() ? QStringLiteral("") : check.MovedTo);
        query.addBindValue((check.Checked.isValid() ? check.Checked : QDateTime::currentDateTimeUtc())
                               .toUTC()
                               .toString(Qt::ISODateWithMs));
        if (!query.exec()) {
            FLastError = query.lastError().text();
            db.rollback();
            keepForThisRun();
            return false;
        }
    }
    if (!db.commit()) {
        FLastError = db.lastError().text();
        keepForThisRun();
        return false;
    }
    for (const TDirectoryCheck& check : checks)
        FThisRun.remove(check.Directory);
    return true;
}

bool TDirectoryChecks::Remove(const TSubmissionDirectory& directory)
{
    FThisRun.remove(directory);
    if (FConnection.isEmpty() || FReadOnly)
        return true;
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    query.prepare(QStringLiteral("DELETE FROM DirectoryCheck WHERE DirectoryTitle = ? AND DirectoryURL = ?"));
    query.addBindValue(directory.Title);
    query.addBindValue(directory.URL);
    if (query.exec())
        return true;
    FLastError = query.lastError().text();
    return false;
}
