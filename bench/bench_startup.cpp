// Start-up and exit costs of the main window with a large program folder, next to an empty folder and to a
// bare Qt window holding an empty list (the platform's floor: the same program file, so the same libraries
// are loaded). Each start is a fresh process and ends at the first paint of the window with its list
// filled, so every figure is what a user waits for: process start, Qt, the data, the first frame on the
// screen. (The main window creates its web view when it first shows a page, not at start.)
//
// The data is made beforehand by a process of its own through the stores, as the program saves it: 20,000
// directories and 1,000 projects, each with a password sealed under a key file in a temporary key folder,
// and 50,000 submission records in Submissions.db.
//
//   bench_startup [runs] [directories]   prints min / median / max per case, the ratio and the difference to
//                                        a start with no data (default 20,000 directories; the aim for
//                                        200,000 is a start at most 0.6 s later than with no data)

#include "app/FMain.h"
#include "base/UDataDir.h"
#include "base/UFiles.h"
#include "bench/BenchSupport.h"
#include "bench/FirstPaint.h"
#include "bench/SampleRecords.h"
#include "store/UPasswords.h"
#include "store/UStores.h"
#include "store/UUserSecret.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

int DirectoryCount = 20000;
constexpr int ProjectCount = 1000;
constexpr int RecordCount = 50000;
constexpr int ChildTimeoutMs = 60000;

// Child process: the large program folder, saved through the stores, every password sealed.
int MakeLargeProgramFolder(const QString& dir)
{
    UseOfflineProgramFolder(dir);
    TDProjects projects;
    for (int i = 0; i < ProjectCount; ++i) {
        auto p = std::make_unique<TDProject>();
        p->ProjName = SampleProjectName(i);
        p->FirstName = QStringLiteral("Ann");
        p->LastName = QStringLiteral("Baker");
        p->Email = QStringLiteral("ann%1@example.org").arg(i);
        p->Username = QStringLiteral("ann%1").arg(i);
        p->Password = QStringLiteral("pw-%1-Kq7v").arg(i);
        // Sealed as the project editor's Ok seals it: saving writes passwords in the form they have.
        SealPassword(*p);
        p->MainURL = QStringLiteral("https://site%1.example.org/").arg(i);
        p->Titles = QStringLiteral("A title$$Another title");
        p->Descriptions = QStringLiteral("A description of the site, long enough to be realistic.");
        p->Keywords = QStringLiteral("one, two, three");
        projects.Add(std::move(p));
    }
    projects.SaveAll();
    TDDirectories directories;
    for (int i = 0; i < DirectoryCount; ++i) {
        auto d = std::make_unique<TDDirectory>();
        d->Title = QStringLiteral("Directory %1").arg(i);
        d->URL = QStringLiteral("http://directory%1.example.com/submit.php").arg(i);
        d->SetCategory(QStringLiteral("Category %1").arg(i % 37));
        d->SetType(i % 3 ? QStringLiteral("Free") : QStringLiteral("Paid"));
        d->SetPageRank(QString::number(i % 10));
        d->SetAlexaRank(QString::number((i * 7919) % 1000000));
        directories.Add(std::move(d));
    }
    directories.SaveAll();
    if (!WriteSampleRecords(dir, directories, ProjectCount, RecordCount))
        return 1;
    const bool sealed =
        QFile::exists(KeyDirectory() + QLatin1Char('/') + QLatin1String(KeyFileName)) &&
        ReadText(ProgramDir() + QLatin1String(ProjectsFileName)).count(QLatin1String("^$QP")) == ProjectCount;
    std::printf("%s\n", sealed ? "made" : "the passwords were not sealed");
    return sealed ? 0 : 1;
}

void PrintReady(qint64 elapsedNs)
{
    std::printf("ready %lld %ld\n", static_cast<long long>(elapsedNs), PeakMemoryKiB());
    std::fflush(stdout);
}

// A child that never paints says so instead of keeping the parent waiting.
void GiveUpLater(QCoreApplication& app)
{
    QTimer::singleShot(ChildTimeoutMs - 10000, &app, [] {
        std::printf("failed: no first paint\n");
        std::fflush(stdout);
        QCoreApplication::exit(1);
    });
}

