#pragma once

#include "records/USubmissions.h"
#include "store/UStores.h"

#include <QString>
#include <cstdio>

// "Project 0042": the names the benchmarks give their projects.
inline QString SampleProjectName(int p)
{
    return QStringLiteral("Project %1").arg(p, 4, 10, QLatin1Char('0'));
}

// Writes Submissions.db into dir: recordCount records spread evenly over projectCount projects, each on
// directories spread over the list, with every status but Not submitted. Returns false (and says why) when
// the database cannot be written.
inline bool WriteSampleRecords(const QString& dir, const TDDirectories& directories, int projectCount,
                               int recordCount)
{
    TSubmissionRecords records(dir);
    const QString failure = records.Open();
    if (!failure.isEmpty()) {
        std::printf("message: %s\n", qPrintable(failure));
        return false;
    }
    const int perProject = recordCount / projectCount;
    const int count = directories.Count();
    for (int p = 0; p < projectCount; ++p)
        for (int status = 1; status < SubmissionStatusCount; ++status) {
            QList<TSubmissionDirectory> chosen;
            for (int k = status - 1; k < perProject; k += SubmissionStatusCount - 1) {
                const TDDirectory& d = directories.Record(int((qint64(p) * 389 + qint64(k) * 401) % count));
                chosen.append({d.Title, d.URL});
            }
            if (!records.SetStatuses(SampleProjectName(p), chosen, TSubmissionStatus(status))) {
                std::printf("message: %s\n", qPrintable(records.LastError()));
                return false;
            }
        }
    return true;
}
