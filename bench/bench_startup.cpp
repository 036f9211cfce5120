// Start-up and exit costs of the main window with a large program folder, next to an empty folder and to a
// bare Qt window holding an empty web view (the platform's floor). Each start is a fresh process, so every
// figure includes what a user waits for: process start, Qt, the web engine where it is created, the data.
//
//   bench_startup [runs]          prints min / median / max per case and the ratios

#include "app/FMain.h"
#include "app/TQuillonApplication.h"
#include "store/UGeneral.h"
#include "store/UUtils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int DirectoryCount = 20000;
constexpr int ProjectCount = 1000;

// Peak resident memory of this process, in KiB.
long PeakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void MakeLargeProgramFolder(const QString& dir)
{
    SetProgramDir(dir);
    TDProjects projects;
    for (int i = 0; i < ProjectCount; ++i) {
        auto p = std::make_unique<TDProject>();
        p->ProjName = QStringLiteral("Project %1").arg(i, 4, 10, QLatin1Char('0'));
        p->FirstName = QStringLiteral("Ann");
        p->LastName = QStringLiteral("Baker");
        p->Email = QStringLiteral("ann%1@example.org").arg(i);
        p->MainURL = QStringLiteral("https://site%1.example.org/").arg(i);
        p->Titles = QStringLiteral("A title$$Another title");
        p->Descriptions = QStringLiteral("A description of the site, long enough to be realistic.");
        p->Keywords = QStringLiteral("one, two, three");
        const QString key = UpperAscii(p->ProjName);
        projects.Add(key, std::move(p));
    }
    projects.SaveAll();
    TDDirectories directories;
    for (int i = 0; i < DirectoryCount; ++i) {
        auto d = std::make_unique<TDDirectory>();
        d->Title = QStringLiteral("Directory %1").arg(i);
        d->URL = QStringLiteral("http://directory%1.example.com/submit.php").arg(i);
        d->Category = QStringLiteral("Category %1").arg(i % 37);
        d->Type = i % 3 ? QStringLiteral("Free") : QStringLiteral("Paid");
        d->PageRank = QString::number(i % 10);
        d->AlexaRank = QString::number((i * 7919) % 1000000);
        const QString key = UpperAscii(d->Title);
        directories.Add(key, std::move(d));
    }
    directories.SaveAll();
    QFile settings(dir + QStringLiteral("/quillon.ini"));
    if (settings.open(QIODevice::WriteOnly))
        settings.write("[Settings]\nUpdateBaseURL=http://127.0.0.1:9/\n");
}

void PrintReady(qint64 elapsedNs)
{
    std::printf("ready %lld %ld\n", static_cast<long long>(elapsedNs), PeakMemoryKiB());
    std::fflush(stdout);
}

// Child process: shows a window, reports when the event loop is idle after it was exposed, then leaves.
int RunChild(const QString& mode, const QString& dir, int argc, char** argv)
{
    TQuillonApplication::PrepareEnvironment();
    TQuillonApplication app(argc, argv);
    if (mode == QLatin1String("bare")) {
        QWidget window;
        auto* view = new QWebEngineView(&window);
        view->resize(919, 663);
        window.resize(919, 663);
        window.show();
        QTimer::singleShot(0, &app, [] {
            PrintReady(0);
            QCoreApplication::exit(0);
        });
        return app.exec();
    }
    SetProgramDir(dir);
    auto form = std::make_unique<TfrmMain>();
    form->show();
    if (mode == QLatin1String("exit")) {
        QTimer::singleShot(0, &app, [&form] {
            form->Timer1->stop();
            QElapsedTimer timer;
            timer.start();
            form.reset();
            PrintReady(timer.nsecsElapsed());
            QCoreApplication::exit(0);
        });
        return app.exec();
    }
    if (mode == QLatin1String("read")) {
        QTimer::singleShot(0, &app, [] {
            QElapsedTimer timer;
            timer.start();
            TDProjects projects;
            projects.LoadAll();
            TDDirectories directories;
            directories.LoadAll();
            PrintReady(timer.nsecsElapsed());
            QCoreApplication::exit(0);
        });
        return app.exec();
    }
    QTimer::singleShot(0, &app, [&form] {
        form->Timer1->stop();
        PrintReady(0);
        QCoreApplication::exit(0);
    });
    return app.exec();
}

struct TSample
{
    double Ms;
    long PeakKiB;
};

// Runs the child once; "wall" measures from process start to "ready", otherwise the child's own figure.
TSample RunOnce(const QString& self, const QString& mode, const QString& dir, bool wall)
{
    QProcess child;
    QElapsedTimer timer;
    timer.start();
    child.start(self, {QStringLiteral("--child"), mode, dir});
    QByteArray line;
    while (child.waitForReadyRead(60000)) {
        line += child.readAllStandardOutput();
        if (line.contains('\n'))
            break;
    }
    const double wallMs = timer.nsecsElapsed() / 1e6;
    child.waitForFinished(60000);
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.value(0) != "ready")
        return {-1, -1};
    return {wall ? wallMs : parts.value(1).toLongLong() / 1e6, parts.value(2).toLong()};
}

struct TStats
{
    double Min, Median, Max;
    long PeakKiB;
};

TStats Measure(const QString& self, const QString& mode, const QString& dir, bool wall, int runs)
{
    std::vector<double> times;
    long peak = 0;
    for (int i = 0; i < runs; ++i) {
        const TSample s = RunOnce(self, mode, dir, wall);
        times.push_back(s.Ms);
        peak = std::max(peak, s.PeakKiB);
    }
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2], times.back(), peak};
}

void Print(const char* name, const TStats& s)
{
    std::printf("%-44s min %8.1f  median %8.1f  max %8.1f ms   peak %7.1f MiB\n", name, s.Min, s.Median,
                s.Max, s.PeakKiB / 1024.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && QByteArray(argv[1]) == "--child")
        return RunChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argc, argv);

    const int runs = argc >= 2 ? std::max(1, atoi(argv[1])) : 7;
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir large, empty;
    MakeLargeProgramFolder(large.path());
    QFile settings(empty.path() + QStringLiteral("/quillon.ini"));
    if (settings.open(QIODevice::WriteOnly))
        settings.write("[Settings]\nUpdateBaseURL=http://127.0.0.1:9/\n");
    settings.close();

    std::printf("Quillon start-up and exit, %d runs each (%d directories, %d projects)\n\n", runs,
                DirectoryCount, ProjectCount);
    const TStats bare = Measure(self, QStringLiteral("bare"), empty.path(), true, runs);
    const TStats none = Measure(self, QStringLiteral("start"), empty.path(), true, runs);
    const TStats full = Measure(self, QStringLiteral("start"), large.path(), true, runs);
    Print("bare Qt window with an empty web view", bare);
    Print("Quillon, no data files", none);
    Print("Quillon, 20,000 directories + 1,000 projects", full);
    std::printf("\n  start with data / without data     %.2f  (aim <= 1.3)\n", full.Median / none.Median);
    std::printf("  start with data / bare window      %.2f  (aim <= 1.5)\n", full.Median / bare.Median);
    std::printf("  peak memory with data / bare       %.2f\n\n", double(full.PeakKiB) / bare.PeakKiB);

    const TStats read = Measure(self, QStringLiteral("read"), large.path(), false, runs);
    const TStats exit = Measure(self, QStringLiteral("exit"), large.path(), false, runs);
    Print("read both stores (decrypt + parse)", read);
    Print("exit: save both stores (encrypt + write)", exit);
    std::printf("\n  exit / read                        %.2f\n", exit.Median / read.Median);
    return 0;
}
