// Submission records at the size of a busy agency: 20,000 directories, 1,000 projects, 50,000 records.
// Times opening the database, loading one project's records (and turning them into the Status column of
// 20,000 rows), counting its submissions, and setting one status; prints min and median of several runs.
// The database lives in a temporary folder; BENCH_DIR picks another (a real disk instead of a tmpfs).

#include "records/USubmissions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The counts are tied together: RecordCount / ProjectCount gives 50 records a project, and each
// step multiplier below is chosen against DirectoryCount. An odd Runs leaves one middle time to
// print as the median.
constexpr int DirectoryCount = 20000;
constexpr int ProjectCount = 1000;
constexpr int RecordCount = 50000;
constexpr int Runs = 15;

QString ProjectName(int p)
{
    return QStringLiteral("Project %1").arg(p);
}

std::vector<TSubmissionDirectory> MakeDirectories()
{
    // 7919 shares no factor with 20000, so the names carry each number from 0 to 19999 once in
    // scrambled order: entry 1 is number 7919, entry 3 is number 3757. Every 13th entry ends in
    // "web".
    std::vector<TSubmissionDirectory> directories;
    directories.reserve(DirectoryCount);
    for (int i = 0; i < DirectoryCount; ++i)
        directories.push_back(
            {QStringLiteral("Directory %1 %2").arg((i * 7919) % DirectoryCount).arg(i % 13 ? "Links" : "web"),
             QStringLiteral("http://dir%1.example.com/submit.php?cat=%2").arg(i).arg(i % 97)});
    return directories;
}

// Each project gets RecordCount / ProjectCount directories spread over the list, one transaction a project.
void FillRecords(TSubmissionRecords& records, const std::vector<TSubmissionDirectory>& directories)
{
    // Within a project the offsets k * 397 run from 0 to 19453, less than DirectoryCount, so its
    // 50 directories are all different even where the index wraps round.
    const int perProject = RecordCount / ProjectCount;
    for (int p = 0; p < ProjectCount; ++p) {
        QList<TSubmissionDirectory> chosen;
        for (int k = 0; k < perProject; ++k)
            chosen.append(directories[size_t((p * 131 + k * 397) % DirectoryCount)]);
        // The value runs from 1 to SubmissionStatusCount - 1 and then starts again, so value 0 is
        // never stored. A project that fails is printed and the loop goes on with the next.
        const auto status = TSubmissionStatus(1 + p % (SubmissionStatusCount - 1));
        if (!records.SetStatuses(ProjectName(p), chosen, status))
            std::printf("fill failed: %s\n", qPrintable(records.LastError()));
    }
}

template <typename TStep> double TimedMs(TStep step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Hands each run its number, 0 to 14, so that a step can pick other data every time. After
// sorting, times[15 / 2] is the eighth of fifteen values, the true median.
template <typename TStep> void Report(const char* what, TStep step)
{
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run)
        times.push_back(TimedMs([&] { step(run); }));
    std::sort(times.begin(), times.end());
    std::printf("%-46s min %8.3f ms   median %8.3f ms\n", what, times.front(), times[times.size() / 2]);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString base = qEnvironmentVariable("BENCH_DIR");
    // The folder is declared before any TSubmissionRecords in main, so it is destroyed, and its
    // content removed, after them.
    QTemporaryDir dir(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench_submissions-XXXXXX")
                                     : base + QStringLiteral("/bench_submissions-XXXXXX"));
    const std::vector<TSubmissionDirectory> directories = MakeDirectories();

    {
        // The inner block destroys this object before the file size is read and before the timed
        // openings start.
        TSubmissionRecords records(dir.path());
        const QString error = records.Open();
        if (!error.isEmpty()) {
            std::printf("cannot open: %s\n", qPrintable(error));
            return 1;
        }
        const double fill = TimedMs([&] { FillRecords(records, directories); });
        std::printf("%d records for %d projects over %d directories written in %.0f ms (%d transactions)\n",
                    RecordCount, ProjectCount, DirectoryCount, fill, ProjectCount);
    }
    std::printf("Submissions.db in %s: %lld bytes\n", qPrintable(dir.path()),
                QFileInfo(dir.filePath(QLatin1String(SubmissionsFileName))).size());

    Report("open the database (and close it)", [&](int) {
        TSubmissionRecords records(dir.path());
        records.Open();
    });

    TSubmissionRecords records(dir.path());
    records.Open();
    int loaded = 0;
    // 61 * run stays below 1000 for all fifteen runs (0, 61, ... 854), so no project is loaded
    // twice within this measurement.
    Report("load one project's records", [&](int run) {
        loaded = int(records.ProjectRecords(ProjectName(run * 61 % ProjectCount)).size());
    });
    std::printf("  (%d records a project)\n", loaded);

    // What the window does on a project change: one look-up per listed directory.
    int submittedRows = 0;
    // The time covers the query, building the hash and 20,000 look-ups. A directory without a
    // record takes the default NotSubmitted. The count starts afresh in each run, so the line
    // printed below tells the last run's result.
    Report("project change: Status of 20,000 rows", [&](int run) {
        QHash<TSubmissionDirectory, TSubmissionStatus> statuses;
        for (const TSubmissionRecord& record : records.ProjectRecords(ProjectName(run * 61 % ProjectCount)))
            statuses.insert(record.Directory, record.Status);
        submittedRows = 0;
        for (const TSubmissionDirectory& directory : directories)
            submittedRows += WasSubmitted(statuses.value(directory, TSubmissionStatus::NotSubmitted));
    });
    std::printf("  (%d rows sent)\n", submittedRows);

    Report("count submitted for a project",
           [&](int run) { records.SubmittedCount(ProjectName(run * 61 % ProjectCount)); });

    Report("set one status (one transaction, synced)", [&](int run) {
        records.SetStatus(ProjectName(run * 61 % ProjectCount),
                          directories[size_t(run * 977 % DirectoryCount)], TSubmissionStatus::Approved);
    });
    // Each run needs a project that still has its old name, hence the plain run number. The steps
    // above look up "Project 0" in their first run, so this one has to come after them.
    Report("rename a project (50 records)", [&](int run) {
        records.RenameProject(ProjectName(run), ProjectName(run) + QStringLiteral(" renamed"));
    });
    // Index run * 131 is the first directory FillRecords gave to project number run, so each
    // deletion meets stored records and no directory is deleted twice.
    Report("delete a directory from every project",
           [&](int run) { records.DeleteDirectory(directories[size_t(run * 131 % DirectoryCount)]); });
    return 0;
}
