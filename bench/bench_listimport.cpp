// A long list brought in: a CSV file of 1,000,000 rows shaped like a public list (Website, Score, URL,
// Pricing, Category; one row in fifty repeats an earlier site), read with the guessed settings, its repeats
// found, and added to a list of 20,000 directories. Each run is a fresh process on a file made beforehand by
// another process; it prints the time from the guesses to the rows in the list, and the process's peak memory
// above what it held before the import; and, as the floor, what the same records take when they are made in
// memory without any reading (records_alone_mib).
//
//   bench_listimport [runs] [rows]

#include "bench/BenchSupport.h"
#include "store/UListImport.h"
#include "store/UStores.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int ChildTimeoutMs = 600000;

int MakeFile(const QString& path, int rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    static const char* categories[] = {"Business", "Marketing", "Software", "AI tools", "Startups", "Design"};
    static const char* pricing[] = {"Free", "Paid", "\"Free, Paid\""};
    QByteArray block = "\xEF\xBB\xBFWebsite,Score,URL,Pricing,Category\r\n";
    for (int i = 0; i < rows; ++i) {
        const int site = i % 50 == 49 ? i / 2 : i;
        block += "Launch site " + QByteArray::number(site) + ',' + QByteArray::number(site % 97) +
                 ",https://www.site" + QByteArray::number(site) + ".example/submit," + pricing[i % 3] + ',' +
                 categories[i % 6] + "\r\n";
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    std::printf("made %lld bytes\n", qint64(file.size()));
    return 0;
}

// The floor: the same records made in memory without any reading, as the list holds them after the import.
int RecordsAlone(int rows)
{
    TDDirectories list;
    for (int i = 0; i < 20000; ++i)
        list.Add(SampleDirectory(i, 20000));
    const long before = ResidentKiB();
    static const char* categories[] = {"Business", "Marketing", "Software", "AI tools", "Startups", "Design"};
    static const char* pricing[] = {"Free", "Paid", "Free, Paid"};
    std::vector<QString> shared;
    for (const char* text : categories)
        shared.push_back(QString::fromLatin1(text));
    for (const char* text : pricing)
        shared.push_back(QString::fromLatin1(text));
    for (int score = 0; score < 97; ++score)
        shared.push_back(QString::number(score));
    list.Reserve(list.Count() + rows);
    TDirectoryAttributesPool pool;
    for (int i = 0; i < rows; ++i) {
        if (i % 50 == 49)
            continue;
        auto d = std::make_unique<TDDirectory>();
        d->Title = QStringLiteral("Launch site %1").arg(i);
        d->Title.squeeze();
        d->URL = QStringLiteral("https://www.site%1.example/submit").arg(i);
        d->URL.squeeze();
        TDirectoryAttributes attributes;
        attributes.Category = shared[size_t(i % 6)];
        attributes.Type = shared[size_t(6 + i % 3)];
        attributes.PageRank = shared[size_t(9 + i % 97)];
        d->SetAttributes(pool.Share(std::move(attributes)));
        list.Add(std::move(d));
    }
    std::printf("figure records_alone_mib %.1f\n", double(ResidentKiB() - before) / 1024);
    return 0;
}

int Import(const QString& path)
{
    TDDirectories list;
    for (int i = 0; i < 20000; ++i)
        list.Add(SampleDirectory(i, 20000));
    const long before = ResidentKiB();
    QElapsedTimer timer;
    timer.start();
    TListImport import(list);
    const TListSource source = TListSource::File(path);
    const TListImportSettings settings = GuessListSettings(source);
    std::atomic<bool> cancel = false;
    std::atomic<qint64> progress = 0, total = 0;
    if (!import.Read(source, settings, cancel, progress, total))
        return 1;
    const double readMs = double(timer.nsecsElapsed()) / 1e6;
    const int repeats = import.RepeatCount();
    const int added = import.AddTo(list, false);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("figure read_ms %.1f\nfigure import_ms %.1f\nfigure peak_above_before_mib %.1f\n"
                "figure peak_mib %.1f\nfigure list_mib %.1f\n",
                readMs, ms, double(PeakMemoryKiB() - before) / 1024, double(PeakMemoryKiB()) / 1024,
                double(ResidentKiB()) / 1024);
    std::printf("added %d, repeats %d, list %d\n", added, repeats, list.Count());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--make"))
        return MakeFile(args.value(2), args.value(3).toInt());
    if (args.value(1) == QLatin1String("--import"))
        return Import(args.value(2));
    if (args.value(1) == QLatin1String("--records"))
        return RecordsAlone(args.value(2).toInt());
    const int runs = std::max(1, args.value(1, QStringLiteral("3")).toInt());
    const int rows = std::max(1, args.value(2, QStringLiteral("1000000")).toInt());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    TFigures made;
    RunFigureChild(app.applicationFilePath(), {QStringLiteral("--make"), path, QString::number(rows)},
                   ChildTimeoutMs, made);
    TFigures figures;
    for (int run = 0; run < runs; ++run)
        RunFigureChild(app.applicationFilePath(), {QStringLiteral("--import"), path}, ChildTimeoutMs,
                       figures);
    RunFigureChild(app.applicationFilePath(), {QStringLiteral("--records"), QString::number(rows)},
                   ChildTimeoutMs, figures);
    std::printf("%d rows, %d runs (min / median / max)\n", rows, runs);
    for (auto it = figures.cbegin(); it != figures.cend(); ++it) {
        const TStats stats = StatsOf(it.value());
        std::printf("  %-28s %10.1f %10.1f %10.1f\n", qPrintable(it.key()), stats.Min, stats.Median,
                    stats.Max);
    }
    return 0;
}
