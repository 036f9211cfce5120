/*
 * Drives the main window's start-up news check against a local news server and looks at what the
 * user would see: the balloon, the messages and the id kept in the brand file. A test first sets
 * up the server and the files in the fixture's directory, then builds a TRun, which opens the
 * window and replaces the global BrandSettings. Control then goes through Timer1Timer or a button
 * click. Requests go on in the event loop, so a test waits with FinishNews or a QTRY macro before
 * it looks at results. The last tests cover the balloon's place and closing, and servers that
 * stall.
 */
#include "app/FMain.h"
#include "brand/UBrandSettings.h"
#include "news/UHttp.h"
#include "news/ui/FNews.h"
#include "news/ui/THintBalloon.h"
#include "news/ui/TNewsCommands.h"
#include "support/BrandFile.h"
#include "support/DirectoryPanelSupport.h"
#include "support/MainWindowFixture.h"
#include "support/ModalWindow.h"
#include "support/NewsCommandsSupport.h"
#include "support/NewsServer.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The line break belongs to the expected text: the item's title follows it directly, so news
// "13^Thirteen" gives a balloon of two lines, the second being "Thirteen".
const QString NoticeHead = QStringLiteral("You've Got A Message!\r\n");
// A brand file with no LastNewsId element. Tests use it both as the file's starting content and as
// the part that must come back unchanged.
const QStringList SomeBrandLines = {QStringLiteral("<%%ApplicationName%%>Quillon Pro<%%/ApplicationName%%>"),
                                    QStringLiteral("<%%BranderType%%>Master<%%/BranderType%%>")};

// One run of the program: the fixture's window (a run before it closed first), the brand values the test's
// own. The test drives the timer's handler itself unless it asks for the timer to run.
struct TRun
{
    // Form is declared before Messages, so Open runs before fixture.Messages is read. Swapping the
    // two fields would read the pointer ahead of Open.
    TRun(TMainWindowFixture& fixture, const TBrandSettings& brand,
         TMainWindowFixture::TNewsTimer timer = TMainWindowFixture::TNewsTimer::Stopped)
        : Form(fixture.Open(timer)), Messages(fixture.Messages)
    {
        // Assigned once the window is open, so that the test's values are the ones in force
        // whatever opening did to this global. Messages from opening are dropped for the same
        // reason: later checks count from zero.
        BrandSettings = brand;
        Messages->Shown.clear();
    }
    TNewsCommands* News() const { return Form->findChild<TNewsCommands*>("NewsCommands"); }
    // Gives a visible balloon or null, so a hidden one counts as none. findChild returns a single
    // match, so while a replaced balloon is still waiting to be deleted the answer may be that
    // one. A test that shows two hints waits for one balloon to be left before calling this.
    THintBalloon* Balloon() const
    {
        THintBalloon* balloon = Form->findChild<THintBalloon*>();
        return balloon && balloon->isVisible() ? balloon : nullptr;
    }

    // Not owned: TRun has no destructor, and the window stays with the fixture when a run goes out
    // of scope.
    TfrmMain* Form = nullptr;
    TScriptedMessageDialog* Messages = nullptr;
};

} // namespace