int RunBareWindow(TFirstPaintApplication& app)
{
    QWidget window;
    auto* list = new QTreeWidget(&window);
    list->resize(919, 663);
    window.resize(919, 663);
    app.WatchFirstPaint(
        &window, [] { return true; },
        [] {
            PrintReady(0);
            QCoreApplication::exit(0);
        });
    window.show();
    return app.exec();
}

// Child process: one start of the main window on dir; what it prints depends on mode.
//   start  "ready" at the first paint of the list with expectedRows rows (the parent times it)
//   session  the same, then the window closed as the user closes it, so its state is kept
//   exit   after that paint, both stores marked changed, the time to close the window (both saved)
//   read   the time to load both stores, window left aside
int RunChild(const QString& mode, const QString& dir, int expectedRows, int argc, char** argv)
{
    TQuillonApplication::PrepareEnvironment();
    TFirstPaintApplication app(argc, argv);
    GiveUpLater(app);
    if (mode == QLatin1String("bare"))
        return RunBareWindow(app);
    SetProgramDir(dir);
    if (mode == QLatin1String("read")) {
        QElapsedTimer timer;
        timer.start();
        TDProjects projects;
        projects.LoadAll();
        TDDirectories directories;
        directories.LoadAll();
        PrintReady(timer.nsecsElapsed());
        return 0;
    }
    auto form = std::make_unique<TfrmMain>();
    QAbstractItemView* list = DirectoryListOf(form.get());
    app.WatchFirstPaint(
        list->viewport(), [list, expectedRows] { return ListHoldsRows(list, expectedRows); },
        [&form, &mode] {
            if (mode == QLatin1String("session")) {
                // Closed as the user closes it: the window keeps its size, split and columns for next time.
                form->close();
                PrintReady(0);
                QCoreApplication::exit(0);
                return;
            }
            if (mode != QLatin1String("exit")) {
                PrintReady(0);
                QCoreApplication::exit(0);
                return;
            }
            form->findChild<QTimer*>("Timer1")->stop();
            // As after a session that changed both: closing writes both files.
            form->ProjectsChanged();
            form->DirectoriesChanged();
            QElapsedTimer timer;
            timer.start();
            form.reset();
            PrintReady(timer.nsecsElapsed());
            QCoreApplication::exit(0);
        });
    form->show();
    return app.exec();
}

struct TSample
{
    double Ms;
    long PeakKiB;
};

// Runs the child once; "wall" measures from process start to "ready", otherwise the child's own figure.
TSample RunOnce(const QString& self, const QString& mode, const QString& dir, int rows, bool wall)
{
    QProcess child;
    QElapsedTimer timer;
    timer.start();
    child.start(self, {QStringLiteral("--child"), mode, dir, QString::number(rows)});
    QByteArray line;
    while (child.waitForReadyRead(ChildTimeoutMs)) {
        line += child.readAllStandardOutput();
        if (line.contains('\n'))
            break;
    }
    const double wallMs = double(timer.nsecsElapsed()) / 1e6;
    if (!child.waitForFinished(ChildTimeoutMs))
        child.kill();
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.value(0) != "ready") {
        std::printf("  a %s child gave no figure: %s\n", qPrintable(mode), line.trimmed().constData());
        return {-1, -1};
    }
    return {wall ? wallMs : double(parts.value(1).toLongLong()) / 1e6, parts.value(2).toLong()};
}

struct TCase
{
    const char* Name;
    QString Mode;
    QString Dir;
    int Rows;
    bool Wall;
    std::vector<double> Times = {};
    long PeakKiB = 0;

    void Add(const TSample& s)
    {
        if (s.Ms < 0)
            return;
        Times.push_back(s.Ms);
        PeakKiB = std::max(PeakKiB, s.PeakKiB);
    }
    double Min() const { return Times.empty() ? 0 : *std::min_element(Times.begin(), Times.end()); }
    double Median() const
    {
        if (Times.empty())
            return 0;
        std::vector<double> sorted = Times;
        std::sort(sorted.begin(), sorted.end());
        const size_t middle = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }
    double Max() const { return Times.empty() ? 0 : *std::max_element(Times.begin(), Times.end()); }
    void Print() const
    {
        std::printf("%-48s min %8.1f  median %8.1f  max %8.1f ms   peak %7.1f MiB\n", Name, Min(), Median(),
                    Max(), double(PeakKiB) / 1024.0);
    }
};

