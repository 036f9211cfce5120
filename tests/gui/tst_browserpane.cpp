/*
 * Drives the browser pane inside a real test window and checks which page ends up shown, what the
 * toolbar, address bar and gauge display, and which messages appear. One local HTTP server, given
 * its routes before the first test, serves the plain pages, while the certificate tests start
 * HTTPS servers of their own. A test typically builds a window, loads a page, acts through a
 * control, waits for the load and then compares page title, address, scripted messages or the
 * server's request log. The request log is shared and keeps growing from test to test, so counts
 * are taken relative to an earlier reading.
 */
#include "base/UErrors.h"
#include "browser/UAddresses.h"
#include "browser/UFormFill.h"
#include "browser/ui/TBrowserPane.h"
#include "support/BrowserTestSupport.h"
#include "support/DirectoryPanelSupport.h"
#include "support/TestHttpServer.h"
#include "support/TestHttpsServer.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QWebEngineView>

namespace {

// Puts the same word in the title and the body, so a test can tell from the page title alone which
// page arrived. The text goes into the HTML unescaped, so it must hold no markup.
QByteArray TitledPage(const QByteArray& title)
{
    return "<!doctype html><html><head><title>" + title + "</title></head><body>" + title + "</body></html>";
}

TDDirectory Directory(const QString& title, const QString& category, const QString& url)
{
    TDDirectory d;
    d.Title = title;
    d.SetCategory(category);
    d.URL = url;
    return d;
}

// Its mere presence in the environment decides which half of pageConsoleStaysOffTheOutput runs;
// the value is not looked at.
constexpr char ConsoleChildVariable[] = "QUILLON_CONSOLE_CHILD";
// The child's output is searched for this exact text, so it must be a string that nothing else in
// a test run would print.
const QString FilledSecret = QStringLiteral("Quillon-Secret-7731");

} // namespace

// Each private slot is run by Qt Test as a separate test, and a slot with the suffix _data
// supplies the rows for the slot of the same name. Windows are local to a test, so history,
// messages and accepted certificates start afresh, while FServer lives as long as the test object.
class TestBrowserPane : public QObject
{
    Q_OBJECT

    TTestHttpServer FServer;

    // Goes through Page(), so the tests use it after a navigation has been started, not on an
    // empty pane.
    QString Title(const TBrowserTestWindow& window) const { return window.Browser()->Page()->title(); }
    // Leaves out host and port, so the comparison does not depend on the port the server got.
    QString Path(const TBrowserTestWindow& window) const { return window.Browser()->Page()->url().path(); }
    // The row is the one shown in the view, after any sorting. A QVERIFY that fails here marks the
    // test as failed but returns from this helper alone, so the calling test still runs on.
    void SelectRow(const TBrowserTestWindow& window, int row) const
    {
        QTreeView* list = DirectoryViewIn(window.Window.get());
        SelectListRow(list, row);
        QVERIFY(list->selectionModel()->isRowSelected(row, {}));
    }

private slots:
    // Qt Test calls this once before the first test, so every route exists by the time a page is
    // asked for. It also runs in the child process of the console test, which therefore has a
    // server of its own.
    void initTestCase()
    {
        for (const QByteArray name : {"one", "two", "three", "home", "slow"}) {
            TTestHttpServer::TResponse page;
            page.Body = TitledPage(name);
            // The slow page is held back for 4 seconds. Tests that replace it by another page wait
            // 4500 ms afterwards, which must stay longer than this delay or a late answer would go
            // unnoticed.
            page.DelayMs = name == "slow" ? 4000 : 0;
            FServer.Route("/" + name, page);
        }
        TTestHttpServer::TResponse opener;
        // With no body margin and a block of 300 by 80 pixels, the link covers the top left
        // corner, so a click at (20, 20) hits it whatever the font.
        opener.Body =
            "<!doctype html><html><body style='margin:0'>"
            "<a id='link' href='/two' target='_blank' style='display:block;width:300px;height:80px'>"
            "Submit in a new window</a></body></html>";
        FServer.Route("/opener", opener);
        TTestHttpServer::TResponse form;
        // The field name is what SetPageField looks for, and the title shows later that the page
        // was not replaced.
        form.Body = "<!doctype html><html><head><title>form</title></head><body>"
                    "<form><input type='password' name='password'></form></body></html>";
        FServer.Route("/form", form);
        // Logs the filled password at every console level, and puts it into a number field, which the
        // engine warns about quoting the value; then says so in its title.
        TTestHttpServer::TResponse console;
        // The field is filled after the page has loaded, so the script polls every 50 ms until it
        // finds a value. It then stops the timer, so each level is written once, and sets the
        // title last: a title of "logged" means that all five console calls have been made.
        console.Body =
            "<!doctype html><html><head><title>console</title></head><body>"
            "<form><input type='number' name='password'><input type='password' name='password'></form>"
            "<script>const timer = setInterval(() => {"
            "  const v = document.querySelector('input[type=password]').value;"
            "  if (!v) return;"
            "  console.log('log ' + v); console.info('info ' + v); console.debug('debug ' + v);"
            "  console.warn('warn ' + v); console.error('error ' + v);"
            "  clearInterval(timer); document.title = 'logged';"
            "}, 50);</script></body></html>";
        FServer.Route("/console", console);
    }

