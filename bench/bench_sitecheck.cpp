// Checking a long list: 20,000 addresses (or the count given) against a farm of loopback servers in a process
// of its own (pages, slow pages, servers that never answer, 404s, redirects, parked pages), checked by
// TSiteChecker 16 at a time in a fresh process, beside `curl --parallel --parallel-max 16` fetching the same
// addresses (following redirects, the same deadline), with and without --parallel-immediate. Prints both
// times, their ratio (aim: at most 1.2) and the checker's peak memory above the idle process before the check
// (aim: at most 50 MiB).
//
//   bench_sitecheck [runs] [addresses]

#include "bench/BenchSupport.h"
#include "news/USiteCheck.h"
#include "support/TestHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The number of "port" lines the parent waits for from the farm, as well as the number of servers
// the farm starts.
constexpr int FarmServers = 8;
// Shared by the checker's limits and curl's -m, so an address that never answers costs both sides
// the same second. It must stay well above the 150 ms of the slow pages, or those would time out
// too.
constexpr int DeadlineMs = 1000;
constexpr int ChildTimeoutMs = 600000;

// The farm: servers that answer each kind of way; prints their ports and serves until it is ended.
int Farm()
{
    // Owns the servers while the event loop below runs; they stop listening once this function
    // returns.
    std::vector<std::unique_ptr<TTestHttpServer>> servers;
    TTestHttpServer::TResponse page;
    page.Body = QByteArray("<html><head><title>Add your site</title></head><body>") + QByteArray(2000, 'x') +
                "</body></html>";
    // Copied after the body is set, so a slow page differs from a plain one in its delay alone.
    TTestHttpServer::TResponse slow = page;
    slow.DelayMs = 150;
    TTestHttpServer::TResponse silent;
    silent.Silent = true;
    TTestHttpServer::TResponse parked = page;
    parked.Body = "<html><body>This domain is for sale. Buy this domain today.</body></html>";
    for (int s = 0; s < FarmServers; ++s) {
        auto server = std::make_unique<TTestHttpServer>();
        server->Route("/ok", page);
        server->Route("/slow", slow);
        server->Route("/never", silent);
        server->Route("/parked", parked);
        // The target is on the same server, so following an /old address takes two requests.
        server->Route("/old", TTestHttpServer::Redirect("/ok"));
        std::printf("port %d\n", server->Port());
        servers.push_back(std::move(server));
    }
    // Output to a pipe is held back in a buffer, and the event loop does not return by itself:
    // without the flush the parent would wait in vain for the ports.
    std::fflush(stdout);
    // Serves until the parent ends it.
    return QCoreApplication::exec();
}

// Mixes the kinds in a fixed pattern of 200: 150 plain, 20 slow, 10 gone, 10 redirected, 9 parked
// and 1 silent. With i = 375, kind is 175, so the path is /gone, which the farm gives no route, on
// port 375 % 8 = 7. The n in the query makes each address distinct. ports must not be empty, as
// its size is the divisor.
QStringList Addresses(const QList<int>& ports, int count)
{
    QStringList addresses;
    for (int i = 0; i < count; ++i) {
        const int kind = i % 200;
        const char* path = kind < 150   ? "/ok"
                           : kind < 170 ? "/slow"
                           : kind < 180 ? "/gone"
                           : kind < 190 ? "/old"
                           : kind < 199 ? "/parked"
                                        : "/never";
        addresses.append(
            QStringLiteral("http://127.0.0.1:%1%2?n=%3").arg(ports[i % ports.size()]).arg(path).arg(i));
    }
    return addresses;
}

// Child process: checks the addresses in the file, one per line, and prints its times and memory
// as "figure" lines, which the parent collects by name.
int Check(const QString& listPath)
{
    QFile list(listPath);
    if (!list.open(QIODevice::ReadOnly))
        return 1;
    const QStringList addresses =
        QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    TSiteCheckLimits limits;
    limits.DeadlineMs = DeadlineMs;
    // Set to the whole deadline, so that neither of these ends a check earlier than curl would
    // give up.
    limits.ConnectTimeoutMs = limits.IdleTimeoutMs = DeadlineMs;
    limits.Concurrency = 16;
    TSiteChecker checker(limits);
    std::array<int, CheckResultCount> counts = {};
    QObject::connect(&checker, &TSiteChecker::Checked, &checker,
                     [&counts](int, const TSiteCheckAnswer& answer) { ++counts[size_t(answer.Result)]; });
    QObject::connect(&checker, &TSiteChecker::Finished, qApp, [] { QCoreApplication::quit(); });
    // Events already waiting are handled first, so that what they allocate counts as idle memory
    // and not as the check's.
    QCoreApplication::processEvents();
    const long idle = ResidentKiB();
    QElapsedTimer timer;
    timer.start();
    checker.Start(addresses);
    QCoreApplication::exec();
    std::printf("figure check_ms %.1f\nfigure check_peak_above_idle_mib %.1f\n",
                double(timer.nsecsElapsed()) / 1e6, double(PeakMemoryKiB() - idle) / 1024);
    std::printf("results:");
    for (int r = 0; r < CheckResultCount; ++r)
        std::printf(" %s %d", qPrintable(CheckResultCaption(TCheckResult(r))), counts[size_t(r)]);
    std::printf("\n");
    return 0;
}

