/*
 * Runs the site checker against small HTTP servers on loopback addresses and checks which result
 * each kind of answer earns. initTestCase sets up one route for each behaviour, and CheckAll
 * starts a checker, waits for its Finished signal and returns the answers by the index of their
 * address. Other tests cover the bound on requests under way, cancelling, long lists and the
 * phrases that mark a parked page.
 */
#include "support/TestHttpServer.h"

#include "news/USiteCheck.h"

#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(TCheckResult)

namespace {

// Limits of two seconds or less, because the routes that never answer or never end are left only
// when a limit runs out.
TSiteCheckLimits ShortLimits(int concurrency = 16)
{
    TSiteCheckLimits limits;
    limits.ConnectTimeoutMs = 1500;
    limits.IdleTimeoutMs = 1500;
    limits.DeadlineMs = 2000;
    limits.Concurrency = concurrency;
    return limits;
}

struct TRun
{
    // Indexed like the addresses given to CheckAll, whatever order the answers came in; Order
    // keeps that order of arrival.
    QList<TSiteCheckAnswer> Answers;
    QList<int> Order;
    bool Cancelled = false;
    // Still false after CheckAll when the wait ran out, so a test can tell a stuck check from a
    // bad answer.
    bool Finished = false;
};

TRun CheckAll(TSiteChecker& checker, const QStringList& addresses)
{
    TRun run;
    // Each address gets its slot beforehand: answers come in any order and are written by index,
    // which needs the element to exist.
    for (qsizetype i = 0; i < addresses.size(); ++i)
        run.Answers.append(TSiteCheckAnswer());
    // Both signals are connected before Start, so even an answer given at once is not missed.
    QObject::connect(&checker, &TSiteChecker::Checked, &checker,
                     [&run](int index, const TSiteCheckAnswer& a) {
                         run.Answers[index] = a;
                         run.Order.append(index);
                     });
    QObject::connect(&checker, &TSiteChecker::Finished, &checker, [&run](bool cancelled) {
        run.Finished = true;
        run.Cancelled = cancelled;
    });
    checker.Start(addresses);
    // Keeps the event loop turning while it waits, and leaves as soon as Finished is set; 30
    // seconds is only the upper bound.
    if (!QTest::qWaitFor([&run] { return run.Finished; }, 30000))
        qWarning("the check did not finish");
    return run;
}

} // namespace

class TestSiteCheck : public QObject
{
    Q_OBJECT

    TTestHttpServer FSite;
    // A second loopback address makes this another host, so the redirect from /moved leads to a
    // different site.
    TTestHttpServer FOther{QHostAddress(QStringLiteral("127.0.0.2"))};

private slots:
    void initTestCase()
    {
        QVERIFY(FSite.IsListening() && FOther.IsListening());
        FSite.Route("/ok", TTestHttpServer::Page("<html><body>Submit your site</body></html>"));
        FSite.Route("/moved", TTestHttpServer::Redirect(FOther.Url(QStringLiteral("/new")).toUtf8()));
        FOther.Route("/new", TTestHttpServer::Page("<html>the new home</html>"));
        // Leads to the same path with a slash added, which is expected to count as the same page
        // and not as a move.
        FSite.Route("/slash", TTestHttpServer::Redirect("/slash/"));
        FSite.Route("/slash/", TTestHttpServer::Page("<html>same page</html>"));
        TTestHttpServer::TResponse gone = TTestHttpServer::Page("gone");
        gone.Status = 410;
        FSite.Route("/gone410", gone);
        FSite.Route("/picture", TTestHttpServer::Page("\x89PNG", "image/png"));
        FSite.Route("/parked",
                    TTestHttpServer::Page(
                        "<html><h1>example.com</h1><p>This Domain Is For Sale! Make an offer.</p></html>"));
        // Refuses HEAD with 405 but answers GET, so a checker that asks with HEAD first has to ask
        // again with GET.
        FSite.Route("/nohead", [](const TTestHttpServer::TRequest& request) {
            TTestHttpServer::TResponse r = TTestHttpServer::Page("<html>GET only</html>");
            if (request.Method == "HEAD")
                r.Status = 405;
            return r;
        });
        // Redirects to itself, so the check ends only when the checker gives up.
        FSite.Route("/loop", TTestHttpServer::Redirect("/loop"));
        FSite.Route("/ftp", TTestHttpServer::Redirect("ftp://files.example/list"));
        TTestHttpServer::TResponse silent;
        silent.Silent = true;
        FSite.Route("/silent", silent);
        TTestHttpServer::TResponse endless = TTestHttpServer::Page(QByteArray(4096, 'x'));
        endless.Endless = true;
        FSite.Route("/endless", endless);
        TTestHttpServer::TResponse broken = TTestHttpServer::Page("oops");
        broken.Status = 503;
        FSite.Route("/broken", broken);
    }