// The new-message notice at start-up, the stored LastNewsId and the balloon.
class TestNewsNotice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QUILLON_REQUIRE_NEWS_SERVER(FServer); }
    // FServer lives as long as the test class while the fixture is new for each test, so publisher
    // and news list are written again here. Without that, items from the test before would still
    // be served.
    void init()
    {
        F = std::make_unique<TMainWindowFixture>();
        FServer.WritePublisher(Publisher, Product);
        FServer.WriteNews("");
    }
    // The window goes before the global values are emptied, so it does not live on with blank
    // settings, and the next test starts from defaults.
    void cleanup()
    {
        F.reset();
        BrandSettings = {};
    }

    void noticeComparesNewestWithStoredId_data()
    {
        QTest::addColumn<QString>("storedId"); // "-" writes no element, "no file" writes no brand file
        QTest::addColumn<QByteArray>("news");
        QTest::addColumn<QString>("balloonTitle"); // empty: no balloon
        QTest::newRow("12 vs 12") << "12" << QByteArray("11^Eleven\n12^Twelve\n") << "";
        // The newest id is compared with the stored one: 13 is above 12, so the title of item 13
        // is shown. In the row above both are 12 and nothing is shown.
        QTest::newRow("12 vs 13") << "12" << QByteArray("12^Twelve\n13^Thirteen\n") << "Thirteen";
        QTest::newRow("none vs 1") << "-" << QByteArray("1^One\n") << "One";
        QTest::newRow("no brand file vs 1") << "no file" << QByteArray("1^One\n") << "One";
        // Text that is no number counts like a missing id, so item 1 is still new.
        QTest::newRow("not a number vs 1") << "abc" << QByteArray("1^One\n") << "One";
        QTest::newRow("12 vs no news") << "12" << QByteArray() << "";
        QTest::newRow("none vs no news") << "-" << QByteArray() << "";
        // 99999999999 does not fit a 32-bit int, whose maximum is 2147483647. It has to count as
        // no id: taken as a large number it would be above 1 and hide the notice.
        QTest::newRow("overflowing stored id") << "99999999999" << QByteArray("1^One\n") << "One";
    }
    void noticeComparesNewestWithStoredId()
    {
        QFETCH(QString, storedId);
        QFETCH(QByteArray, news);
        QFETCH(QString, balloonTitle);
        QStringList lines = SomeBrandLines;
        // For "no file" the element is appended here too, but the list is then neither written nor
        // compared.
        if (storedId != QLatin1String("-"))
            lines.append(LastNewsIdElement(storedId));
        if (storedId != QLatin1String("no file"))
            WriteBrandFile(F->Dir, lines);
        FServer.WriteNews(news);

        TRun run(*F, MasterBrand(FServer.BaseUrl()));
        // The timer is stopped in this run, so the handler is called directly. It returns before
        // the answer is in, hence the wait before the balloon is looked for.
        run.News()->Timer1Timer();
        QVERIFY(FinishNews(run.News()));

        if (balloonTitle.isEmpty()) {
            QVERIFY(!run.Balloon());
        } else {
            QVERIFY(run.Balloon());
            QCOMPARE(run.Balloon()->Text(), NoticeHead + balloonTitle);
        }
        QVERIFY(run.Messages->Shown.isEmpty());
        QCOMPARE(F->Dir.PlainTwins(), QStringList());
        // Showing the notice does not count as reading the item: the stored id must be the same
        // afterwards, or the notice would not return at the next start.
        if (storedId != QLatin1String("no file"))
            QCOMPARE(ReadBrandFile(F->Dir), lines);
    }

    // The update check runs after the notice whatever the notice did: observed at the update server.
    void updateCheckFollowsInEveryCase_data()
    {
        QTest::addColumn<QString>("branderType");
        QTest::addColumn<QString>("newsBase"); // "peer" is the scripted news server
        // Counted at the scripted peer. The row with the dead server expects 0 because its request
        // goes to another address, not because none is tried.
        QTest::addColumn<int>("newsRequests");
        QTest::newRow("Free makes no news request") << "Free"
                                                    << "peer" << 0;
        QTest::newRow("tier without publisher id") << "Gold"
                                                   << "peer" << 0;
        QTest::newRow("news server dead") << "Master" << DeadServerUrl() << 0;
        QTest::newRow("news answered") << "Master"
                                       << "peer" << 1;
    }
    void updateCheckFollowsInEveryCase()
    {
        QFETCH(QString, branderType);
        QFETCH(QString, newsBase);
        QFETCH(int, newsRequests);
        TTestHttpServer updates;
        TTestHttpServer::TResponse info;
        info.Body = "[APPLICATION]\r\nName=Quillon\r\nVersion=1.0\r\n";
        updates.Route("/liveupdate/quillon/mainappupdate.inf", info);
        // Written before the window opens. The base ends in a slash and the file name is added to
        // it, which gives the path routed above and compared below.
        WriteProgramSettings(F->Dir, updates.Url(QStringLiteral("/liveupdate/quillon/")));
        TTestHttpServer news;
        TTestHttpServer::TResponse last;
        // The hex escape ends at the O, which is no hex digit, so the body holds the single byte
        // 0xAF and then the letters OK. A following letter from A to F would be taken into the
        // escape.
        last.Body = "1^One\xAFOK";
        news.Route("/getlastnews.php", last);
        TBrandSettings brand = MasterBrand(newsBase == QLatin1String("peer") ? news.Url() : newsBase);
        // Replaced after MasterBrand has filled in the rest, so the rows differ in tier and server
        // address alone.
        brand.BranderType = branderType;

        TRun run(*F, brand);
        run.News()->Timer1Timer();
        QVERIFY(FinishNews(run.News()));

        QCOMPARE(news.Requests.size(), newsRequests);
        QCOMPARE(updates.Requests.size(), 1);
        QCOMPARE(updates.Requests[0].Path, QByteArray("/liveupdate/quillon/mainappupdate.inf"));
        QCOMPARE(bool(run.Balloon()), newsRequests == 1);
        QVERIFY(run.Messages->Shown.isEmpty());
        // The run was opened with the timer stopped, so this shows that the handler does not start
        // it again.
        QVERIFY(!run.Form->findChild<QTimer*>("Timer1")->isActive());
    }

    // The one test that leaves the start to the timer itself. It must be active right after
    // opening and inactive once the balloon is there, so that the check does not repeat while the
    // program runs.
    void theTimerRunsTheCheckOnce()
    {
        FServer.WriteNews("3^Three\n");
        TRun run(*F, MasterBrand(FServer.BaseUrl()), TMainWindowFixture::TNewsTimer::Running);
        QVERIFY(run.Form->findChild<QTimer*>("Timer1")->isActive());
        // Keeps the event loop going for up to five seconds, Qt Test's default, so the timer's
        // interval and the request must both fit into that.
        QTRY_VERIFY(run.Balloon());
        QCOMPARE(run.Balloon()->Text(), NoticeHead + QStringLiteral("Three"));
        QVERIFY(!run.Form->findChild<QTimer*>("Timer1")->isActive());
    }

    void saveAppendsOnceThenChangesTheSameLine()
    {
        WriteBrandFile(F->Dir, SomeBrandLines);
        TRun run(*F, MasterBrand(FServer.BaseUrl()));
        QCOMPARE(run.News()->Fetcher().LoadLastNewsId(), QString());

        run.News()->Fetcher().SaveLastNewsId(QStringLiteral("7"));
        QCOMPARE(ReadBrandFile(F->Dir), SomeBrandLines + QStringList{LastNewsIdElement(QStringLiteral("7"))});
        QCOMPARE(run.News()->Fetcher().LoadLastNewsId(), QStringLiteral("7"));

        // The second save must find the element of the first: the file ends with one element
        // holding 9, not with 7 and 9 on two lines.
        run.News()->Fetcher().SaveLastNewsId(QStringLiteral("9"));
        QCOMPARE(ReadBrandFile(F->Dir), SomeBrandLines + QStringList{LastNewsIdElement(QStringLiteral("9"))});
        QCOMPARE(run.News()->Fetcher().LoadLastNewsId(), QStringLiteral("9"));
        QCOMPARE(F->Dir.PlainTwins(), QStringList());
    }

    void saveReplacesOnlyTheElement_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        const QString e5 = LastNewsIdElement(QStringLiteral("5"));
        // What stands before and after the element on its line is kept: x and y stay and 3 becomes
        // 5.
        QTest::newRow("text around the element")
            << QStringList{"a", "x<%%LastNewsId%%>3<%%/LastNewsId%%>y", "b"}
            << QStringList{"a", "x" + e5 + "y", "b"};
        // With no end tag the element reaches to the end of its line, so " and more" is replaced
        // along with the 3. The next line is not touched.
        QTest::newRow("end tag missing")
            << QStringList{"x<%%LastNewsId%%>3 and more", "b"} << QStringList{"x" + e5, "b"};
        QTest::newRow("only the first line")
            << QStringList{"<%%LastNewsId%%>1<%%/LastNewsId%%>", "<%%LastNewsId%%>2<%%/LastNewsId%%>"}
            << QStringList{e5, "<%%LastNewsId%%>2<%%/LastNewsId%%>"};
        // The reading finds the element in any case, so the writing changes that one.
        QTest::newRow("tags in other case")
            << QStringList{"a", "<%%lastnewsid%%>1<%%/LASTNEWSID%%>", "b"} << QStringList{"a", e5, "b"};
    }
    void saveReplacesOnlyTheElement()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        WriteBrandFile(F->Dir, before);
        TRun run(*F, MasterBrand(FServer.BaseUrl()));
        run.News()->Fetcher().SaveLastNewsId(QStringLiteral("5"));
        QCOMPARE(ReadBrandFile(F->Dir), after);
        // Reading and writing must settle on the same element. In the row with two of them the
        // first becomes 5 and the second keeps 2, so a reader that took the last one would return
        // 2 here.
        QCOMPARE(run.News()->Fetcher().LoadLastNewsId(), QStringLiteral("5"));
    }

    // No brand file is written before this run. Saving must leave it that way and not create a
    // file that holds nothing but an id.
    void savingNeedsABrandFile()
    {
        TRun run(*F, MasterBrand(FServer.BaseUrl()));
        run.News()->Fetcher().SaveLastNewsId(QStringLiteral("5"));
        QVERIFY(!F->Dir.Exists(QStringLiteral("dbsettings.dat")));
        QCOMPARE(F->Dir.PlainTwins(), QStringList());
    }

    // An id that could break the file's lines or elements is never written into it.
    void unsafeIdsAreNotStored()
    {
        WriteBrandFile(F->Dir, SomeBrandLines);
        TRun run(*F, MasterBrand(FServer.BaseUrl()));
        // Written as it stands, this id would close its own element after the 1 and add a
        // BannerURL element behind it. The next one would split the line in two after the 1.
        run.News()->Fetcher().SaveLastNewsId(QStringLiteral("1<%%/LastNewsId%%><%%BannerURL%%>http://evil/"));
        run.News()->Fetcher().SaveLastNewsId(QStringLiteral("1\r\n2"));
        QCOMPARE(ReadBrandFile(F->Dir), SomeBrandLines);
    }

    // A brand file that does not decrypt belongs to the reseller: it is read as no id and never rewritten.
    void brandFileThatDoesNotDecryptStaysUntouched()
    {
        WriteBrandFile(F->Dir, SomeBrandLines);
        QByteArray damaged = F->Dir.Read(QStringLiteral("dbsettings.dat"));
        // XOR with a value other than zero changes the byte whatever it was (0x00 becomes 0x55,
        // 0x55 becomes 0x00), so the file is sure to differ while its length stays the same.
        damaged[damaged.size() / 2] = char(damaged.at(damaged.size() / 2) ^ 0x55);
        F->Dir.Write(QStringLiteral("dbsettings.dat"), damaged);
        TTestHttpServer updates;
        // A default response is enough: the test needs the update request to arrive, not its
        // content.
        updates.Route("/mainappupdate.inf", TTestHttpServer::TResponse{});
        WriteProgramSettings(F->Dir, updates.Url(QStringLiteral("/")));
        FServer.WriteNews("1^One\n");

        TRun run(*F, MasterBrand(FServer.BaseUrl()));
        QCOMPARE(run.News()->Fetcher().LoadLastNewsId(), QString());
        run.News()->Fetcher().SaveLastNewsId(QStringLiteral("1"));
        run.News()->Timer1Timer();
        QVERIFY(FinishNews(run.News()));

        // Compares the raw bytes, since the damaged file cannot be read as lines. Both the direct
        // save and the start-up check have run by now, and the update request below shows that the
        // check went on to its end.
        QCOMPARE(F->Dir.Read(QStringLiteral("dbsettings.dat")), damaged);
        QCOMPARE(F->Dir.PlainTwins(), QStringList());
        QCOMPARE(updates.Requests.size(), 1);
        QVERIFY(run.Messages->Shown.isEmpty());
    }

    // Opening an item older than the newest one brings the notice back at the next start.
    void openingAnOlderItemBringsTheNoticeBack()
    {
        // Stored 12 against newest 12 gives no balloon in the first run. Reading item 5 stores 5,
        // so in the second run 12 is above it and "Twelve" is announced.
        FServer.WriteNews("5^Five^2026-01-05\n12^Twelve^2026-01-12\n");
        FServer.WriteBody(5, "<p>five</p>");
        WriteBrandFile(F->Dir, SomeBrandLines + QStringList{LastNewsIdElement(QStringLiteral("12"))});
        {
            // The inner block ends this run before the next opens. Both use the same fixture, so
            // the brand file carries the id from one to the other.
            TRun first(*F, MasterBrand(FServer.BaseUrl()));
            first.News()->Timer1Timer();
            QVERIFY(FinishNews(first.News()));
            QVERIFY(!first.Balloon());
            bool opened = false;
            // Set up before the click, because the window is used and closed from inside this
            // callback. The flag tells a window that never came from one that worked.
            WhenWindowShown<TfrmNews>(this, [&](TfrmNews* news) {
                opened = true;
                // findItems searches column 0 by default, which holds the title.
                const auto older = news->lvwItems->findItems(QStringLiteral("Five"), Qt::MatchExactly);
                if (!older.isEmpty())
                    news->lvwItems->setCurrentItem(older.first());
                // The id is stored when the body has arrived, so the window is not closed before
                // the request is over.
                QVERIFY(WaitUntil([news] { return !news->Busy(); }, 10000));
                news->btnExit->click();
            });
            first.News()->btnNewsClick();
            QVERIFY(FinishNews(first.News()));
            QVERIFY(opened);
            QVERIFY(first.Messages->Shown.isEmpty());
            QCOMPARE(first.News()->Fetcher().LoadLastNewsId(), QStringLiteral("5"));
        }
        TRun next(*F, MasterBrand(FServer.BaseUrl()));
        next.News()->Timer1Timer();
        QVERIFY(FinishNews(next.News()));
        QVERIFY(next.Balloon());
        QCOMPARE(next.Balloon()->Text(), NoticeHead + QStringLiteral("Twelve"));
    }

    void balloonPointsAtTheNewsButtonAndClosesOnInput_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("key press") << true;
        QTest::newRow("mouse press") << false;
    }
    void balloonPointsAtTheNewsButtonAndClosesOnInput()
    {
        QFETCH(bool, byKey);
        TRun run(*F, MasterBrand(FServer.BaseUrl()));
        run.Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(run.Form));
        run.News()->ShowNewsHint(QStringLiteral("first"));
        // A second hint takes the place of the first. The old balloon may leave through the event
        // loop, so the count is waited for before the balloon is fetched.
        run.News()->ShowNewsHint(NoticeHead + QStringLiteral("Title"));
        QTRY_COMPARE(run.Form->findChildren<THintBalloon*>().size(), 1);
        THintBalloon* balloon = run.Balloon();
        QVERIFY(balloon);
        QCOMPARE(balloon->Text(), NoticeHead + QStringLiteral("Title"));
        // Below and to the left of the button's centre.
        const QPoint centre = run.Form->findChild<QToolButton*>("btnNews")->mapToGlobal(
            run.Form->findChild<QToolButton*>("btnNews")->rect().center());
        // QRect::right() is left + width - 1, so a balloon at 100 with width 50 has its right edge
        // at 149. The four pixels each way take in that difference.
        QVERIFY(balloon->geometry().right() <= centre.x() + 4);
        QVERIFY(balloon->geometry().right() >= centre.x() - 4);
        QCOMPARE(balloon->geometry().top(), centre.y());
        // More than two text lines high, so the head and the title both have room on lines of
        // their own.
        QVERIFY(balloon->height() > 2 * balloon->fontMetrics().height());

        // The input goes to the directory view and not to the balloon, so the balloon has to
        // notice what happens elsewhere in the window. The mouse event is sent to the viewport,
        // where a scroll area receives its clicks.
        if (byKey)
            QTest::keyClick(DirectoryViewIn(run.Form), Qt::Key_Down);
        else
            QTest::mouseClick(DirectoryViewIn(run.Form)->viewport(), Qt::LeftButton);
        QTRY_VERIFY(run.Form->findChildren<THintBalloon*>().isEmpty());
    }

    // The balloon covers part of the news button: a click there closes the balloon and presses the button,
    // as a click beside it does.
    void theFirstClickOnTheNewsButtonAlsoPressesIt_data()
    {
        QTest::addColumn<bool>("onBalloon");
        QTest::newRow("where the balloon covers the button") << true;
        QTest::newRow("where it does not") << false;
    }
    void theFirstClickOnTheNewsButtonAlsoPressesIt()
    {
        QFETCH(bool, onBalloon);
        TRun run(*F, MasterBrand(FServer.BaseUrl()));
        run.Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(run.Form));
        run.News()->ShowNewsHint(NoticeHead + QStringLiteral("Title"));
        THintBalloon* balloon = run.Balloon();
        QVERIFY(balloon);
        QToolButton* button = run.Form->findChild<QToolButton*>("btnNews");
        const QPoint centre = button->mapToGlobal(button->rect().center());
        // A precondition for the first row: if the balloon did not cover the centre, that click
        // would not be one on the balloon.
        QVERIFY(balloon->geometry().contains(centre));
        int pressed = 0;
        connect(button, &QToolButton::clicked, this, [&] { ++pressed; });
        // The news window is not the subject here: the click's command finds no tier and says so.
        BrandSettings.BranderType = QStringLiteral("Free");

        // mouseClick takes positions local to the widget, hence the mapping. The other click is
        // near the top right corner, clear of a balloon that lies below and to the left of the
        // centre: on a button of 24 by 24 the centre is (11, 11) and the click lands at (21, 3).
        if (onBalloon)
            QTest::mouseClick(balloon, Qt::LeftButton, {}, balloon->mapFromGlobal(centre));
        else
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 3, 3));

        QTRY_VERIFY(run.Form->findChildren<THintBalloon*>().isEmpty());
        // Exactly one: the click that closes the balloon is handed on to the button once, neither
        // lost nor doubled. The message below shows that the button's command ran as well.
        QCOMPARE(pressed, 1);
        QCOMPARE(run.Messages->Texts(), QStringList{QStringLiteral("There's no news for this application!")});
    }

    // A news server that accepts and never answers holds neither the start-up check nor "Check News"
    // beyond the time-out, and the commands work again.
    void aServerThatNeverAnswersEndsEveryNewsRequest()
    {
        TTestHttpServer hanging;
        TTestHttpServer::TResponse silent;
        silent.Silent = true;
        hanging.Route("/getlastnews.php", silent);
        hanging.Route("/liveupdate/quillon/mainappupdate.inf", silent);
        WriteProgramSettings(F->Dir, hanging.Url(QStringLiteral("/liveupdate/quillon/")));
        TRun run(*F, MasterBrand(hanging.Url()));
        // Set on the window's own client before its first request, so that waiting for a silent
        // server takes a fraction of a second.
        run.Form->findChild<THttpClient*>("IdHTTP1")->SetIdleTimeoutMs(300);
        // A backstop that cuts a request still open after 20 seconds. With the form as context
        // object, the call is dropped if the window is gone by then.
        QTimer::singleShot(20000, run.Form,
                           [&run] { run.Form->findChild<THttpClient*>("IdHTTP1")->Disconnect(); });

        run.News()->Timer1Timer();
        QVERIFY(FinishNews(run.News()));
        // The last-news request and the update request: the second is made although the first
        // timed out. The start-up check says nothing about either, while the click further down
        // reports its failure.
        QCOMPARE(hanging.Requests.size(), 2);
        QVERIFY(!run.Balloon());
        QVERIFY(run.Messages->Shown.isEmpty());
        QVERIFY(run.Form->findChild<QToolButton*>("btnNews")->isEnabled());
        QVERIFY(run.Form->findChild<QToolButton*>("bsSkinSpeedButton1")->isEnabled());

        run.Form->findChild<QToolButton*>("btnNews")->click();
        QVERIFY(FinishNews(run.News()));
        QCOMPARE(hanging.Requests.size(), 3);
        QCOMPARE(
            run.Messages->Texts(),
            QStringList({QStringLiteral("There is a trouble accessing the news site. Contact your provider."),
                         QStringLiteral("There's no news for this application!")}));
        QVERIFY(run.Form->findChild<QToolButton*>("btnNews")->isEnabled());
        QVERIFY(run.Form->findChild<QToolButton*>("bsSkinSpeedButton1")->isEnabled());
    }

    // The click returns while its answer is on its way, so the window goes on with whatever comes (here its
    // close). Closing it while a news answer goes on for ever (a byte now and then, never idle) ends the
    // request at once and says nothing, and no later request is made: the program can end.
    void closingTheWindowEndsEveryRequestAndSaysNothing()
    {
        TTestHttpServer endless;
        TTestHttpServer::TResponse trickle;
        trickle.Endless = true;
        trickle.TrickleEveryMs = 50;
        endless.Route("/getnews.php", trickle);
        endless.Route("/getlastnews.php", trickle);
        endless.Route("/liveupdate/quillon/mainappupdate.inf", trickle);
        WriteProgramSettings(F->Dir, endless.Url(QStringLiteral("/liveupdate/quillon/")));
        TRun run(*F, MasterBrand(endless.Url()));
        run.Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(run.Form));
        // The client is fetched once and its Busy state is checked on both sides of the close.
        auto* client = run.Form->findChild<THttpClient*>("IdHTTP1");
        // Were the close not to end the request, this would, and its failure would be said.
        QTimer::singleShot(20000, client, &THttpClient::Disconnect);
        // Fires inside the wait in FinishNews, when the click has returned and its answer is still
        // coming in.
        QTimer::singleShot(300, run.Form, [&run] { run.Form->close(); });

        run.Form->findChild<QToolButton*>("btnNews")->click();
        QVERIFY(client->Busy());
        QVERIFY(run.News()->Busy());
        QVERIFY(run.Form->isVisible());
        QVERIFY(FinishNews(run.News()));
        QVERIFY(!run.Form->isVisible());
        QVERIFY(!client->Busy());
        QVERIFY2(run.Messages->Shown.isEmpty(), qPrintable(run.Messages->Texts().join(QLatin1Char('\n'))));
        QTRY_COMPARE(endless.OpenConnections(), 0);
        // One request, the click's own. Calling the timer's handler on the closed window must
        // leave this count as it is, for the news as well as for the update check.
        const qsizetype asked = endless.Requests.size();
        QCOMPARE(asked, 1);
        run.News()->Timer1Timer();
        QVERIFY(FinishNews(run.News()));
        QCOMPARE(endless.Requests.size(), asked);
        QVERIFY(run.Messages->Shown.isEmpty());
    }

private:
    TNewsServer FServer;
    // Held by pointer so that init can build a new fixture and cleanup can destroy it around each
    // test.
    std::unique_ptr<TMainWindowFixture> F;
};

// Supplies main() with an application object and runs the slots. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestNewsNotice)
#include "tst_newsnotice.moc"
