// Loads and shows 20,000 directories in the main window's list and sorts them by each column, beside the
// time to just read and decrypt the same file. Every load is cold: the file is made by a process of its own
// beforehand, and each timed load runs in a fresh process, with a heap that has never held the data.
//
//   bench_directories [runs]      prints min / median / max per step and the ratios

#include "app/FMain.h"
#include "base/UDataDir.h"
#include "base/USettings.h"
#include "bench/BenchSupport.h"
#include "bench/FirstPaint.h"
#include "store/UDataFiles.h"
#include "store/ui/TDirectoryPanel.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int DirectoryCount = 20000;
constexpr int ChildTimeoutMs = 120000;
const char* const ColumnNames[] = {"Website Directory", "Category", "Type", "PR", "Alexa"};

class TPrintedMessages : public TMessageDialog
{
public:
    TModalResult Show(const QString& text, TMsgKind, TMsgButtons) override
    {
        std::printf("message: %s\n", qPrintable(text));
        return mrOk;
    }
};

// Child process: the settings and the directory list, saved through the store.
int WriteDirectories(const QString& dir)
{
    UseOfflineProgramFolder(dir);
    TDDirectories store;
    for (int i = 0; i < DirectoryCount; ++i)
        store.Add(SampleDirectory(i, DirectoryCount));
    store.SaveAll();
    std::printf("made %lld\n", QFile(ProgramDir() + QLatin1String(DirectoriesFileName)).size());
    return 0;
}

double Ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

template <typename TStep> double Timed(TStep step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return Ms(timer);
}

void PrintFigure(const char* name, double ms)
{
    std::printf("figure %s %.3f\n", name, ms);
}

// The floor: the file read and decrypted in memory, nothing made of its text.
void MeasureDecryptOnly()
{
    const double ms = Timed([] {
        QByteArray plain;
        ReadDataFile(ProgramDir() + QLatin1String(DirectoriesFileName), plain);
        if (plain.count('\n') < DirectoryCount)
            std::printf("message: unexpected line count %lld\n", qlonglong(plain.count('\n')));
    });
    PrintFigure("decrypt", ms);
}

void MeasureStoreLoad()
{
    PrintFigure("store", Timed([] {
                    TDDirectories store;
                    store.LoadAll();
                }));
}

// The main window made (both stores loaded, rows built) and shown up to the first paint of its filled list,
// then one click on each column header twice, then the window closed (the list saved).
int MeasureWindow(TFirstPaintApplication& app)
{
    std::unique_ptr<TfrmMain> frm;
    PrintFigure("create",
                Timed([&] { frm = std::make_unique<TfrmMain>(std::make_unique<TPrintedMessages>()); }));
    QAbstractItemView* list = DirectoryListOf(frm.get());
    if (!ListHoldsRows(list, DirectoryCount)) {
        std::printf("message: the list holds too few rows\n");
        return 1;
    }
    if (qEnvironmentVariableIsSet("BENCH_NO_RTC"))
        if (auto* tree = qobject_cast<QTreeView*>(list))
            tree->header()->setSectionResizeMode(QHeaderView::Interactive);
    QElapsedTimer shown;
    shown.start();
    QEventLoop painted;
    app.WatchFirstPaint(
        list->viewport(), [list] { return ListHoldsRows(list, DirectoryCount); },
        [&painted] { painted.quit(); });
    frm->show();
    painted.exec();
    PrintFigure("show", Ms(shown));

    for (int column = 0; column < 5; ++column)
        for (int pass = 0; pass < 2; ++pass)
            PrintFigure(qPrintable(QStringLiteral("sort%1.%2").arg(column).arg(pass)), Timed([&] {
                            frm->findChild<TDirectoryPanel*>(QStringLiteral("panDirectories"))
                                ->lvwItemsColumnClick(column);
                            list->viewport()->repaint();
                            QApplication::processEvents();
                        }));
    frm->findChild<QTimer*>("Timer1")->stop();
    PrintFigure("destroy", Timed([&] { frm.reset(); }));
    return 0;
}

