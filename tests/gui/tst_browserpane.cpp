#include "browser/UAddresses.h"
#include "store/UErrors.h"
#include "support/BrowserTestSupport.h"
#include "support/DirectoryPanelSupport.h"
#include "support/TestHttpServer.h"
#include "support/TestHttpsServer.h"

#include <QProcess>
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

constexpr char ConsoleChildVariable[] = "QUILLON_CONSOLE_CHILD";
const QString FilledSecret = QStringLiteral("Quillon-Secret-7731");

} // namespace

class TestBrowserPane : public QObject
{
    Q_OBJECT

    TTestHttpServer FServer;

    QString Title(const TBrowserTestWindow& window) const { return window.Browser()->Page()->title(); }
    QString Path(const TBrowserTestWindow& window) const { return window.Browser()->Page()->url().path(); }
    void SelectRow(const TBrowserTestWindow& window, int row) const
    {
        QTreeView* list = DirectoryViewIn(window.Window.get());
        SelectListRow(list, row);
        QVERIFY(list->selectionModel()->isRowSelected(row, {}));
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
        TTestHttpServer::TResponse form;
        form.Body = "<!doctype html><html><head><title>form</title></head><body>"
                    "<form><input type='password' name='password'></form></body></html>";
        FServer.Route("/form", form);
        // Logs the filled password at every console level, and puts it into a number field, which the
        // engine warns about quoting the value; then says so in its title.
        TTestHttpServer::TResponse console;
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
        AddListedDirectory(window.Window.get(), window->Directories,
                           Directory("Bravo", "Zeta", FServer.Url("/one")));
        AddListedDirectory(window.Window.get(), window->Directories,
                           Directory("Alpha", "Yankee", FServer.Url("/two")));
        AddListedDirectory(window.Window.get(), window->Directories,
                           Directory("Charlie", "Alpha", FServer.Url("/three")));
        DirectoryPanelIn(window.Window.get())->lvwItemsColumnClick(1); // by category: Charlie, Alpha, Bravo
        SelectRow(window, 0);
        QTreeView* list = DirectoryViewIn(window.Window.get());
        QCOMPARE(ShownColumn(list, 0).first(), QStringLiteral("Charlie"));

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
        TBrowserTestWindow window;
        AddListedDirectory(window.Window.get(), window->Directories,
                           Directory("Alpha", "A", FServer.Url("/one")));
        QTreeView* list = DirectoryViewIn(window.Window.get());
        list->clearSelection();
        window.Control<QPushButton>(QStringLiteral("btnGoDirectory"))->click();
        QTest::keyClick(list, Qt::Key_Return);
        DirectoryPanelIn(window.Window.get())->lvwItemsDblClick();
        QCOMPARE(window.Browser()->View(), nullptr);
        SelectRow(window, 0);
        QTest::keyClick(list, Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(window.Browser()->View(), nullptr);
    }

    void directoryOpenedDuringALoadReplacesIt()
    {
        TBrowserTestWindow window;
        AddListedDirectory(window.Window.get(), window->Directories,
                           Directory("Alpha", "A", FServer.Url("/three")));
        window.Browser()->Navigate(FServer.Url("/slow"));
        QTRY_VERIFY(window.Browser()->Busy());
        SelectRow(window, 0);
        window.Control<QPushButton>(QStringLiteral("btnGoDirectory"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(Title(window), QStringLiteral("three"), 10000);
        QTest::qWait(4500);
        QCOMPARE(Title(window), QStringLiteral("three"));
        QCOMPARE(window.Browser()->Busy(), false);
    }

    void aLinkForANewWindowOpensInThePane()
    {
        TBrowserTestWindow window;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.Window.get()));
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

    // Directory lists come from resellers and shared lists: a row may hold anything.
    void refusedDirectoryAddressesOpenNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("javascript") << QStringLiteral("javascript:fetch('/steal?p=' + "
                                                      "document.forms[0].password.value)");
        QTest::newRow("javascript, mixed case") << QStringLiteral(" JavaScript:fetch('/steal')");
        QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("local path") << QStringLiteral("/etc/hostname");
        QTest::newRow("data") << QStringLiteral(
                                     "data:text/html,<script>fetch('http://127.0.0.1:%1/steal')</script>")
                                     .arg(FServer.Port());
        QTest::newRow("view-source") << QStringLiteral("view-source:") + FServer.Url("/steal");
        QTest::newRow("empty") << QString();
    }
    void refusedDirectoryAddressesOpenNothing()
    {
        QFETCH(QString, address);
        TBrowserTestWindow window;
        QVERIFY(window.Load(FServer.Url("/form")));
        QVERIFY(window.Browser()->SetFormFieldValue(QStringLiteral("password"), FilledSecret));
        AddListedDirectory(window.Window.get(), window->Directories, Directory("Evil", "A", address));
        SelectRow(window, 0);
        QSignalSpy loads(window.Browser(), &TEmbeddedWB::DocumentComplete);

        window.Control<QPushButton>(QStringLiteral("btnGoDirectory"))->click();
        QTest::qWait(1000);
        QVERIFY(loads.isEmpty());
        QCOMPARE(window.Browser()->Page()->url(), QUrl(FServer.Url("/form")));
        QCOMPARE(Title(window), QStringLiteral("form"));
        for (const TTestHttpServer::TRequest& request : FServer.Requests)
            QVERIFY2(!request.Path.startsWith("/steal"), request.Path.constData());
        QCOMPARE(window.Messages->Texts(),
                 QStringList{RefusedPaneAddressText(QStringLiteral("The directory \"Evil\""), address)});
        QCOMPARE(window.Messages->Shown.first().Kind, TMsgKind::Warning);
    }

    void refusedHomeAddressOpensNothing()
    {
        TBrowserTestWindow window(QStringLiteral("javascript:alert(1)"));
        window->btnHome->click();
        QCOMPARE(window.Messages->Texts(),
                 QStringList{RefusedPaneAddressText(QStringLiteral("The Home setting (BrowserHomeURL)"),
                                                    QStringLiteral("javascript:alert(1)"))});
        QCOMPARE(window.Browser()->View(), nullptr);
        QVERIFY_THROWS_EXCEPTION(EQuillonError,
                                 window.Browser()->Navigate(QStringLiteral("file:///etc/hostname")));
        QCOMPARE(window.Browser()->View(), nullptr);
    }

    void addressesWithoutSchemeAreHttp()
    {
        const QString bare = QStringLiteral("127.0.0.1:%1").arg(FServer.Port());
        TBrowserTestWindow window(bare + QStringLiteral("/home"));
        window->btnHome->click();
        QVERIFY(window.WaitForLoad());
        QCOMPARE(window.Browser()->Page()->url(), QUrl(FServer.Url("/home")));
        AddListedDirectory(window.Window.get(), window->Directories,
                           Directory("Bare", "A", bare + QStringLiteral("/one")));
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
        if (qEnvironmentVariableIsSet(ConsoleChildVariable)) {
            TBrowserTestWindow window;
            QVERIFY(window.Load(FServer.Url("/console")));
            QVERIFY(window.Browser()->SetFormFieldValue(QStringLiteral("password"), FilledSecret));
            QTRY_COMPARE(Title(window), QStringLiteral("logged"));
            QTest::qWait(1000); // messages on their way are let through
            return;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(ConsoleChildVariable), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("js.debug=true\njs.info=true"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("pageConsoleStaysOffTheOutput")});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray out = child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        QVERIFY2(child.exitCode() == 0 &&
                     out.contains("PASS   : TestBrowserPane::pageConsoleStaysOffTheOutput()"),
                 out + err);
        QVERIFY2(!out.contains(FilledSecret.toUtf8()), out.constData());
        QVERIFY2(!err.contains(FilledSecret.toUtf8()), err.constData());
    }

    void invalidCertificateRefusedLoadsNothing()
    {
        const TSelfSignedCertificate certificate = TSelfSignedCertificate::Make();
        if (certificate.IsNull())
            QSKIP("openssl could not make a certificate");
        TTestHttpsServer server(certificate, TitledPage("secure"));
        TBrowserTestWindow window;
        window.Messages->Answers = {mrCancel};
        AddListedDirectory(window.Window.get(), window->Directories,
                           Directory("Secure", "A", server.Url(QStringLiteral("127.0.0.1"), "/first")));
        SelectRow(window, 0);
        QSignalSpy loads(window.Browser(), &TEmbeddedWB::DocumentComplete);
        window.Control<QPushButton>(QStringLiteral("btnGoDirectory"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), 15000);

        QCOMPARE(window.Messages->Shown.size(), 1);
        const TScriptedMessageDialog::TShown asked = window.Messages->Shown.first();
        QVERIFY2(asked.Text.startsWith(QStringLiteral("The certificate of 127.0.0.1 is not valid (")) &&
                     asked.Text.endsWith(QStringLiteral("). Open the page anyway?")),
                 qPrintable(asked.Text));
        QVERIFY2(!asked.Text.contains(QStringLiteral(".)")) && !asked.Text.contains(QStringLiteral("()")),
                 qPrintable(asked.Text));
        QCOMPARE(asked.Buttons, TMsgButtons::OkCancel);
        QCOMPARE(loads.first().first().toBool(), false);
        QVERIFY(server.Paths.isEmpty());
        QVERIFY(Title(window) != QStringLiteral("secure"));
    }

    void invalidCertificateAcceptedHoldsForTheHost()
    {
        const TSelfSignedCertificate first = TSelfSignedCertificate::Make();
        const TSelfSignedCertificate second = TSelfSignedCertificate::Make();
        if (first.IsNull() || second.IsNull())
            QSKIP("openssl could not make a certificate");
        TTestHttpsServer server(first, TitledPage("secure"));
        // Another site of the same host, with a certificate of its own.
        TTestHttpsServer other(second, TitledPage("other"));
        TBrowserTestWindow window;
        window.Messages->Answers = {mrOk};

        QVERIFY(window.Load(server.Url(QStringLiteral("127.0.0.1"), "/first")));
        QCOMPARE(Title(window), QStringLiteral("secure"));
        QCOMPARE(window.Messages->Shown.size(), 1);
        QVERIFY(window.Load(server.Url(QStringLiteral("127.0.0.1"), "/second")));
        QVERIFY(window.Load(other.Url(QStringLiteral("127.0.0.1"), "/third")));
        QCOMPARE(Title(window), QStringLiteral("other"));
        QCOMPARE(window.Messages->Shown.size(), 1);
        QCOMPARE(server.Paths, (QList<QByteArray>{"/first", "/second"}));
        QCOMPARE(other.Paths, QList<QByteArray>{"/third"});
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
