#include "support/BrowserTestSupport.h"
#include "support/TestHttpServer.h"

#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QWebEngineView>

namespace {

QByteArray TitledPage(const QByteArray& title)
{
    return "<!doctype html><html><head><title>" + title + "</title></head><body>" + title + "</body></html>";
}

TDDirectory Directory(const QString& title, const QString& category, const QString& url)
{
    TDDirectory d;
    d.Title = title;
    d.Category = category;
    d.URL = url;
    return d;
}

} // namespace

class TestBrowserPane : public QObject
{
    Q_OBJECT

    TTestHttpServer FServer;

    QString Title(const TBrowserTestWindow& window) const { return window.Browser()->Page()->title(); }
    QString Path(const TBrowserTestWindow& window) const { return window.Browser()->Page()->url().path(); }
    void SelectRow(const TBrowserTestWindow& window, int row) const
    {
        QTreeWidget* list = window->lvwItems;
        list->setCurrentItem(list->topLevelItem(row));
        QVERIFY(list->topLevelItem(row)->isSelected());
    }

private slots:
    void initTestCase()
    {
        for (const QByteArray name : {"one", "two", "three", "home", "slow"}) {
            TTestHttpServer::TResponse page;
            page.Body = TitledPage(name);
            page.DelayMs = name == "slow" ? 4000 : 0;
            FServer.Route("/" + name, page);
        }
        TTestHttpServer::TResponse opener;
        opener.Body =
            "<!doctype html><html><body style='margin:0'>"
            "<a id='link' href='/two' target='_blank' style='display:block;width:300px;height:80px'>"
            "Submit in a new window</a></body></html>";
        FServer.Route("/opener", opener);
    }

    void browserStartsEmpty()
    {
        TBrowserTestWindow window;
        QCOMPARE(window.Browser()->View(), nullptr);
        QCOMPARE(window.Browser()->Busy(), false);
    }

    void toolbarCommandsWithoutAPageDoNothing()
    {
        TBrowserTestWindow window;
        for (QToolButton* button : {window->btnBack, window->btnFoward, window->btnStop, window->btnRefresh})
            button->click();
        QCOMPARE(window.Browser()->View(), nullptr);
        QVERIFY(window.Messages->Shown.isEmpty());
    }

    void backAndFowardMoveOnlyWhereThereIsAPage()
    {
        TBrowserTestWindow window;
        QVERIFY(window.Load(FServer.Url("/one")));
        window->btnBack->click();
        window->btnFoward->click();
        QTest::qWait(200);
        QCOMPARE(Title(window), QStringLiteral("one"));

        QVERIFY(window.Load(FServer.Url("/two")));
        window->btnBack->click();
        QVERIFY(window.WaitForLoad());
        QCOMPARE(Title(window), QStringLiteral("one"));
        window->btnFoward->click();
        QVERIFY(window.WaitForLoad());
        QCOMPARE(Title(window), QStringLiteral("two"));
        window->btnFoward->click(); // the newest page
        QTest::qWait(200);
        QCOMPARE(Title(window), QStringLiteral("two"));
        QVERIFY(window.Messages->Shown.isEmpty());
    }

    void stopWhileIdleDoesNothing()
    {
        TBrowserTestWindow window;
        QVERIFY(window.Load(FServer.Url("/one")));
        QCOMPARE(window.Browser()->Busy(), false);
        window->btnStop->click();
        QTest::qWait(100);
        QCOMPARE(Title(window), QStringLiteral("one"));
        QVERIFY(window.Messages->Shown.isEmpty());
    }

    void stopEndsALoadInProgress()
    {
        TBrowserTestWindow window;
        QVERIFY(window.Load(FServer.Url("/one")));
        window.Browser()->Navigate(FServer.Url("/slow"));
        QTRY_VERIFY(window.Browser()->Busy());
        window->btnStop->click();
        QTRY_VERIFY(!window.Browser()->Busy());
        QCOMPARE(Title(window), QStringLiteral("one"));
    }

    void refreshReloadsTheCurrentPage()
    {
        TBrowserTestWindow window;
        QVERIFY(window.Load(FServer.Url("/one")));
        const qsizetype before = FServer.Requests.size();
        window->btnRefresh->click();
        QVERIFY(window.WaitForLoad());
        QCOMPARE(FServer.Requests.size(), before + 1);
        QCOMPARE(FServer.Requests.last().Path, QByteArray("/one"));
    }