    // The web view is made on demand, so a new window has none. Other tests use a null View() as
    // proof that nothing was opened.
    void browserStartsEmpty()
    {
        TBrowserTestWindow window;
        QCOMPARE(window.Browser()->View(), nullptr);
        QCOMPARE(window.Browser()->Busy(), false);
    }

    // Back and forward are disabled in a new window, and click() on a disabled button has no
    // effect. No click here may create the view or raise a message.
    void toolbarCommandsWithoutAPageDoNothing()
    {
        TBrowserTestWindow window;
        for (QToolButton* button :
             {window.Control<QToolButton>("btnBack"), window.Control<QToolButton>("btnFoward"),
              window.Control<QToolButton>("btnStop"), window.Control<QToolButton>("btnRefresh")})
            button->click();
        QCOMPARE(window.Browser()->View(), nullptr);
        QVERIFY(window.Messages->Shown.isEmpty());
    }

    void backAndFowardMoveOnlyWhereThereIsAPage()
    {
        TBrowserTestWindow window;
        QVERIFY(window.Load(FServer.Url("/one")));
        window.Control<QToolButton>("btnBack")->click();
        window.Control<QToolButton>("btnFoward")->click();
        // Something that must not happen gives no signal to wait for, so the test allows a wrong
        // navigation 200 ms to show itself.
        QTest::qWait(200);
        QCOMPARE(Title(window), QStringLiteral("one"));

        // The second page gives the history two entries: back leads to "one", forward to "two",
        // and a further forward has nowhere to go.
        QVERIFY(window.Load(FServer.Url("/two")));
        window.Control<QToolButton>("btnBack")->click();
        QVERIFY(window.WaitForLoad());
        QCOMPARE(Title(window), QStringLiteral("one"));
        window.Control<QToolButton>("btnFoward")->click();
        QVERIFY(window.WaitForLoad());
        QCOMPARE(Title(window), QStringLiteral("two"));
        window.Control<QToolButton>("btnFoward")->click(); // the newest page
        QTest::qWait(200);
        QCOMPARE(Title(window), QStringLiteral("two"));
        QVERIFY(window.Messages->Shown.isEmpty());
    }

    void stopWhileIdleDoesNothing()
    {
        TBrowserTestWindow window;
        QVERIFY(window.Load(FServer.Url("/one")));
        QCOMPARE(window.Browser()->Busy(), false);
        window.Control<QToolButton>("btnStop")->click();
        QTest::qWait(100);
        QCOMPARE(Title(window), QStringLiteral("one"));
        QVERIFY(window.Messages->Shown.isEmpty());
    }

    void stopEndsALoadInProgress()
    {
        TBrowserTestWindow window;
        QVERIFY(window.Load(FServer.Url("/one")));
        window.Browser()->Navigate(FServer.Url("/slow"));
        // The load has to be under way before Stop is clicked; otherwise the click would meet an
        // idle browser and the test would prove nothing.
        QTRY_VERIFY(window.Browser()->Busy());
        window.Control<QToolButton>("btnStop")->click();
        QTRY_VERIFY(!window.Browser()->Busy());
        // The server had not answered yet, so the stopped load leaves the earlier page in place.
        QCOMPARE(Title(window), QStringLiteral("one"));
    }

