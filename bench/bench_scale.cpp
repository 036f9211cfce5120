// How the directory store grows with the list: load, one sort click on each column (ascending and
// descending), save, and the peak memory of the process, at 2,000, 20,000 and 200,000 directories (or the
// counts given). Every figure comes from a fresh process on a file made beforehand by another process, so
// each load is cold and each peak is that of one load, six sorts... and one save.
//
//   bench_scale [runs] [count...]   prints, per count, min and median of the runs, and each figure per
//                                   n log n, relative to the smallest count (1.00 or less: grows at most as
//                                   n log n)

#include "base/UDataDir.h"
#include "base/USettings.h"
#include "bench/BenchSupport.h"
#include "store/TDirectoryListModel.h"
#include "store/UStores.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int ChildTimeoutMs = 300000;

// Child process: a list as users' lists look, saved through the store. Titles and addresses are the
// records' own; categories, types and ranks repeat.
int MakeList(const QString& dir, int count)
{
    UseOfflineProgramFolder(dir);
    const char* categories[] = {"Business", "arts",       "Computers", "health",  "Regional", "Shopping",
                                "Science",  "Recreation", "Reference", "Society", "Sports",   "Home"};
    const char* types[] = {"Free", "Paid", "Reciprocal"};
    TDDirectories store;
    store.Reserve(count);
    for (int i = 0; i < count; ++i) {
        auto d = std::make_unique<TDDirectory>();
        const int scrambled = int((qint64(i) * 7919) % count);
        d->Title = QStringLiteral("%1 Directory %2").arg(i % 13 ? "Links" : "web").arg(scrambled);
        d->URL = QStringLiteral("http://dir%1.example.com/submit.php?cat=%2").arg(i).arg(i % 97);
        d->SetCategory(QString::fromLatin1(categories[(i * 31) % 12]) + QLatin1Char(' ') +
                       QString::number(i % 40));
        d->SetType(QLatin1String(types[i % 3]));
        d->SetPageRank(QString::number((i * 13) % 10));
        d->SetAlexaRank(i % 50 ? QString::number((qint64(i) * 104729) % 5000000) : QStringLiteral("n/a"));
        store.Add(std::move(d));
    }
    store.SaveAll();
    std::printf("made %lld\n", QFile(ProgramDir() + QLatin1String(DirectoriesFileName)).size());
    return 0;
}

// The processor time this process has used, in ms: the figures stay comparable on a machine shared with
// other work, where the clock on the wall also counts the waits for a processor. (Load, sort and save run
// on this one thread; the save's wait for the disk is counted by neither.)
double CpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs a step and prints its processor time and its time on the wall.
template <typename TStep> double Timed(const char* name, TStep step)
{
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = CpuMs();
    step();
    const double cpu = CpuMs() - cpuStart;
    std::printf("figure %s %.3f\nfigure %s-wall %.3f\n", name, cpu, name, double(wall.nsecsElapsed()) / 1e6);
    return cpu;
}

// Child process: load, sort by every column both ways, save; the figures and the process's peak memory.
int Measure(const QString& dir, int count)
{
    UseOfflineProgramFolder(dir);
    TDDirectories store;
    Timed("load", [&] { store.LoadAll(); });
    if (store.Count() != count) {
        std::printf("message: loaded %d of %d\n", store.Count(), count);
        return 1;
    }
    std::printf("figure loadpeak %.3f\n", double(PeakMemoryKiB()) / 1024.0);
    TDirectoryListModel model(store);
    double slowestSort = 0;
    for (int column = 0; column < TDirectoryListModel::colStatus; ++column)
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            const double started = CpuMs();
            model.sort(column, order);
            const double ms = CpuMs() - started;
            std::printf("figure sort%d %.3f\n", column, ms);
            slowestSort = std::max(slowestSort, ms);
        }
    std::printf("figure sort %.3f\n", slowestSort);
    Timed("save", [&] { store.SaveAll(); });
    std::printf("figure peak %.3f\n", double(PeakMemoryKiB()) / 1024.0);
    return 0;
}

double NLogN(int n)
{
    return double(n) * std::log2(double(std::max(n, 2)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QLatin1String("--make"))
        return MakeList(arguments.value(2), arguments.value(3).toInt());
    if (arguments.value(1) == QLatin1String("--child"))
        return Measure(arguments.value(2), arguments.value(3).toInt());

    const int runs = std::max(1, arguments.value(1, QStringLiteral("5")).toInt());
    std::vector<int> counts;
    for (qsizetype i = 2; i < arguments.size(); ++i)
        counts.push_back(arguments[i].toInt());
    if (counts.empty())
        counts = {2000, 20000, 200000};
    const QString self = QCoreApplication::applicationFilePath();

    std::printf("directory store by size, %d runs each, every run a fresh process on a file made by another\n"
                "(times in ms, peak resident memory of the whole process in MiB; per n log n: the figure\n"
                "divided by n log2 n, relative to the first row)\n\n",
                runs);
    std::printf("%8s | %-22s | %-22s | %-22s | %-22s\n", "n", "load min/med  /nlogn", "sort min/med  /nlogn",
                "save min/med  /nlogn", "peak min/med  /nlogn");
    QMap<QString, double> firstPerNLogN;
    for (const int count : counts) {
        QTemporaryDir dir;
        TFigures made;
        RunFigureChild(self, {QStringLiteral("--make"), dir.path(), QString::number(count)}, ChildTimeoutMs,
                       made);
        TFigures figures;
        // One run first, not counted: it brings the file into the page cache.
        TFigures warm;
        RunFigureChild(self, {QStringLiteral("--child"), dir.path(), QString::number(count)}, ChildTimeoutMs,
                       warm);
        for (int run = 0; run < runs; ++run)
            RunFigureChild(self, {QStringLiteral("--child"), dir.path(), QString::number(count)},
                           ChildTimeoutMs, figures);
        std::printf("%8d", count);
        for (const char* name : {"load", "sort", "save", "peak"}) {
            const std::vector<double>& values = figures.value(QLatin1String(name));
            const TStats stats = StatsOf(values);
            const double median = stats.Median;
            const double perNLogN = median / NLogN(count);
            if (!firstPerNLogN.contains(QLatin1String(name)))
                firstPerNLogN[QLatin1String(name)] = perNLogN;
            const double first = firstPerNLogN.value(QLatin1String(name));
            std::printf(" | %7.1f %7.1f  %5.2f", stats.Min, median, first > 0 ? perNLogN / first : 0);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("\naims at 200,000: sort <= 150 ms on any column, save <= 300 ms, peak <= 150 MiB\n");
    return 0;
}
