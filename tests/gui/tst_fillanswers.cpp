#include "browser/ui/TBrowserPane.h"
#include "support/BrowserTestSupport.h"
#include "support/DirectoryPanelSupport.h"
#include "support/SampleProject.h"
#include "support/TestHttpServer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// A Fill on a page whose script thread is busy, so that its answers are late or never come: the window
// goes on meanwhile, and the Fill ends with the page's answer, its time-out or the window.
class TestFillAnswers : public QObject
{
    Q_OBJECT

    TTestHttpServer FServer;
    std::unique_ptr<TBrowserTestWindow> FWindow;
    int FPageCount = 0;

    TBrowserPane* Pane() const { return FWindow->Control<TBrowserPane>("panBrowser"); }
    QToolButton* FillButton() const { return FWindow->Control<QToolButton>("btnFill"); }
    QString Status() const { return FWindow->Control<QLabel>("MainStatusPanel")->text(); }
    QString Value(const QString& name) const
    {
        return EvalInPage(FWindow->Browser()->Page(),
                          QStringLiteral("document.getElementsByName('%1')[0].value").arg(name))
            .toString();
    }
    // A form that Fill writes two fields of, on a page whose script thread is then kept busy for busyMs:
    // every question asked of the page afterwards waits that long. The page takes the scripts in the order
    // they are sent, so the busy one comes first.
    void OpenBusyForm(int busyMs)
    {
        const QByteArray path = "/busy" + QByteArray::number(++FPageCount);
        TTestHttpServer::TResponse response;
        response.Body = "<!doctype html><form><input name=title><input name=email></form>";
        FServer.Route(path, response);
        QVERIFY(FWindow->LoadDirectory(FServer.Url(QString::fromLatin1(path))));
        FWindow->Browser()->Page()->runJavaScript(
            QStringLiteral("{ const end = Date.now() + %1; while (Date.now() < end); }").arg(busyMs));
    }

private slots:
    void init()
    {
        FWindow = std::make_unique<TBrowserTestWindow>();
        FWindow->WriteProjects(QList<TDProject>{SampleProject()});
        FWindow->Open();
        ProjectSelectorIn(FWindow->Window.get())->setCurrentIndex(0);
        QVERIFY(FWindow->Show());
    }
    void cleanup()
    {
        QVERIFY(FWindow->Messages->Shown.isEmpty());
        FWindow.reset();
    }

    void theWindowGoesOnWhileThePageIsSlowToAnswer()
    {
        OpenBusyForm(3000);
        QSignalSpy reports(Pane(), &TBrowserPane::StatusTextChanged);
        FillButton()->click();
        QVERIFY(Pane()->FillPending());
        // What the person does meanwhile is taken at once.
        auto* filter = FWindow->Control<QLineEdit>("edtFilter");
        QTest::keyClicks(filter, QStringLiteral("abc"));
        QCOMPARE(filter->text(), QStringLiteral("abc"));
        bool pendingWhenQueuedRan = false;
        bool queuedRan = false;
        QTimer::singleShot(0, this, [&] {
            queuedRan = true;
            pendingWhenQueuedRan = Pane()->FillPending();
        });
        QTRY_VERIFY(queuedRan);
        QVERIFY(pendingWhenQueuedRan);
        // A second press while the first Fill is under way starts nothing.
        FillButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!Pane()->FillPending(), TEmbeddedWB::ScriptTimeoutMs);
        QCOMPARE(Value("title"), QStringLiteral("Engines"));
        QCOMPARE(Value("email"), QStringLiteral("ada@example.org"));
        QCOMPARE(Status(), QStringLiteral("Filled 2 fields"));
        QCOMPARE(reports.size(), 1);
    }

    // The listing's answer is given up after the time-out: the Fill reports that it found nothing, and the
    // answer the page gives later changes nothing.
    void aPageThatDoesNotAnswerInTimeCountsAsNoAnswer()
    {
        OpenBusyForm(TEmbeddedWB::ScriptTimeoutMs + 3000);
        QSignalSpy reports(Pane(), &TBrowserPane::StatusTextChanged);
        FillButton()->click();
        QVERIFY(Pane()->FillPending());
        QTRY_VERIFY_WITH_TIMEOUT(!Pane()->FillPending(), TEmbeddedWB::ScriptTimeoutMs + 2000);
        QCOMPARE(Status(), QStringLiteral("No fields recognised on this page"));
        // Answered once the page is free again, after the late listing.
        QCOMPARE(Value("title"), QString());
        QTest::qWait(200);
        QCOMPARE(reports.size(), 1);
        QVERIFY(!FWindow->Browser()->ScriptsPending());
    }

    // The answers of the page that goes are not written into the page that comes, nor reported.
    void anotherPageEndsTheFillWithoutAWord()
    {
        OpenBusyForm(3000);
        QSignalSpy reports(Pane(), &TBrowserPane::StatusTextChanged);
        FillButton()->click();
        QVERIFY(Pane()->FillPending());
        TTestHttpServer::TResponse next;
        next.Body = "<!doctype html><form><input name=title></form>";
        FServer.Route("/next", next);
        QVERIFY(FWindow->Load(FServer.Url("/next")));
        QVERIFY(!Pane()->FillPending());
        QTest::qWait(300);
        QCOMPARE(Value("title"), QString());
        QCOMPARE(Status(), QString());
        for (const QList<QVariant>& report : std::as_const(reports))
            QVERIFY2(!report.at(0).toString().contains(QLatin1String("field")),
                     qPrintable(report.at(0).toString()));
    }

    void closingTheWindowEndsTheFill()
    {
        OpenBusyForm(TEmbeddedWB::ScriptTimeoutMs + 5000);
        QSignalSpy reports(Pane(), &TBrowserPane::StatusTextChanged);
        FillButton()->click();
        QVERIFY(Pane()->FillPending());
        QVERIFY(FWindow->Window->close());
        QVERIFY(!Pane()->FillPending());
        QVERIFY(!FWindow->Browser()->ScriptsPending());
        QTest::qWait(300);
        QCOMPARE(reports.size(), 0);
        QVERIFY(FWindow->Messages->Shown.isEmpty());
        // The window goes while the page still has not answered.
        FWindow->Close();
        QTest::qWait(300);
        FWindow->Open();
    }
};

QTEST_MAIN(TestFillAnswers)
#include "tst_fillanswers.moc"