// curl on its own waits for a connection it could share before it opens more (--parallel-immediate opens
// them at once): both are timed.
double CurlMs(const QString& configPath, bool immediate)
{
    // The limits mirror those in Check: 16 at a time and the same deadline, which -m takes in
    // seconds, so 1000 ms is passed as 1.
    QStringList arguments{QStringLiteral("--parallel"),
                          QStringLiteral("--parallel-max"),
                          QStringLiteral("16"),
                          QStringLiteral("-s"),
                          QStringLiteral("-L"),
                          QStringLiteral("--max-redirs"),
                          QStringLiteral("5"),
                          QStringLiteral("-m"),
                          QString::number(DeadlineMs / 1000.0),
                          QStringLiteral("-K"),
                          configPath};
    if (immediate)
        arguments.prepend(QStringLiteral("--parallel-immediate"));
    // Started before the process, so curl's time includes its launch and the reading of its config
    // file; check_ms starts only at the checker's Start.
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    // The exit code is not looked at, since the silent addresses time out by design. A curl killed
    // here still returns the time it ran.
    if (!curl.waitForFinished(ChildTimeoutMs))
        curl.kill();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

// Without a mode argument this is the parent: it starts the farm, writes the same addresses once
// for the checker and once for curl, times both in turn and compares medians.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--farm"))
        return Farm();
    if (args.value(1) == QLatin1String("--check"))
        return Check(args.value(2));
    if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty()) {
        std::printf("curl is not installed\n");
        return 1;
    }
    const int runs = std::max(1, args.value(1, QStringLiteral("3")).toInt());
    const int count = std::max(1, args.value(2, QStringLiteral("20000")).toInt());

    QProcess farm;
    farm.start(app.applicationFilePath(), {QStringLiteral("--farm")});
    QList<int> ports;
    // Ports arrive in pieces of any size: the inner loop takes whole lines only and leaves a
    // partial one for the next round. Ten seconds without output, or the farm's end, stops the
    // wait.
    while (ports.size() < FarmServers && farm.waitForReadyRead(10000))
        while (farm.canReadLine()) {
            const QByteArray line = farm.readLine().trimmed();
            if (line.startsWith("port "))
                ports.append(line.mid(5).toInt());
        }
    if (ports.size() < FarmServers) {
        std::printf("the farm did not start\n");
        return 1;
    }
    const QStringList addresses = Addresses(ports, count);
    QTemporaryDir dir;
    const QString listPath = dir.filePath(QStringLiteral("addresses.txt"));
    const QString configPath = dir.filePath(QStringLiteral("curl.conf"));
    {
        // The inner scope closes both files, which writes out their buffers before curl and the
        // child read them.
        QFile list(listPath);
        QFile config(configPath);
        if (!list.open(QIODevice::WriteOnly) || !config.open(QIODevice::WriteOnly))
            return 1;
        for (const QString& address : addresses) {
            list.write(address.toUtf8() + '\n');
            // Each url needs an output of its own; without one curl would write that page to its
            // standard output.
            config.write("url = \"" + address.toUtf8() + "\"\noutput = \"/dev/null\"\n");
        }
    }
    TFigures figures;
    // All three are timed in each round, so a machine that gets busier weighs on them alike.
    for (int run = 0; run < runs; ++run) {
        figures[QStringLiteral("curl_ms")].push_back(CurlMs(configPath, false));
        figures[QStringLiteral("curl_immediate_ms")].push_back(CurlMs(configPath, true));
        RunFigureChild(app.applicationFilePath(), {QStringLiteral("--check"), listPath}, ChildTimeoutMs,
                       figures);
    }
    // The farm serves until it is killed; the wait lets the process end before its QProcess is
    // destroyed.
    farm.kill();
    farm.waitForFinished(5000);
    std::printf("%d addresses on %d loopback servers, %d runs (min / median / max)\n", count, FarmServers,
                runs);
    for (auto it = figures.cbegin(); it != figures.cend(); ++it) {
        const TStats stats = StatsOf(it.value());
        std::printf("  %-30s %10.1f %10.1f %10.1f\n", qPrintable(it.key()), stats.Min, stats.Median,
                    stats.Max);
    }
    // Below 1 the checker is faster than curl: 24,000 ms against 20,000 ms gives 1.20, just within
    // the aim.
    const double check = StatsOf(figures.value(QStringLiteral("check_ms"))).Median;
    std::printf("  ratio check / curl (median)                %6.2f  (aim: at most 1.20)\n",
                check / StatsOf(figures.value(QStringLiteral("curl_ms"))).Median);
    std::printf("  ratio check / curl --parallel-immediate    %6.2f  (aim: at most 1.20)\n",
                check / StatsOf(figures.value(QStringLiteral("curl_immediate_ms"))).Median);
    return 0;
}
