/*
 * Tests the "Check News" command and the news window against a local or scripted server. Some
 * tests click through the main window and reach the news window in a WhenWindowShown callback.
 * Others build a TfrmNews themselves with the main window's HTTP client, the scripted message
 * dialog and a callback that stores the id of an item read. Bodies and lists arrive through the
 * event loop, so results are looked at after FinishNews or once Busy() is false. The server
 * address comes from the global BrandSettings, which a test may change after init.
 */
#include "app/FMain.h"
#include "base/UDataDir.h"
#include "base/UFiles.h"
#include "brand/UBrandSettings.h"
#include "browser/ui/THtmlView.h"
#include "news/UHttp.h"
#include "news/ui/FNews.h"
#include "news/ui/TNewsCommands.h"
#include "support/BrandFile.h"
#include "support/MainWindowFixture.h"
#include "support/ModalWindow.h"
#include "support/NewsCommandsSupport.h"
#include "support/NewsServer.h"
#include "support/TestHttpServer.h"
#include "support/TmpfsMount.h"

#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Comes as information, also after one of the warnings below: a failed request leaves an empty
// list, and that is reported as a second message.
const QString NoNews = QStringLiteral("There's no news for this application!");
const QString TroubleAccessing =
    QStringLiteral("There is a trouble accessing the news site. Contact your provider.");
const QString TroublePublisher =
    QStringLiteral("There is a trouble with the Publisher Id. Contact your provider.");
const QString TroubleNews = QStringLiteral("There is a trouble with this news. Contact your provider.");

// Keeps the order in which the messages were shown, so the result lines up with Texts() entry by
// entry.
QList<TMsgKind> KindsOf(const TScriptedMessageDialog& messages)
{
    QList<TMsgKind> kinds;
    for (const auto& shown : messages.Shown)
        kinds.append(shown.Kind);
    return kinds;
}

TTestHttpServer::TResponse Reply(const QByteArray& body, int delayMs = 0)
{
    TTestHttpServer::TResponse response;
    response.Body = body;
    response.DelayMs = delayMs;
    return response;
}

} // namespace