    void eachKindOfAnswer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<TCheckResult>("result");
        QTest::newRow("a page") << "/ok" << TCheckResult::Ok;
        QTest::newRow("moved to another site") << "/moved" << TCheckResult::Moved;
        QTest::newRow("a redirect to the same page with a slash") << "/slash" << TCheckResult::Ok;
        // No route is set for this path; the server's own 404 is what gets tested.
        QTest::newRow("404") << "/nothing-here" << TCheckResult::Gone;
        QTest::newRow("410") << "/gone410" << TCheckResult::Gone;
        QTest::newRow("a picture") << "/picture" << TCheckResult::NotAWebPage;
        QTest::newRow("parked") << "/parked" << TCheckResult::Parked;
        QTest::newRow("HEAD refused, GET answered") << "/nohead" << TCheckResult::Ok;
        QTest::newRow("redirects without end") << "/loop" << TCheckResult::NoAnswer;
        QTest::newRow("a redirect to ftp") << "/ftp" << TCheckResult::NotAWebPage;
        QTest::newRow("connected, never answered") << "/silent" << TCheckResult::NoAnswer;
        QTest::newRow("an endless page is read in part") << "/endless" << TCheckResult::Ok;
        // A 503 is told apart from 404 and 410: the site failed to answer, the page is not
        // reported as gone.
        QTest::newRow("a server error") << "/broken" << TCheckResult::NoAnswer;
    }
    void eachKindOfAnswer()
    {
        QFETCH(QString, path);
        QFETCH(TCheckResult, result);
        // A small GET at once, and HEAD first.
        for (const bool headFirst : {false, true}) {
            TSiteCheckLimits limits = ShortLimits();
            limits.HeadFirst = headFirst;
            // The limits are given when the checker is made, so each of the two passes needs its
            // own.
            TSiteChecker checker(limits);
            const TRun run = CheckAll(checker, {FSite.Url(path)});
            QVERIFY(run.Finished && !run.Cancelled);
            QCOMPARE(run.Answers[0].Result, result);
            // A move has to name the address it leads to, and a NoAnswer has to give a reason in
            // Detail.
            if (result == TCheckResult::Moved)
                QCOMPARE(run.Answers[0].MovedTo, FOther.Url(QStringLiteral("/new")));
            if (result == TCheckResult::NoAnswer)
                QVERIFY(!run.Answers[0].Detail.isEmpty());
        }
    }

    void addressesThatCannotBeAsked()
    {
        TFullListener full;
        TSiteChecker checker(ShortLimits());
        const TRun run = CheckAll(checker, QStringList{QStringLiteral("http://127.0.0.1:1/"),
                                                       QStringLiteral("mailto:a@b.example"), full.Url()});
        // One bad address does not stop the others. A mailto address is no web page at all, which
        // differs from a web address that gives no answer.
        QCOMPARE(run.Answers[0].Result, TCheckResult::NoAnswer);
        QCOMPARE(run.Answers[1].Result, TCheckResult::NotAWebPage);
        QCOMPARE(run.Answers[2].Result, TCheckResult::NoAnswer);
    }

    // No more requests are under way than the concurrency allows: with servers that never answer, the
    // first ones are asked and the rest wait.
    void concurrencyIsBounded()
    {
        TTestHttpServer quiet;
        TTestHttpServer::TResponse silent;
        silent.Silent = true;
        quiet.Route("/", silent);
        TSiteCheckLimits limits = ShortLimits(3);
        // A minute in place of two seconds: a request that timed out during the test would free
        // its place, and a fourth would rightly start.
        limits.DeadlineMs = 60000;
        limits.ConnectTimeoutMs = limits.IdleTimeoutMs = 60000;
        TSiteChecker checker(limits);
        QStringList addresses;
        for (int i = 0; i < 10; ++i)
            addresses.append(quiet.Url(QStringLiteral("/?n=%1").arg(i)));
        QSignalSpy finished(&checker, &TSiteChecker::Finished);
        checker.Start(addresses);
        QTRY_COMPARE(quiet.Requests.size(), 3);
        // Reaching three is not enough; the pause gives a fourth request time to show itself.
        QTest::qWait(300);
        QCOMPARE(quiet.Requests.size(), 3);
        // Cancel ends them all at once, and says so.
        QSignalSpy checked(&checker, &TSiteChecker::Checked);
        checker.Cancel();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), true);
        // Leaves time for a late answer. The three requests cut off by Cancel must not be reported
        // through Checked.
        QTest::qWait(100);
        QCOMPARE(checked.size(), 0);
        QVERIFY(!checker.Running());
    }

    void answersComeForEveryAddress()
    {
        // Forty addresses on four places, so places have to be used again and again until the list
        // is done.
        TSiteChecker checker(ShortLimits(4));
        QStringList addresses;
        // Odd numbers ask for /ok; even ones ask for /gone0, /gone2 and so on, which have no route
        // and give 404. An answer put under the wrong neighbour's index would show at once.
        for (int i = 0; i < 40; ++i)
            addresses.append(FSite.Url(i % 2 ? QStringLiteral("/ok") : QStringLiteral("/gone%1").arg(i)));
        const TRun run = CheckAll(checker, addresses);
        QCOMPARE(run.Order.size(), 40);
        for (int i = 0; i < 40; ++i)
            QCOMPARE(run.Answers[i].Result, i % 2 ? TCheckResult::Ok : TCheckResult::Gone);
    }

    void parkedPhrases_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("parked");
        QTest::newRow("for sale") << QByteArray("<p>The domain example.com may be for sale.</p>") << true;
        QTest::newRow("buy") << QByteArray("<a>BUY THIS DOMAIN</a>") << true;
        QTest::newRow("parked") << QByteArray("This domain is parked free, courtesy of a registrar") << true;
        // The word Sale alone does not make a page parked.
        QTest::newRow("a directory's page")
            << QByteArray("<h1>Submit your site</h1> Categories: Sale, Rent") << false;
    }
    void parkedPhrases()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, parked);
        QCOMPARE(LooksParked(body), parked);
    }
};

QTEST_GUILESS_MAIN(TestSiteCheck)
#include "tst_sitecheck.moc"