    void refreshReloadsTheCurrentPage()
    {
        TBrowserTestWindow window;
        QVERIFY(window.Load(FServer.Url("/one")));
        // Earlier tests have left requests in the log, so the count is compared with this reading
        // and not with a fixed number.
        const qsizetype before = FServer.Requests.size();
        window.Control<QToolButton>("btnRefresh")->click();
        QVERIFY(window.WaitForLoad());
        // A page taken from the cache would leave the count unchanged; one more request shows that
        // the reload went to the server.
        QCOMPARE(FServer.Requests.size(), before + 1);
        QCOMPARE(FServer.Requests.last().Path, QByteArray("/one"));
    }

    void homeStopsALoadAndOpensTheHomePage()
    {
        // The string argument is the address the Home button opens.
        TBrowserTestWindow window(FServer.Url("/home"));
        window.Browser()->Navigate(FServer.Url("/slow"));
        QTRY_VERIFY(window.Browser()->Busy());
        window.Control<QToolButton>("btnHome")->click();
        QTRY_COMPARE_WITH_TIMEOUT(Title(window), QStringLiteral("home"), 10000);
        QTest::qWait(4500); // the slow answer comes and must not replace the home page
        QCOMPARE(Title(window), QStringLiteral("home"));
        QCOMPARE(window.Browser()->Busy(), false);
    }

    // Each row names one way of opening the selected directory, and all of them must lead to the
    // same page. Return on the main keyboard and Enter on the keypad are different key codes in
    // Qt, so both are covered.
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
        TBrowserTestWindow window(QList<TDDirectory>{Directory("Bravo", "Zeta", FServer.Url("/one")),
                                                     Directory("Alpha", "Yankee", FServer.Url("/two")),
                                                     Directory("Charlie", "Alpha", FServer.Url("/three"))});
        // Sorting makes the shown order differ from the stored one: Charlie is stored third but
        // shown in row 0. Opening row 0 must therefore give /three; using the row number as an
        // index into the stored list would give /one.
        DirectoryPanelIn(window.Window.get())->lvwItemsColumnClick(1); // by category: Charlie, Alpha, Bravo
        SelectRow(window, 0);
        QTreeView* list = DirectoryViewIn(window.Window.get());
        // Confirms the sorting first, so that a wrong page further down points to the opening and
        // not to the order.
        QCOMPARE(ShownColumn(list, 0).first(), QStringLiteral("Charlie"));

        // The double-click is sent as the view's own signal, which needs no mouse position and no
        // painted row. The final branch takes the "ctrl-keypad-enter" row, so a new row needs a
        // branch ahead of it.
        if (how == "button")
            window.Control<QPushButton>(QStringLiteral("btnGoDirectory"))->click();
        else if (how == "double-click")
            emit list->doubleClicked(list->model()->index(0, 0));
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
        TBrowserTestWindow window(QList<TDDirectory>{Directory("Alpha", "A", FServer.Url("/one"))});
        QTreeView* list = DirectoryViewIn(window.Window.get());
        // Makes sure that no row is selected, whatever the window selected when it filled the
        // list.
        list->clearSelection();
        window.Control<QPushButton>(QStringLiteral("btnGoDirectory"))->click();
        QTest::keyClick(list, Qt::Key_Return);
        // Calls the handler directly, because without a selected row there is nothing to
        // double-click.
        DirectoryPanelIn(window.Window.get())->lvwItemsDblClick();
        QCOMPARE(window.Browser()->View(), nullptr);
        // Now a row is selected, so it is the key that decides: Space and Down must not open it.
        SelectRow(window, 0);
        QTest::keyClick(list, Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(window.Browser()->View(), nullptr);
    }