int RunChild(const QString& step, const QString& dir, int argc, char** argv)
{
    TQuillonApplication::PrepareEnvironment();
    TFirstPaintApplication app(argc, argv);
    QTimer::singleShot(ChildTimeoutMs - 10000, &app, [] {
        std::printf("message: gave up waiting\n");
        std::fflush(stdout);
        std::_Exit(1);
    });
    SetProgramDir(dir);
    ReloadProgramSettings();
    if (step == QLatin1String("decrypt"))
        MeasureDecryptOnly();
    else if (step == QLatin1String("store"))
        MeasureStoreLoad();
    else
        return MeasureWindow(app);
    return 0;
}

void Print(const QString& name, const TStats& s)
{
    std::printf("%-40s min %8.1f  median %8.1f  max %8.1f ms\n", qPrintable(name), s.Min, s.Median, s.Max);
}

// Sums of one run's figures, run by run.
std::vector<double> Sum(const TFigures& figures, const QStringList& names)
{
    std::vector<double> sums;
    for (size_t run = 0;; ++run) {
        double sum = 0;
        for (const QString& name : names) {
            const std::vector<double>& times = figures.value(name);
            if (run >= times.size())
                return sums;
            sum += times[run];
        }
        sums.push_back(sum);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && QByteArray(argv[1]) == "--child")
        return RunChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argc, argv);
    if (argc >= 3 && QByteArray(argv[1]) == "--make") {
        QCoreApplication app(argc, argv);
        return WriteDirectories(QString::fromLocal8Bit(argv[2]));
    }

    const int runs = argc >= 2 ? std::max(1, atoi(argv[1])) : 7;
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir dir, state;
    KeepWindowStateIn(state.path());
    QProcess maker;
    maker.start(self, {QStringLiteral("--make"), dir.path()});
    maker.waitForFinished(300000);
    const QByteArray made = maker.readAllStandardOutput().trimmed();
    if (!made.startsWith("made ")) {
        std::printf("the data could not be made: %s\n", made.constData());
        return 1;
    }
    std::printf("%d directories, Directories.dat %s bytes, %d runs; every timed load in a fresh process\n\n",
                DirectoryCount, made.mid(5).constData(), runs);

    // Every step once per round, so a machine that gets busier slows all steps alike; the first round
    // only brings the libraries and the file into the page cache.
    TFigures figures;
    for (int round = -1; round < runs; ++round) {
        TFigures roundFigures;
        for (const char* step : {"decrypt", "store", "window"})
            RunFigureChild(self, {QStringLiteral("--child"), QLatin1String(step), dir.path()}, ChildTimeoutMs,
                           round < 0 ? roundFigures : figures,
                           qPrintable(QStringLiteral("  %1: ").arg(step)));
    }

    const TStats decrypt = StatsOf(figures.value(QStringLiteral("decrypt")));
    const TStats store = StatsOf(figures.value(QStringLiteral("store")));
    const TStats loadAndShow = StatsOf(Sum(figures, {QStringLiteral("create"), QStringLiteral("show")}));
    Print(QStringLiteral("read + decrypt only (the floor)"), decrypt);
    Print(QStringLiteral("store LoadAll (decrypt + parse)"), store);
    Print(QStringLiteral("main window created, rows built"),
          StatsOf(figures.value(QStringLiteral("create"))));
    Print(QStringLiteral("shown, to the first paint of the list"),
          StatsOf(figures.value(QStringLiteral("show"))));
    Print(QStringLiteral("load + show total"), loadAndShow);
    for (int column = 0; column < 5; ++column)
        for (int pass = 0; pass < 2; ++pass)
            Print(QStringLiteral("sort by %1%2")
                      .arg(QLatin1String(ColumnNames[column]), pass ? " (reverse)" : ""),
                  StatsOf(figures.value(QStringLiteral("sort%1.%2").arg(column).arg(pass))));
    Print(QStringLiteral("window destroyed (list saved)"), StatsOf(figures.value(QStringLiteral("destroy"))));

    if (decrypt.Median > 0) {
        std::printf("\n  store LoadAll / read + decrypt      %.2f\n", store.Median / decrypt.Median);
        std::printf("  load + show / read + decrypt       %.2f\n", loadAndShow.Median / decrypt.Median);
    }
    return 0;
}