// "Check News" and the news window.
class TestNewsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QUILLON_REQUIRE_NEWS_SERVER(FServer); }
    void init()
    {
        F = std::make_unique<TMainWindowFixture>();
        // Saving an id needs an existing brand file, so one is written here. It has no LastNewsId
        // element yet.
        WriteBrandFile(F->Dir, {QStringLiteral("<%%BranderType%%>Master<%%/BranderType%%>")});
        FServer.WritePublisher(Publisher, Product);
        FServer.WriteNews("");
        FMain = F->Open();
        FMessages = F->Messages;
        // Set after Open, so that the test's server address is the one in force, and the messages
        // are cleared so that counts start from zero.
        BrandSettings = MasterBrand(FServer.BaseUrl());
        FMessages->Shown.clear();
    }
    void cleanup()
    {
        // A watch for a window that never came must not act on the next test's window.
        qDeleteAll(findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly));
        // FMain and FMessages come from the fixture and are not to be used after this until init
        // sets them again.
        F.reset();
        BrandSettings = {};
    }

    void theListOpensTheWindow()
    {
        // The second item has no date field. It must still be listed, with an empty cell for the
        // date.
        FServer.WriteNews("1^First^2026-01-01\n2^Only a title\n");
        // These starting values differ from the expected ones, so a callback that never ran shows
        // up as a failed comparison.
        int rows = -1;
        QStringList cells;
        bool nothingSelected = false;
        QString shownHtml = QStringLiteral("unset");
        QString caption;
        QSize clientSize;
        // What is to be checked is copied out here, because the window is closed at the end of the
        // callback and the comparisons come after the command is over.
        WhenWindowShown<TfrmNews>(this, [&](TfrmNews* news) {
            rows = news->lvwItems->topLevelItemCount();
            for (int i = 0; i < rows; ++i)
                for (int column = 0; column < 3; ++column)
                    cells << news->lvwItems->topLevelItem(i)->text(column);
            QVERIFY(news->lvwItems->isColumnHidden(NewsIdColumn));
            QCOMPARE(news->lvwItems->headerItem()->text(NewsTitleColumn), QStringLiteral("News Title"));
            QCOMPARE(news->lvwItems->headerItem()->text(NewsPublishedColumn), QStringLiteral("Published"));
            QCOMPARE(news->lvwItems->header()->sectionSize(NewsPublishedColumn), 160);
            QCOMPARE(news->btnExit->text(), QStringLiteral("Close"));
            nothingSelected = news->lvwItems->selectedItems().isEmpty();
            shownHtml = news->prfEditorNews->Html();
            caption = news->windowTitle();
            clientSize = news->size();
            news->btnExit->click();
        });
        News()->btnNewsClick();
        QVERIFY(FinishNews(News()));
        QCOMPARE(rows, 2);
        // Cells run title, date, id, row by row. Item 2 comes first although the server lists it
        // last, so the newest item is on top.
        QCOMPARE(cells, (QStringList{"Only a title", "", "2", "First", "2026-01-01", "1"}));
        QVERIFY(nothingSelected);
        // Opening the window selects nothing, so no body is on view until the user picks an item.
        QCOMPARE(shownHtml, QString());
        QCOMPARE(caption, QStringLiteral("News"));
        QCOMPARE(clientSize, QSize(682, 411));
        QCOMPARE(News()->NewsItems().size(), 2);
        QVERIFY(FMessages->Shown.isEmpty());
    }

    void noWindowWithoutNews_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QList<TMsgKind>>("kinds");
        // "ok" has no branch of its own in the test: it is the emptied news list with the settings
        // of init.
        QTest::newRow("OK alone") << "ok" << QStringList{NoNews} << QList<TMsgKind>{TMsgKind::Information};
        QTest::newRow("dead server") << "dead" << QStringList{TroubleAccessing, NoNews}
                                     << QList<TMsgKind>{TMsgKind::Warning, TMsgKind::Information};
        QTest::newRow("unknown publisher") << "user" << QStringList{TroublePublisher, NoNews}
                                           << QList<TMsgKind>{TMsgKind::Warning, TMsgKind::Information};
        QTest::newRow("Free") << "free" << QStringList{NoNews} << QList<TMsgKind>{TMsgKind::Information};
    }
    void noWindowWithoutNews()
    {
        QFETCH(QString, scenario);
        QFETCH(QStringList, messages);
        QFETCH(QList<TMsgKind>, kinds);
        // A list from an earlier Check News is never shown again.
        FServer.WriteNews("9^Stale^x\n");
        WhenWindowShown<TfrmNews>(this, [](TfrmNews* news) { news->btnExit->click(); });
        News()->btnNewsClick();
        QVERIFY(FinishNews(News()));
        // Proves that the first click left an item behind. Without this the empty list at the end
        // would say nothing about the old one being dropped.
        QCOMPARE(News()->NewsItems().size(), 1);
        FServer.WriteNews("");
        FMessages->Shown.clear();
        TTestHttpServer watcher;
        if (scenario == QLatin1String("dead"))
            BrandSettings.MasterNewsBaseURL = DeadServerUrl();
        if (scenario == QLatin1String("user"))
            BrandSettings.MasterPublID = QStringLiteral("NOBODY");
        // The watcher takes the news server's place, so its empty request list at the end shows
        // that this tier does not ask at all.
        if (scenario == QLatin1String("free")) {
            BrandSettings.BranderType = QStringLiteral("Free");
            BrandSettings.MasterNewsBaseURL = watcher.Url();
        }
        bool opened = false;
        // The watcher ends with this step: left running, it would write into a later step's stack.
        QObject step;
        WhenWindowShown<TfrmNews>(
            &step,
            [&](TfrmNews* news) {
                opened = true;
                news->btnExit->click();
            },
            3000);
        News()->btnNewsClick();
        QVERIFY(FinishNews(News()));
        QVERIFY(!opened);
        QCOMPARE(FMessages->Texts(), messages);
        QCOMPARE(KindsOf(*FMessages), kinds);
        QVERIFY(News()->NewsItems().isEmpty());
        QVERIFY(watcher.Requests.isEmpty());
    }

    // A click while a body is on its way leaves the selection, and so the item on view, where it was.
    void selectionHoldsDuringASlowBody()
    {
        TTestHttpServer peer;
        peer.Route("/getnewsdetails.php", [](const TTestHttpServer::TRequest& request) {
            // Looks for the form field and its whole value. The closing line break matters:
            // without it an id such as 10 would match as well.
            const bool first = request.Body.contains("name=\"newsid\"\r\n\r\n1\r\n");
            // The first body is held back for 1500 ms, so the attempts made after 300 ms fall well
            // inside the wait.
            return first ? Reply("<p>one</p>\xAFOK", 1500) : Reply("<p>two</p>\xAFOK");
        });
        BrandSettings.MasterNewsBaseURL = peer.Url();
        // Rows appear in the order of the list passed in, so row 0 is "One" here.
        TfrmNews news(QStringList{QStringLiteral("1^One^d1"), QStringLiteral("2^Two^d2")}, Http(), *FMessages,
                      NewsShown(), FMain);
        news.show();
        QTreeWidgetItem* one = news.lvwItems->topLevelItem(0);
        QTreeWidgetItem* two = news.lvwItems->topLevelItem(1);

        bool busyMeanwhile = false;
        // Tries three ways to move on while the body is under way: mouse, keyboard and a call from
        // code. The timer is set before the selection that starts the request.
        QTimer::singleShot(300, this, [&] {
            busyMeanwhile = news.Busy();
            QTest::mouseClick(news.lvwItems->viewport(), Qt::LeftButton, {},
                              news.lvwItems->visualItemRect(two).center());
            QTest::keyClick(news.lvwItems, Qt::Key_Down);
            news.lvwItems->setCurrentItem(two);
        });
        news.lvwItems->setCurrentItem(one);
        // The body is asked for and not waited for.
        QVERIFY(news.Busy());
        QTRY_VERIFY_WITH_TIMEOUT(!news.Busy(), 10000);

        // Confirms that the attempts really came during the request. If the body had already
        // arrived, the checks below would prove nothing.
        QVERIFY(busyMeanwhile);
        // Qt keeps the selection and the current item apart, so both are compared. The single
        // request shows that the refused moves did not ask for the second body.
        QCOMPARE(news.lvwItems->selectedItems(), QList<QTreeWidgetItem*>{one});
        QCOMPARE(news.lvwItems->currentItem(), one);
        QCOMPARE(news.prfEditorNews->Html(), QStringLiteral("<p>one</p>"));
        QCOMPARE(peer.Requests.size(), 1);
        QCOMPARE(News()->Fetcher().LoadLastNewsId(), QStringLiteral("1"));

        // Once idle, the list moves again.
        news.lvwItems->setCurrentItem(two);
        QTRY_VERIFY_WITH_TIMEOUT(!news.Busy(), 10000);
        QCOMPARE(news.lvwItems->selectedItems(), QList<QTreeWidgetItem*>{two});
        QCOMPARE(news.prfEditorNews->Html(), QStringLiteral("<p>two</p>"));
        QCOMPARE(News()->Fetcher().LoadLastNewsId(), QStringLiteral("2"));
        QVERIFY(FMessages->Shown.isEmpty());
    }

    void aFailedBodyKeepsThePreviousOne()
    {
        FServer.WriteNews("1^One^d1\n2^Two^d2\n");
        FServer.WriteBody(1, "<p>one $ sign</p>");
        // The list is handed over directly, so it can name an item 3 that the server does not
        // have. Item 2 is on the server but has no body.
        TfrmNews news(
            QStringList{QStringLiteral("1^One^d1"), QStringLiteral("2^Two^d2"), QStringLiteral("3^Gone^d3")},
            Http(), *FMessages, NewsShown(), FMain);
        news.show();
        news.lvwItems->setCurrentItem(news.lvwItems->topLevelItem(0));
        QTRY_VERIFY_WITH_TIMEOUT(!news.Busy(), 10000);
        QCOMPARE(news.prfEditorNews->Html(), QStringLiteral("<p>one $ sign</p>"));
        QCOMPARE(News()->Fetcher().LoadLastNewsId(), QStringLiteral("1"));

        // After each failure the text and the stored id must both still be those of item 1. An id
        // stored before its body had arrived would read 2 or 3 here.
        for (int row : {1, 2}) { // no body file, no such item
            news.lvwItems->setCurrentItem(news.lvwItems->topLevelItem(row));
            QTRY_VERIFY_WITH_TIMEOUT(!news.Busy(), 10000);
            QCOMPARE(news.prfEditorNews->Html(), QStringLiteral("<p>one $ sign</p>"));
            QCOMPARE(News()->Fetcher().LoadLastNewsId(), QStringLiteral("1"));
        }
        QCOMPARE(FMessages->Texts(), (QStringList{TroubleNews, TroubleNews}));
        QCOMPARE(KindsOf(*FMessages), (QList<TMsgKind>{TMsgKind::Warning, TMsgKind::Warning}));
    }

    // Remembering the item read fails on a read-only disk (a portable copy: it keeps its projects there):
    // the user is told, the item stays on view and the program goes on (the failure never leaves the
    // handler).
    void anUnwritableLastNewsIdIsSaid()
    {
        TTmpfsMount disk;
        if (!disk.Mounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here: ") + disk.Error()));
        // Copied while the disk can still be written, and put to use as program directory after it
        // is read-only. The window itself was opened on the fixture's directory.
        for (const char* name : {"quillon.ini", "dbsettings.dat"})
            QVERIFY(QFile::copy(F->Dir.File(QLatin1String(name)), disk.File(QLatin1String(name))));
        WriteFileAtomically(disk.File(QStringLiteral("Projects.dat")), "^Shop^^\r\n");
        QVERIFY(disk.MakeReadOnly());
        SetProgramDir(disk.Path());
        FServer.WriteNews("1^One^d1\n");
        FServer.WriteBody(1, "<p>one</p>");
        QString shown;
        int messagesMeanwhile = -1;
        WhenWindowShown<TfrmNews>(this, [&](TfrmNews* news) {
            news->lvwItems->setCurrentItem(news->lvwItems->topLevelItem(0));
            QVERIFY(WaitUntil([news] { return !news->Busy(); }, 10000));
            shown = news->prfEditorNews->Html();
            // Counted while the window is still open: 1 means that the failure was reported on
            // reading the item. The total is still 1 after closing, so it is not said twice.
            messagesMeanwhile = int(FMessages->Shown.size());
            news->btnExit->click();
        });
        News()->btnNewsClick();
        QVERIFY(FinishNews(News()));
        // Put back before the comparisons, since one that fails returns from the test at once.
        SetProgramDir(F->Dir.Path());

        QCOMPARE(shown, QStringLiteral("<p>one</p>"));
        QCOMPARE(messagesMeanwhile, 1);
        QCOMPARE(FMessages->Shown.size(), 1);
        // An error, unlike the warnings for server trouble, and its text must name the file that
        // could not be written.
        QCOMPARE(FMessages->Shown.first().Kind, TMsgKind::Error);
        QVERIFY2(FMessages->Shown.first().Text.contains(QLatin1String("dbsettings.dat")),
                 qPrintable(FMessages->Shown.first().Text));
    }

private:
    TNewsCommands* News() const { return F->Control<TNewsCommands>("NewsCommands"); }
    THttpClient& Http() const { return *F->Control<THttpClient>("IdHTTP1"); }
    // What the window's own news commands do with an item read: remember its id.
    TfrmNews::TNewsShown NewsShown() const
    {
        // Looks the commands up when an item is read, not when the callback is made, and saves
        // through the same Fetcher that the tests read the id back from.
        return [this](const QString& newsId) { News()->Fetcher().SaveLastNewsId(newsId); };
    }

    TNewsServer FServer;
    std::unique_ptr<TMainWindowFixture> F;
    TScriptedMessageDialog* FMessages = nullptr;
    TfrmMain* FMain = nullptr;
};

QTEST_MAIN(TestNewsWindow)
#include "tst_newswindow.moc"