    void directoryOpenedDuringALoadReplacesIt()
    {
        TBrowserTestWindow window(QList<TDDirectory>{Directory("Alpha", "A", FServer.Url("/three"))});
        window.Browser()->Navigate(FServer.Url("/slow"));
        // Waiting for the busy state makes sure that the directory is opened during the slow load
        // and not ahead of it.
        QTRY_VERIFY(window.Browser()->Busy());
        SelectRow(window, 0);
        window.Control<QPushButton>(QStringLiteral("btnGoDirectory"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(Title(window), QStringLiteral("three"), 10000);
        // Outlasts the slow page's delay, so its answer would have come by now if the load were
        // still alive.
        QTest::qWait(4500);
        QCOMPARE(Title(window), QStringLiteral("three"));
        QCOMPARE(window.Browser()->Busy(), false);
    }

    void aLinkForANewWindowOpensInThePane()
    {
        TBrowserTestWindow window;
        // Mouse clicks need a page that is really laid out and drawn, so this test shows its
        // window.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.Window.get()));
        QVERIFY(window.Load(FServer.Url("/opener")));
        // QWebEngineView takes no page input itself; the widget that does is its focus proxy, so
        // the clicks have to go there.
        QWidget* surface = window.Browser()->View()->focusProxy();
        QVERIFY(surface);
        // The page may not have been drawn yet when its load finishes: click until the link answers.
        QSignalSpy loaded(window.Browser(), &TEmbeddedWB::DocumentComplete);
        // Up to 20 clicks with a wait of at most one second after each. The spy was made after the
        // opener page had loaded, so the first signal it holds comes from the link, and the loop
        // ends there.
        for (int attempt = 0; attempt < 20 && loaded.isEmpty(); ++attempt) {
            QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 20));
            loaded.wait(1000);
        }
        QVERIFY(!loaded.isEmpty());
        QCOMPARE(Path(window), QStringLiteral("/two"));
        QCOMPARE(Title(window), QStringLiteral("two"));
    }

    // Directory lists come from resellers and shared lists: a row may hold anything.
    void refusedDirectoryAddressesOpenNothing_data()
    {
        // Rows that could reach the test server ask for a path starting with /steal, so the
        // request log shows whether one of them got through.
        QTest::addColumn<QString>("address");
        QTest::newRow("javascript") << QStringLiteral("javascript:fetch('/steal?p=' + "
                                                      "document.forms[0].password.value)");
        // The leading space and the capitals check that the scheme is recognised in spite of both.
        QTest::newRow("javascript, mixed case") << QStringLiteral(" JavaScript:fetch('/steal')");
        QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("local path") << QStringLiteral("/etc/hostname");
        // A page from a data address has no server to resolve a relative path against, so the
        // script needs the full address with the port.
        QTest::newRow("data") << QStringLiteral(
                                     "data:text/html,<script>fetch('http://127.0.0.1:%1/steal')</script>")
                                     .arg(FServer.Port());
        // The inner address is ordinary http, so the refusal has to come from the outer scheme.
        QTest::newRow("view-source") << QStringLiteral("view-source:") + FServer.Url("/steal");
        // An empty address is refused with a warning like the others, not passed over in silence.
        QTest::newRow("empty") << QString();
    }
    void refusedDirectoryAddressesOpenNothing()
    {
        QFETCH(QString, address);
        TBrowserTestWindow window(QList<TDDirectory>{Directory("Evil", "A", address)});
        QVERIFY(window.Load(FServer.Url("/form")));
        // The field is filled so that the javascript row would have a real value to send if it ran
        // in this page.
        QVERIFY(SetPageField(*window.Browser(), QStringLiteral("password"), FilledSecret));
        SelectRow(window, 0);
        // Made after the form has loaded, so one signal in it means that the refused address
        // started a load.
        QSignalSpy loads(window.Browser(), &TEmbeddedWB::DocumentComplete);

        window.Control<QPushButton>(QStringLiteral("btnGoDirectory"))->click();
        QTest::qWait(1000);
        QVERIFY(loads.isEmpty());
        QCOMPARE(window.Browser()->Page()->url(), QUrl(FServer.Url("/form")));
        QCOMPARE(Title(window), QStringLiteral("form"));
        // The whole log is searched, including requests from earlier tests; this works because no
        // other test asks for such a path.
        for (const TTestHttpServer::TRequest& request : FServer.Requests)
            QVERIFY2(!request.Path.startsWith("/steal"), request.Path.constData());
        // Comparing the whole list also proves that there was exactly one message, naming the
        // directory and its address.
        QCOMPARE(window.Messages->Texts(),
                 QStringList{RefusedPaneAddressText(QStringLiteral("The directory \"Evil\""), address)});
        QCOMPARE(window.Messages->Shown.first().Kind, TMsgKind::Warning);
    }