    void homeStopsALoadAndOpensTheHomePage()
    {
        TBrowserTestWindow window(FServer.Url("/home"));
        window.Browser()->Navigate(FServer.Url("/slow"));
        QTRY_VERIFY(window.Browser()->Busy());
        window->btnHome->click();
        QTRY_COMPARE_WITH_TIMEOUT(Title(window), QStringLiteral("home"), 10000);
        QTest::qWait(4500); // the slow answer comes and must not replace the home page
        QCOMPARE(Title(window), QStringLiteral("home"));
        QCOMPARE(window.Browser()->Busy(), false);
    }

    void openingTheSelectedDirectory_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Go to Directory") << "button";
        QTest::newRow("double-click") << "double-click";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("Shift+Enter") << "shift-enter";
        QTest::newRow("Ctrl+keypad Enter") << "ctrl-keypad-enter";
    }
    void openingTheSelectedDirectory()
    {
        QFETCH(QString, how);
        TBrowserTestWindow window;
        window->AddDirectoryRow(Directory("Bravo", "Zeta", FServer.Url("/one")));
        window->AddDirectoryRow(Directory("Alpha", "Yankee", FServer.Url("/two")));
        window->AddDirectoryRow(Directory("Charlie", "Alpha", FServer.Url("/three")));
        window->lvwItemsColumnClick(1); // by category: Charlie, Alpha, Bravo
        SelectRow(window, 0);
        QCOMPARE(window->lvwItems->topLevelItem(0)->text(0), QStringLiteral("Charlie"));

        QTreeWidget* list = window->lvwItems;
        if (how == "button")
            window->btnGoDirectory->click();
        else if (how == "double-click")
            emit list->itemDoubleClicked(list->topLevelItem(0), 0);
        else if (how == "enter")
            QTest::keyClick(list, Qt::Key_Return);
        else if (how == "shift-enter")
            QTest::keyClick(list, Qt::Key_Return, Qt::ShiftModifier);
        else
            QTest::keyClick(list, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        QVERIFY(window.WaitForLoad());
        QCOMPARE(Path(window), QStringLiteral("/three"));
        QVERIFY(window.Messages->Shown.isEmpty());
    }

    void otherKeysAndNoSelectionOpenNothing()
    {
        TBrowserTestWindow window;
        window->AddDirectoryRow(Directory("Alpha", "A", FServer.Url("/one")));
        QTreeWidget* list = window->lvwItems;
        list->clearSelection();
        window->btnGoDirectory->click();
        QTest::keyClick(list, Qt::Key_Return);
        window->lvwItemsDblClick();
        QCOMPARE(window.Browser()->View(), nullptr);
        SelectRow(window, 0);
        QTest::keyClick(list, Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(window.Browser()->View(), nullptr);
    }

    void directoryOpenedDuringALoadReplacesIt()
    {
        TBrowserTestWindow window;
        window->AddDirectoryRow(Directory("Alpha", "A", FServer.Url("/three")));
        window.Browser()->Navigate(FServer.Url("/slow"));
        QTRY_VERIFY(window.Browser()->Busy());
        SelectRow(window, 0);
        window->btnGoDirectory->click();
        QTRY_COMPARE_WITH_TIMEOUT(Title(window), QStringLiteral("three"), 10000);
        QTest::qWait(4500);
        QCOMPARE(Title(window), QStringLiteral("three"));
        QCOMPARE(window.Browser()->Busy(), false);
    }

    void aLinkForANewWindowOpensInThePane()
    {
        TBrowserTestWindow window;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.Form.get()));
        QVERIFY(window.Load(FServer.Url("/opener")));
        QWidget* surface = window.Browser()->View()->focusProxy();
        QVERIFY(surface);
        // The page may not have been drawn yet when its load finishes: click until the link answers.
        QSignalSpy loaded(window.Browser(), &TEmbeddedWB::DocumentComplete);
        for (int attempt = 0; attempt < 20 && loaded.isEmpty(); ++attempt) {
            QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 20));
            loaded.wait(1000);
        }
        QVERIFY(!loaded.isEmpty());
        QCOMPARE(Path(window), QStringLiteral("/two"));
        QCOMPARE(Title(window), QStringLiteral("two"));
    }

    void progressReachesTheGauge()
    {
        TBrowserTestWindow window;
        QSignalSpy progress(window.Browser(), &TEmbeddedWB::ProgressChange);
        QVERIFY(window.Load(FServer.Url("/one")));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), (QVariantList{100, 100}));
        QCOMPARE(window->MainGauge->value(), 100);
        QCOMPARE(window->MainGauge->maximum(), 100);

        window->EmbeddedWB1ProgressChange(30, 60);
        QCOMPARE(window->MainGauge->value(), 30);
        QCOMPARE(window->MainGauge->maximum(), 60);
    }
};

QTEST_MAIN(TestBrowserPane)
#include "tst_browserpane.moc"
