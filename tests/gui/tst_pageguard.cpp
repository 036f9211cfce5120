// What a page may make the pane do: open addresses of other programs (never), and keep opening dialogs
// (until the user stops them).
#include "support/BrowserTestSupport.h"
#include "support/TestHttpServer.h"

#include <QDesktopServices>
#include <QLabel>
#include <QTest>

namespace {

// Stands in for the desktop's opener of a scheme no program here knows.
class TSchemeRecorder : public QObject
{
    Q_OBJECT

public:
    explicit TSchemeRecorder(const QString& scheme) : FScheme(scheme)
    {
        // Qt calls the handler by its method name, so Open must stay a slot. While it is
        // registered, QDesktopServices::openUrl for this scheme ends in Opened instead of reaching
        // the desktop.
        QDesktopServices::setUrlHandler(FScheme, this, "Open");
    }
    // Qt keeps the handler globally, so it is removed here before the object it points to is gone.
    ~TSchemeRecorder() override { QDesktopServices::unsetUrlHandler(FScheme); }

    QList<QUrl> Opened;

public slots:
    void Open(const QUrl& url) { Opened.append(url); }

private:
    QString FScheme;
};

} // namespace

// One server serves all rows of both tests; the fixed redirect is set up once, while each row
// routes its own page before loading it.
class TestPageGuard : public QObject
{
    Q_OBJECT

    TTestHttpServer FServer;

    QString Status(const TBrowserTestWindow& window) const
    {
        return window.Control<QLabel>("MainStatusPanel")->text();
    }
private slots:
    void initTestCase()
    {
        TTestHttpServer::TResponse redirect = TTestHttpServer::Redirect("quillontest://redirected/");
        FServer.Route("/redirect", redirect);
    }

    // Each row's page has one element with the id "go", which the test clicks; the rows differ in
    // how that click leads to the foreign scheme.
    void otherSchemesAreNeverHandedToTheDesktop_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("a link") << QByteArray("<a id=go href='quillontest://link/'>Open</a>");
        QTest::newRow("a script after a click into a box")
            << QByteArray("<input id=go onclick=\"location.href='quillontest://script/'\">");
        QTest::newRow("a form") << QByteArray(
            "<form action='quillontest://form/'><button id=go>Send</button></form>");
        QTest::newRow("a pop-up") << QByteArray(
            "<button id=go onclick=\"window.open('quillontest://popup/')\">Open</button>");
        // The link itself is plain http; the foreign scheme appears only in the server's answer.
        QTest::newRow("a redirect") << QByteArray("<a id=go href='/redirect'>Open</a>");
    }
    void otherSchemesAreNeverHandedToTheDesktop()
    {
        QFETCH(QByteArray, page);
        // Declared before the window, so it is destroyed after it and still records what the
        // window does while closing.
        TSchemeRecorder desktop(QStringLiteral("quillontest"));
        TTestHttpServer::TResponse response;
        response.Body = "<!doctype html><body style='margin:40px'>" + page + "</body>";
        FServer.Route("/page", response);
        TBrowserTestWindow window;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.Window.get()));
        QVERIFY(window.Load(FServer.Url(QStringLiteral("/page"))));
        const QString refused = QStringLiteral("Not opened: quillontest: addresses are not web pages");
        // Either outcome ends the wait, so an address that was wrongly opened is noticed as well
        // as a refusal.
        ClickInPage(window, QStringLiteral("go"),
                    [&] { return Status(window) == refused || !desktop.Opened.isEmpty(); });
        // The refusal may already be in the status line while an opening is still on its way; this
        // pause lets it arrive before the list is checked.
        QTest::qWait(300);
        QCOMPARE(desktop.Opened, QList<QUrl>{});
        QCOMPARE(Status(window), refused);
        // The refusal is told in the status line alone, without a message to dismiss.
        QVERIFY(window.Messages->Shown.isEmpty());
    }

    void aPageThatKeepsOpeningDialogsIsOfferedToStop_data()
    {
        QTest::addColumn<QList<int>>("answers"); // to "Stop its dialogs?": 0 stops, 1 lets it go on
        QTest::addColumn<int>("shownAlerts");
        QTest::newRow("stopped at once") << QList<int>{0} << 3;
        // The question follows every third alert: answer 1 after alert 3 lets alerts 4 to 6
        // through, and answer 0 after alert 6 stops the rest, which makes six alerts and two
        // questions.
        QTest::newRow("let it go on once") << QList<int>{1, 0} << 6;
    }
    void aPageThatKeepsOpeningDialogsIsOfferedToStop()
    {
        QFETCH(QList<int>, answers);
        QFETCH(int, shownAlerts);
        TTestHttpServer::TResponse response;
        // The loop has far more alerts than a row lets through, and the confirm comes after it, so
        // it is asked when the dialogs are already stopped. window.done is set last, once all
        // calls have returned.
        response.Body = "<!doctype html><title>loop</title><script>"
                        "for (let i = 1; i <= 20; ++i) alert('Alert ' + i);"
                        "window.confirmed = confirm('Sure?');"
                        "window.done = true;</script>";
        FServer.Route("/alerts", response);
        TBrowserTestWindow window;
        // Set before loading, because the page's script opens its dialogs while it loads.
        window.Messages->ChoiceAnswers = answers;
        QVERIFY(window.Load(FServer.Url(QStringLiteral("/alerts"))));
        QTRY_VERIFY(EvalInPage(window.Browser()->Page(), QStringLiteral("window.done === true")).toBool());

        QStringList expected;
        for (int shown = 1; shown <= shownAlerts; ++shown) {
            expected.append(QStringLiteral("The page on 127.0.0.1 says:\n\nAlert %1").arg(shown));
            if (shown % 3 == 0)
                expected.append(QStringLiteral("This page keeps opening dialogs. Stop its dialogs?"));
        }
        // The whole list is compared, so an alert after the stop, or the text "Sure?", would fail
        // here.
        QCOMPARE(window.Messages->Texts(), expected);
        // The order of the captions gives the answers their meaning: index 0 stops, index 1 goes
        // on.
        QCOMPARE(window.Messages->Choices.value(0), (QStringList{"Stop Its Dialogs", "Let It Go On"}));
        // Stopped, a question is answered no.
        QCOMPARE(EvalInPage(window.Browser()->Page(), QStringLiteral("window.confirmed")).toBool(), false);

        // Another page may show its dialogs again.
        window.Messages->Shown.clear();
        TTestHttpServer::TResponse one;
        one.Body = "<!doctype html><script>alert('Hello')</script>";
        FServer.Route("/one", one);
        // Loaded in the same window, so a stop that outlived its page would swallow this alert.
        QVERIFY(window.Load(FServer.Url(QStringLiteral("/one"))));
        QTRY_COMPARE(window.Messages->Texts(), QStringList{"The page on 127.0.0.1 says:\n\nHello"});
    }
};

QTEST_MAIN(TestPageGuard)
#include "tst_pageguard.moc"