    void refusedHomeAddressOpensNothing()
    {
        TBrowserTestWindow window(QStringLiteral("javascript:alert(1)"));
        window.Control<QToolButton>("btnHome")->click();
        QCOMPARE(window.Messages->Texts(),
                 QStringList{RefusedPaneAddressText(QStringLiteral("The Home setting (BrowserHomeURL)"),
                                                    QStringLiteral("javascript:alert(1)"))});
        QCOMPARE(window.Browser()->View(), nullptr);
        // The button turns the refusal into a message, while a direct call to Navigate throws.
        // Neither way creates the view.
        QVERIFY_THROWS_EXCEPTION(EQuillonError,
                                 window.Browser()->Navigate(QStringLiteral("file:///etc/hostname")));
        QCOMPARE(window.Browser()->View(), nullptr);
    }

    void addressesWithoutSchemeAreHttp()
    {
        const QString bare = QStringLiteral("127.0.0.1:%1").arg(FServer.Port());
        TBrowserTestWindow window(QList<TDDirectory>{Directory("Bare", "A", bare + QStringLiteral("/one"))},
                                  bare + QStringLiteral("/home"));
        window.Control<QToolButton>("btnHome")->click();
        QVERIFY(window.WaitForLoad());
        QCOMPARE(window.Browser()->Page()->url(), QUrl(FServer.Url("/home")));
        SelectRow(window, 0);
        window.Control<QPushButton>(QStringLiteral("btnGoDirectory"))->click();
        QVERIFY(window.WaitForLoad());
        QCOMPARE(window.Browser()->Page()->url(), QUrl(FServer.Url("/one")));
        QVERIFY(window.Messages->Shown.isEmpty());
    }

    // A desktop session keeps the program's output in its log: what a page writes to its console must
    // not reach it. The page runs in a child process whose whole output is read, with every level of
    // the engine's console category switched on.
    void pageConsoleStaysOffTheOutput()
    {
        // The test method plays both parts. In the child the variable is set, so it loads and
        // fills the page and returns before the code that starts a process; without that return
        // each child would start another.
        if (qEnvironmentVariableIsSet(ConsoleChildVariable)) {
            TBrowserTestWindow window;
            QVERIFY(window.Load(FServer.Url("/console")));
            QVERIFY(SetPageField(*window.Browser(), QStringLiteral("password"), FilledSecret));
            QTRY_COMPARE(Title(window), QStringLiteral("logged"));
            QTest::qWait(1000); // messages on their way are let through
            return;
        }
        // Starts from the current environment, so the child keeps the display and library settings
        // it needs to open a window.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(ConsoleChildVariable), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("js.debug=true\njs.info=true"));
        QProcess child;
        child.setProcessEnvironment(environment);
        // Naming the test on the command line makes Qt Test run this one alone in the child.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("pageConsoleStaysOffTheOutput")});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray out = child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        // Output without the secret proves nothing if the child crashed or skipped the test, so
        // its exit code and its PASS line are checked first.
        QVERIFY2(child.exitCode() == 0 &&
                     out.contains("PASS   : TestBrowserPane::pageConsoleStaysOffTheOutput()"),
                 out + err);
        // The two channels are checked separately, since a message could turn up on either.
        QVERIFY2(!out.contains(FilledSecret.toUtf8()), out.constData());
        QVERIFY2(!err.contains(FilledSecret.toUtf8()), err.constData());
    }