// Runs every case once per round, so a machine that gets busier slows all cases alike. One round first
// is not counted: it brings the libraries into the page cache.
void MeasureInRounds(const QString& self, std::vector<TCase*> cases, int runs)
{
    for (int round = -1; round < runs; ++round)
        for (TCase* c : cases) {
            const TSample s = RunOnce(self, c->Mode, c->Dir, c->Rows, c->Wall);
            if (round >= 0)
                c->Add(s);
        }
}

double Ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && QByteArray(argv[1]) == "--child")
        return RunChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]), argc,
                        argv);
    if (argc >= 4 && QByteArray(argv[1]) == "--make") {
        DirectoryCount = atoi(argv[3]);
        return MakeLargeProgramFolder(QString::fromLocal8Bit(argv[2]));
    }

    const int runs = argc >= 2 ? std::max(1, atoi(argv[1])) : 7;
    if (argc >= 3)
        DirectoryCount = std::max(1, atoi(argv[2]));
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir keys, large, empty, state;
    KeepWindowStateIn(state.path());
    // Every child seals and opens with a key file of its own: the user's Secret Service and key stay
    // untouched.
    qputenv("QUILLON_KEY_DIR", QFile::encodeName(keys.path()));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // A portable copy, as the large one: the start without data reads no folder of the user's.
    UseOfflineProgramFolder(empty.path());
    QProcess maker;
    maker.start(self, {QStringLiteral("--make"), large.path(), QString::number(DirectoryCount)});
    if (!maker.waitForFinished(600000) || maker.exitCode() != 0) {
        std::printf("the data could not be made: %s\n", maker.readAllStandardOutput().constData());
        return 1;
    }

    std::printf(
        "Quillon start-up and exit, %d runs each (%d directories, %d projects with sealed passwords, %d\n"
        "submission records); a start ends at the first paint of the window with its list filled\n\n",
        runs, DirectoryCount, ProjectCount, RecordCount);
    TCase bare{"bare Qt window with an empty list", QStringLiteral("bare"), empty.path(), 0, true};
    TCase none{"Quillon, no data files", QStringLiteral("start"), empty.path(), 0, true};
    const QByteArray fullName = QStringLiteral("Quillon, %1 directories + %2 projects")
                                    .arg(DirectoryCount)
                                    .arg(ProjectCount)
                                    .toLatin1();
    TCase full{fullName.constData(), QStringLiteral("start"), large.path(), DirectoryCount, true};
    // As for a returning user, the window state a first session left (remembered columns are not measured
    // again); each start then finds it as it was.
    RunOnce(self, QStringLiteral("session"), large.path(), DirectoryCount, true);
    MeasureInRounds(self, {&bare, &none, &full}, runs);
    bare.Print();
    none.Print();
    full.Print();
    std::printf("\n  start with data / without data     %.2f  (aim <= 1.3)\n",
                Ratio(full.Median(), none.Median()));
    std::printf("  start with data / without, fastest %.2f\n", Ratio(full.Min(), none.Min()));
    std::printf("  start with data - without data     %.0f ms (median), %.0f ms (fastest)\n",
                full.Median() - none.Median(), full.Min() - none.Min());
    std::printf("  start with data / bare window      %.2f\n", Ratio(full.Median(), bare.Median()));
    std::printf("  peak memory with data / bare       %.2f\n\n",
                Ratio(double(full.PeakKiB), double(bare.PeakKiB)));

    TCase read{"read both stores (decrypt, parse, passwords)", QStringLiteral("read"), large.path(), 0,
               false};
    TCase exit{"exit: save both stores (seal, encrypt, write)", QStringLiteral("exit"), large.path(),
               DirectoryCount, false};
    MeasureInRounds(self, {&read, &exit}, runs);
    read.Print();
    exit.Print();
    std::printf("\n  exit / read                        %.2f\n", Ratio(exit.Median(), read.Median()));
    return 0;
}