    void invalidCertificateRefusedLoadsNothing()
    {
        const TSelfSignedCertificate certificate = TSelfSignedCertificate::Make();
        // Without a certificate the test is skipped and not failed, as that says nothing about the
        // browser.
        if (certificate.IsNull())
            QSKIP("openssl could not make a certificate");
        TTestHttpsServer server(certificate, TitledPage("secure"));
        TBrowserTestWindow window(
            QList<TDDirectory>{Directory("Secure", "A", server.Url(QStringLiteral("127.0.0.1"), "/first"))});
        // The scripted dialog gives this answer to the certificate question, so no one has to
        // click.
        window.Messages->Answers = {mrCancel};
        SelectRow(window, 0);
        QSignalSpy loads(window.Browser(), &TEmbeddedWB::DocumentComplete);
        window.Control<QPushButton>(QStringLiteral("btnGoDirectory"))->click();
        // A refused certificate still ends the load with DocumentComplete, which is what the wait
        // relies on.
        QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), 15000);

        QCOMPARE(window.Messages->Shown.size(), 1);
        const TScriptedMessageDialog::TShown asked = window.Messages->Shown.first();
        QVERIFY2(asked.Text.startsWith(QStringLiteral("The certificate of 127.0.0.1 is not valid (")) &&
                     asked.Text.endsWith(QStringLiteral("). Open the page anyway?")),
                 qPrintable(asked.Text));
        // The reason in the brackets must not be empty and must not end in a full stop, since it
        // stands in the middle of the question.
        QVERIFY2(!asked.Text.contains(QStringLiteral(".)")) && !asked.Text.contains(QStringLiteral("()")),
                 qPrintable(asked.Text));
        QCOMPARE(asked.Buttons, TMsgButtons::OkCancel);
        // The signal's first argument tells whether the load succeeded.
        QCOMPARE(loads.first().first().toBool(), false);
        // The server saw no path, so the refusal took effect before the page was requested.
        QVERIFY(server.Paths.isEmpty());
        QVERIFY(Title(window) != QStringLiteral("secure"));
    }

    void invalidCertificateAcceptedHoldsForThatCertificateAtThatPlace()
    {
        const TSelfSignedCertificate first = TSelfSignedCertificate::Make();
        const TSelfSignedCertificate second = TSelfSignedCertificate::Make();
        if (first.IsNull() || second.IsNull())
            QSKIP("openssl could not make a certificate");
        TTestHttpsServer server(first, TitledPage("secure"));
        // Another port of the same host, with a certificate of its own: asked again.
        TTestHttpsServer other(second, TitledPage("other"));
        TBrowserTestWindow window;
        // Three loads but two answers: /first asks, /second on the same port does not, and /third
        // on the other port asks again. The number of messages therefore goes 1, 1, 2.
        window.Messages->Answers = {mrOk, mrOk};
        auto* notSecure = window.Control<QLabel>("lblNotSecure");

        QVERIFY(window.Load(server.Url(QStringLiteral("127.0.0.1"), "/first")));
        QCOMPARE(Title(window), QStringLiteral("secure"));
        QCOMPARE(window.Messages->Shown.size(), 1);
        // isHidden() reads the label's own state, so it also works in a window that is not shown,
        // where isVisible() would be false. The retry allows for the label changing shortly after
        // the load.
        QTRY_VERIFY(!notSecure->isHidden());
        QVERIFY(window.Load(server.Url(QStringLiteral("127.0.0.1"), "/second")));
        QCOMPARE(window.Messages->Shown.size(), 1);
        QVERIFY(window.Load(other.Url(QStringLiteral("127.0.0.1"), "/third")));
        QCOMPARE(Title(window), QStringLiteral("other"));
        QCOMPARE(window.Messages->Shown.size(), 2);
        QVERIFY(
            window.Messages->Shown.last().Text.startsWith(QStringLiteral("The certificate of 127.0.0.1")));
        // Both lists are compared in full, so a repeated request after the question would be
        // noticed as well.
        QCOMPARE(server.Paths, (QList<QByteArray>{"/first", "/second"}));
        QCOMPARE(other.Paths, QList<QByteArray>{"/third"});
        QTRY_VERIFY(!notSecure->isHidden());
    }

    void addressBarShowsTheAddressAndMarksPlainHttp()
    {
        const TSelfSignedCertificate certificate = TSelfSignedCertificate::Make();
        if (certificate.IsNull())
            QSKIP("openssl could not make a certificate");
        TTestHttpsServer secure(certificate, TitledPage("secure"));
        TBrowserTestWindow window;
        window.Messages->Answers = {mrOk};
        auto* address = window.Control<QLineEdit>("edtAddress");
        auto* notSecure = window.Control<QLabel>("lblNotSecure");
        QVERIFY(address && notSecure);
        QCOMPARE(address->accessibleName(), QStringLiteral("Address"));
        QCOMPARE(notSecure->accessibleName(), QStringLiteral("Not secure"));
        // With no page there is no address, and the mark stays hidden because there is nothing to
        // warn about.
        QVERIFY(address->text().isEmpty());
        QVERIFY(notSecure->isHidden());

        QVERIFY(window.Load(FServer.Url("/one")));
        // The bar shows the full address, scheme and port included.
        QCOMPARE(address->text(), FServer.Url("/one"));
        QVERIFY(!notSecure->isHidden());

        const QString secureAddress = secure.Url(QStringLiteral("127.0.0.1"), "/first");
        QVERIFY(window.Load(secureAddress));
        QCOMPARE(Title(window), QStringLiteral("secure"));
        QCOMPARE(address->text(), secureAddress);
        // Its certificate was accepted although it is not valid: the page is not secure either.
        QVERIFY(!notSecure->isHidden());
    }

    void enterInTheAddressBar_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened"); // empty: refused
        QTest::newRow("http address") << FServer.Url("/two") << FServer.Url("/two");
        QTest::newRow("without a scheme")
            << FServer.Url("/three").mid(int(qstrlen("http://"))) << FServer.Url("/three");
        QTest::newRow("javascript") << "javascript:document.title='x'"
                                    << "";
        QTest::newRow("local file") << "file:///etc/hostname"
                                    << "";
    }
    void enterInTheAddressBar()
    {
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        TBrowserTestWindow window;
        QVERIFY(window.Load(FServer.Url("/one")));
        auto* address = window.Control<QLineEdit>("edtAddress");
        address->setFocus();
        // The bar already holds the address of the loaded page; selecting it makes the typed text
        // replace it and not add to it.
        address->selectAll();
        QTest::keyClicks(address, typed);
        QSignalSpy loads(window.Browser(), &TEmbeddedWB::DocumentComplete);
        QTest::keyClick(address, Qt::Key_Return);
        // A refused address must be quoted in one message and leave the page as it was. The short
        // wait gives an unwanted load time to finish and be seen.
        if (opened.isEmpty()) {
            QCOMPARE(window.Messages->Shown.size(), 1);
            QVERIFY2(window.Messages->Shown.first().Text.contains('"' + typed + '"'),
                     qPrintable(window.Messages->Shown.first().Text));
            QTest::qWait(300);
            QVERIFY(loads.isEmpty());
            QCOMPARE(Title(window), QStringLiteral("one"));
            return;
        }
        QVERIFY(loads.wait(15000));
        QCOMPARE(window.Browser()->Page()->url(), QUrl(opened));
        QCOMPARE(address->text(), opened);
        QVERIFY(window.Messages->Shown.isEmpty());
    }

    void backAndForwardFollowTheHistory()
    {
        TBrowserTestWindow window;
        auto* back = window.Control<QToolButton>("btnBack");
        auto* forward = window.Control<QToolButton>("btnFoward");
        // Reads both buttons at once as (back, forward), so that a failure shows the pair as a
        // whole.
        const auto state = [&] { return QPair<bool, bool>(back->isEnabled(), forward->isEnabled()); };
        QCOMPARE(state(), qMakePair(false, false));
        QVERIFY(window.Load(FServer.Url("/one")));
        // One page is no history yet: there is nothing before it and nothing after it.
        QCOMPARE(state(), qMakePair(false, false));
        QVERIFY(window.Load(FServer.Url("/two")));
        // Going back from "two" turns (true, false) into (false, true), and going forward turns it
        // round again. The retries allow the buttons to follow a little after the load.
        QTRY_COMPARE(state(), qMakePair(true, false));
        back->click();
        QVERIFY(window.WaitForLoad());
        QTRY_COMPARE(state(), qMakePair(false, true));
        forward->click();
        QVERIFY(window.WaitForLoad());
        QTRY_COMPARE(state(), qMakePair(true, false));
    }

    void shortcuts_data()
    {
        // Key and modifiers travel as plain integers and are turned back into Qt's types when the
        // key is sent.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("command");
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier) << "back";
        QTest::newRow("Alt+Right") << int(Qt::Key_Right) << int(Qt::AltModifier) << "forward";
        QTest::newRow("F5") << int(Qt::Key_F5) << int(Qt::NoModifier) << "refresh";
        QTest::newRow("Ctrl+L") << int(Qt::Key_L) << int(Qt::ControlModifier) << "address";
        QTest::newRow("Ctrl+Shift+F")
            << int(Qt::Key_F) << int(Qt::ControlModifier | Qt::ShiftModifier) << "fill";
    }
    void shortcuts()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, command);
        TBrowserTestWindow window;
        TDProject project;
        project.ProjName = QStringLiteral("Shop");
        window.WriteProjects(QList<TDProject>{project});
        window.Open();
        QVERIFY(window.Show());
        // Shortcuts and focusWidget() depend on an active window, which a window system does not
        // promise for a window just shown.
        QApplication::setActiveWindow(window.Window.get());
        QVERIFY(window.Load(FServer.Url("/one")));
        QVERIFY(window.Load(FServer.Url("/two")));
        // Forward needs a page to go forward to, so this row first goes back to "one". It then
        // waits for the button to be enabled, as the shortcut could come too early otherwise.
        if (command == QLatin1String("forward")) {
            window.Control<QToolButton>("btnBack")->click();
            QVERIFY(window.WaitForLoad());
            QTRY_VERIFY(window.Control<QToolButton>("btnFoward")->isEnabled());
        }
        // The keys go to the window, wherever the focus is.
        window.Control<QWidget>("lvwItems")->setFocus();
        // Taken right before the key is sent, so the requests of the two loads above are not
        // counted.
        const int requests = FServer.Requests.size();
        QTest::keyClick(window.Window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Each command is recognised by an effect of its own. For the fill command that is the
        // report of 0 filled fields, since page "two" has no form; it may take the full
        // FieldsWaitMs to appear, so the timeout adds 5 seconds to that.
        if (command == QLatin1String("back"))
            QTRY_COMPARE(Title(window), QStringLiteral("one"));
        else if (command == QLatin1String("forward"))
            QTRY_COMPARE(Title(window), QStringLiteral("two"));
        else if (command == QLatin1String("refresh"))
            QTRY_COMPARE(FServer.Requests.size(), requests + 1);
        else if (command == QLatin1String("address"))
            QTRY_COMPARE(QApplication::focusWidget(), window.Control<QWidget>("edtAddress"));
        else
            QTRY_COMPARE_WITH_TIMEOUT(window.Control<QLabel>("MainStatusPanel")->text(), FillReport(0),
                                      TBrowserPane::FieldsWaitMs + 5000);
        QVERIFY(window.Messages->Shown.isEmpty());
    }

    void progressReachesTheGauge()
    {
        TBrowserTestWindow window;
        // The spy has to be in place before the load, because progress is reported while it runs.
        QSignalSpy progress(window.Browser(), &TEmbeddedWB::ProgressChange);
        QVERIFY(window.Load(FServer.Url("/one")));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), (QVariantList{100, 100}));
        QCOMPARE(window.Control<QProgressBar>("MainGauge")->value(), 100);
        QCOMPARE(window.Control<QProgressBar>("MainGauge")->maximum(), 100);

        // The engine's last report is 100 of 100, which would not show whether the maximum is
        // passed on. With 30 of 60 the gauge must hold both numbers as given, not a percentage of
        // 50.
        window.Control<TBrowserPane>("panBrowser")->EmbeddedWB1ProgressChange(30, 60);
        QCOMPARE(window.Control<QProgressBar>("MainGauge")->value(), 30);
        QCOMPARE(window.Control<QProgressBar>("MainGauge")->maximum(), 60);
    }
};

// Supplies main() with the application object that widgets need. The class with Q_OBJECT stands in
// a .cpp file, so the generated .moc file has to be included after it.
QTEST_MAIN(TestBrowserPane)
#include "tst_browserpane.moc"
