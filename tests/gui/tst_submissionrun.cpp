/*
 * Drives the program's main window through submission runs, with local HTTP servers in place of
 * the directories' sites. A test writes a project and a directory list into the fixture's folder,
 * opens the window, presses Next, waits until a form box in the page has a value, and may then
 * send the form and wait for its record. The window is new for every test, while the two servers
 * and their routes are set up once and shared. The tests write the project and the list before the
 * window is opened, and send keys once it is active.
 */
#include "support/BrowserTestSupport.h"
#include "support/DirectoryPanelSupport.h"
#include "support/MainWindowFixture.h"
#include "support/ModalDialogs.h"
#include "support/TestHttpServer.h"

#include "app/FShortcuts.h"
#include "browser/ui/TBrowserPane.h"
#include "records/USubmissions.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

namespace {

// A submission form whose send button leads to a thanks page; every box is one Fill knows.
QByteArray SubmissionPage(const QByteArray& extraScript = {})
{
    // The action is relative, so the form is posted to the server it came from, and only FServer
    // has a /thanks route. The e-mail box has no id, so PageValue cannot read it.
    return "<!doctype html><html><head><title>submit</title></head><body style='margin:30px'>"
           "<form method='post' action='/thanks'><label>Site title <input name='title' id='title'></label>"
           "<label>URL <input name='url' id='url'></label><label>E-mail <input name='email'></label>"
           "<input type='submit' id='send' value='Send'></form><script>" +
           extraScript + "</script></body></html>";
}

// The same form drawn by the page's script a while after it loaded.
QByteArray LateFormPage()
{
    // For 1500 ms after the script runs there is no title box, so PageValue gives an empty text
    // and WaitForFill keeps polling.
    return "<!doctype html><html><head><title>submit</title></head><body style='margin:30px'><div id='slot'>"
           "Loading...</div><script>setTimeout(() => { document.getElementById('slot').innerHTML = "
           "\"<form method='post' action='/thanks'><label>Site title <input name='title' id='title'></label>"
           "<input type='submit' id='send' value='Send'></form>\"; }, 1500);</script></body></html>";
}

} // namespace

// Qt Test calls initTestCase once, and init and cleanup around every test and every data row, so
// the rows of one test share neither a window nor records.
class TestSubmissionRun : public QObject
{
    Q_OBJECT

    std::unique_ptr<TMainWindowFixture> F;
    TTestHttpServer FServer;
    // A second loopback address gives a page with another host without leaving the machine.
    TTestHttpServer FOtherSite{QHostAddress(QStringLiteral("127.0.0.2"))};
    QList<QByteArray> FOtherSiteRequests;

    TDirectoryPanel* Panel() const { return DirectoryPanelIn(F->Window.get()); }
    // The accessors look their control up in the current fixture on each call, so no pointer is
    // kept into a window that cleanup has destroyed.
    QTreeView* List() const { return DirectoryViewIn(F->Window.get()); }
    QString Count() const { return F->Control<QLabel>(QStringLiteral("stpItems"))->text(); }
    QString Status() const { return F->Control<QLabel>(QStringLiteral("MainStatusPanel"))->text(); }
    QWebEnginePage* Page() const { return F->Browser()->Page(); }
    QString PageValue(const QString& id) const
    {
        // A missing element becomes {} whose value is undefined, so the result is an empty text: a
        // page without the box reads the same as a box left empty.
        return EvalInPage(Page(), QStringLiteral("(document.getElementById('%1') || {}).value || ''").arg(id))
            .toString();
    }
    // Keys go to whatever has the focus, as a person's would.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int* count = nullptr)
    {
        // No widget has the focus while the window is inactive; the key then goes to the window
        // itself.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : F->Window.get();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        if (count)
            ++*count;
    }
    void Next(int* count = nullptr) { Key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, count); }
    bool WaitForFill(const QString& id = QStringLiteral("title"))
    {
        // Page() is tested first because there may be no page yet when the polling starts.
        return QTest::qWaitFor([&] { return Page() && !PageValue(id).isEmpty(); }, 15000);
    }
    QList<TSubmissionRecord> Records(const QString& project = QStringLiteral("Shop")) const
    {
        // Read from the fixture's folder, not from the window, so a test sees what the program has
        // saved.
        return RecordsOf(F->Dir.Path(), project);
    }
    // Directories "Dir 01" ... on the local server, each its own page.
    void WriteList(int count, const QByteArray& extra = {})
    {
        QByteArray plain;
        for (int i = 1; i <= count; ++i) {
            const QByteArray path = "/d" + QByteArray::number(i);
            // The number is padded to two digits so that sorting by text is also sorting by
            // number, and a filter such as "Dir 02" fits one directory. For i = 2 the line is ^Dir
            // 02^, the address of /d2, then ^Cat^.
            plain += "^Dir " + QByteArray::number(i).rightJustified(2, '0') + '^' +
                     FServer.Url(path).toUtf8() + "^Cat^\r\n";
        }
        F->WriteDirectories(plain + extra);
    }
    void WriteProject(bool alwaysFirst = false)
    {
        TDProject shop;
        shop.ProjName = QStringLiteral("Shop");
        shop.FirstName = QStringLiteral("Ann");
        shop.Email = QStringLiteral("ann@shop.example");
        shop.MainURL = QStringLiteral("http://shop.example/");
        // "$$" parts the titles. With three of them the fourth submission is the first to come
        // round to "First title" again.
        shop.Titles = QStringLiteral("First title$$Second title$$Third title");
        shop.SetAlwaysFirstLines(alwaysFirst);
        F->WriteProjects(QList<TDProject>{shop});
    }
    bool OpenShown()
    {
        F->Open();
        if (!F->Show())
            return false;
        // Key sends to the focused widget, and Qt reports one only in an active window. That is
        // why the result is the wait for activation, and why callers stop when it is false.
        F->Window->activateWindow();
        // Each test writes a single project, so index 0 is Shop.
        ProjectSelectorIn(F->Window.get())->setCurrentIndex(0);
        List()->setFocus();
        return QTest::qWaitForWindowActive(F->Window.get());
    }
    bool SendByKeyboard(int* count)
    {
        // After the run's Fill the focus is in the page, on the send button: Enter sends the form.
        if (!QTest::qWaitFor(
                [&] { return EvalInPage(Page(), "document.activeElement.id").toString() == "send"; }, 5000))
            return false;
        Key(Qt::Key_Return, Qt::NoModifier, count);
        // The title changes only when the answer to the posted form has loaded, so true means that
        // the server took the submission.
        return QTest::qWaitFor([&] { return Page()->title() == QLatin1String("thanks"); }, 15000);
    }

private slots:
    void initTestCase()
    {
        // Twenty routes cover the longest list a test writes. The pages are alike; the tests tell
        // the directories apart by the path.
        for (int i = 1; i <= 20; ++i)
            FServer.Route("/d" + QByteArray::number(i), TTestHttpServer::Page(SubmissionPage()));
        TTestHttpServer::TResponse thanks;
        thanks.Body = "<!doctype html><html><head><title>thanks</title></head><body>Thanks</body></html>";
        FServer.Route("/thanks", thanks);
        FServer.Route("/late", TTestHttpServer::Page(LateFormPage()));
        // "Short one" has 9 characters and fits into 12; "A rather long first title" has 25 and
        // does not.
        FServer.Route("/short", TTestHttpServer::Page(SubmissionPage().replace(
                                    "name='title' id='title'", "name='title' id='title' maxlength='12'")));
        // The listed address is on FServer, and only loading it shows that the page is on the
        // other host.
        FServer.Route("/moved", TTestHttpServer::Redirect(FOtherSite.Url("/form").toUtf8()));
        FOtherSite.Route("/form", [this](const TTestHttpServer::TRequest& request) {
            FOtherSiteRequests.append(request.Path);
            return TTestHttpServer::Page(SubmissionPage());
        });
    }
    void init() { F = std::make_unique<TMainWindowFixture>(); }
    // The window goes while the servers it talked to still exist, and before init makes the next
    // one.
    void cleanup() { F.reset(); }

    // The run follows the list as it is shown: sorted, filtered, and past what was sent or skipped.
    void aRunFollowsTheSortedFilteredList()
    {
        WriteProject();
        WriteList(8);
        {
            // The records are written in a scope of their own, so this object is gone before the
            // window opens the same folder.
            TSubmissionRecords records(F->Dir.Path());
            QCOMPARE(records.Open(), QString());
            QVERIFY(records.SetStatus("Shop", {"Dir 07", FServer.Url("/d7")}, TSubmissionStatus::Submitted));
            // A skipped directory uses up no title: if it counted as a submission, the first fill
            // below would be "Third title".
            QVERIFY(records.SetStatus("Shop", {"Dir 06", FServer.Url("/d6")}, TSubmissionStatus::Skipped));
        }
        QVERIFY(OpenShown());
        ClickListHeader(List(), 0); // by title
        ClickListHeader(List(), 0); // reversed: Dir 08 first
        // All eight titles contain "Dir 0", so the filter is on but hides nothing, and the rows
        // stay 08, 07, 06, 05 and so on.
        F->Control<QLineEdit>(QStringLiteral("edtFilter"))->setText(QStringLiteral("Dir 0"));
        List()->setFocus();
        Next();
        QVERIFY(WaitForFill());
        QCOMPARE(Page()->url().path(), QStringLiteral("/d8"));
        // Dir 07 was sent already: this is the project's second submission, and takes the second title.
        QCOMPARE(PageValue("title"), QStringLiteral("Second title"));
        // Eight directories less one sent, one skipped and the one now open leave 5.
        QCOMPARE(Count(), QStringLiteral("Directory 1 \u00B7 5 left for Shop"));
        // Dir 08 is left without being sent. The run passes Dir 07 and Dir 06, which have a
        // status, and stops at Dir 05.
        Next();
        QVERIFY(QTest::qWaitFor([&] { return Page()->url().path() == QLatin1String("/d5"); }, 10000));
        QVERIFY(WaitForFill());
        // The place is the row in the shown list, counted from 1. The number left is still 5,
        // because the unsent Dir 08 counts again now that Dir 05 is the open one.
        QCOMPARE(Count(), QStringLiteral("Directory 4 \u00B7 5 left for Shop"));
        QCOMPARE(List()->currentIndex().row(), 3);
        // Skip marks the current one and goes on.
        Key(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(QTest::qWaitFor([&] { return Page()->url().path() == QLatin1String("/d4"); }, 10000));
        QVERIFY(WaitForFill());
        // Row 3 is still Dir 05: its new status has not moved it or taken it off the list.
        QCOMPARE(ShownColumn(List(), 5).at(3), QStringLiteral("Skipped"));
        // Left are 08, 03, 02 and 01; the skipped Dir 05 no longer counts.
        QCOMPARE(Count(), QStringLiteral("Directory 5 \u00B7 4 left for Shop"));
        QVERIFY(F->Messages->Shown.isEmpty());
    }

    void aFormDrawnLateIsFilledWhenItShows()
    {
        WriteProject();
        F->WriteDirectories("^Late^" + FServer.Url("/late").toUtf8() + "^Cat^\r\n");
        QVERIFY(OpenShown());
        Next();
        // The form does not exist when the page finishes loading, so a single attempt at that
        // moment would find no box and this wait would run out.
        QVERIFY(WaitForFill());
        QCOMPARE(PageValue("title"), QStringLiteral("First title"));
    }

    // A directory whose page went to another site: nothing is written there, nothing is asked, and the run
    // goes on to the next directory.
    void aPageOnAnotherSiteIsLeftAndTheRunGoesOn()
    {
        WriteProject();
        F->WriteDirectories("^Moved^" + FServer.Url("/moved").toUtf8() + "^Cat^\r\n^Next^" +
                            FServer.Url("/d1").toUtf8() + "^Cat^\r\n");
        QVERIFY(OpenShown());
        Next();
        // No box will get a value here, so the status text is what shows that the run has finished
        // with this page.
        QVERIFY(
            QTest::qWaitFor([&] { return Status().startsWith(QStringLiteral("Nothing filled")); }, 15000));
        QCOMPARE(Status(), QStringLiteral("Nothing filled: this page is on 127.0.0.2"));
        // The other site serves the same form with the same title box, so an empty value means
        // that nothing was written, not that there was no box.
        QCOMPARE(PageValue("title"), QString());
        QVERIFY(F->Messages->Shown.isEmpty());
        Next();
        QVERIFY(QTest::qWaitFor([&] { return Page()->url().path() == QLatin1String("/d1"); }, 10000));
        QVERIFY(WaitForFill());
    }

    // Five submissions take the titles in turn, going round, and the record keeps the line each took; a
    // project set to the first line always takes the first.
    void titlesInTurnAreRecorded_data()
    {
        QTest::addColumn<bool>("alwaysFirst");
        QTest::addColumn<QStringList>("titles");
        // Submission i takes title i modulo 3: for i = 0 to 4 that is 0, 1, 2, 0, 1.
        QTest::newRow("in turn") << false
                                 << QStringList{"First title", "Second title", "Third title", "First title",
                                                "Second title"};
        QTest::newRow("always the first") << true << QStringList(5, QStringLiteral("First title"));
    }
    void titlesInTurnAreRecorded()
    {
        QFETCH(bool, alwaysFirst);
        QFETCH(QStringList, titles);
        WriteProject(alwaysFirst);
        WriteList(5);
        QVERIFY(OpenShown());
        int keys = 0;
        for (int i = 0; i < 5; ++i) {
            Next(&keys);
            // The thanks page shown since the last submission has no title box, so this wait
            // cannot be satisfied by the page before.
            QVERIFY(WaitForFill());
            QCOMPARE(PageValue("title"), titles[i]);
            QVERIFY(SendByKeyboard(&keys));
            // The record may come a little after the thanks page, so it is polled for. The next
            // title depends on how many submissions are recorded, so the loop must not go on
            // before.
            QTRY_COMPARE(Records().size(), i + 1);
        }
        const QList<TSubmissionRecord> records = Records();
        // Records come back in the order of sending, so record i belongs to title i.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(records[i].Status, TSubmissionStatus::Submitted);
            QCOMPARE(records[i].Lines.Title, titles[i]);
        }
    }

    // A box too short for the turn's title takes another line, and the record keeps the line written.
    void theRecordKeepsTheLineWritten()
    {
        TDProject shop;
        shop.ProjName = QStringLiteral("Shop");
        shop.Email = QStringLiteral("ann@shop.example");
        shop.MainURL = QStringLiteral("http://shop.example/");
        shop.Titles = QStringLiteral("A rather long first title$$Short one");
        F->WriteProjects(QList<TDProject>{shop});
        F->WriteDirectories("^Short^" + FServer.Url("/short").toUtf8() + "^Cat^\r\n");
        QVERIFY(OpenShown());
        int keys = 0;
        Next(&keys);
        QVERIFY(WaitForFill());
        // It is the first line's turn, but the box holds 12 characters, so the second line is
        // written instead.
        QCOMPARE(PageValue("title"), QStringLiteral("Short one"));
        QVERIFY(SendByKeyboard(&keys));
        QTRY_COMPARE(Records().size(), 1);
        QCOMPARE(Records()[0].Lines.Title, QStringLiteral("Short one"));
    }

    // Down or Enter in the filter go to the list, Escape clears it, Enter opens the current row, F6 goes
    // round the list, the address bar and the page, and Help lists the keys.
    void theKeyboardRoute()
    {
        WriteProject();
        WriteList(3);
        QVERIFY(OpenShown());
        auto* filter = F->Control<QLineEdit>(QStringLiteral("edtFilter"));
        Key(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), filter);
        QTest::keyClicks(filter, "Dir 0");
        Key(Qt::Key_Escape);
        QCOMPARE(filter->text(), QString());
        // The filter leaves one row, so row 0 is Dir 02 and Enter has to open /d2. Had the filter
        // not worked, row 0 would be another directory.
        QTest::keyClicks(filter, "Dir 02");
        Key(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), List());
        QCOMPARE(List()->currentIndex().row(), 0);
        Key(Qt::Key_Return);
        QVERIFY(F->WaitForLoad());
        QCOMPARE(Page()->url().path(), QStringLiteral("/d2"));

        QWidget* address = F->Control<QLineEdit>(QStringLiteral("edtAddress"));
        List()->setFocus();
        Key(Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), address);
        Key(Qt::Key_F6);
        // The web view may pass the focus to a widget inside it, so either the view or a
        // descendant counts as the page.
        QVERIFY(F->Browser()->View()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == F->Browser()->View());
        Key(Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), List());
        // Shift+F6 goes round the other way: from the list straight to the page.
        Key(Qt::Key_F6, Qt::ShiftModifier);
        QVERIFY(F->Browser()->View()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == F->Browser()->View());

        // The script has to be set up before Ctrl+F1, because the key call returns only after the
        // modal dialog has been closed, which reject does here.
        TModalScript<TfrmShortcuts> shortcuts([](TfrmShortcuts& dialog) {
            auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("tblShortcuts"));
            QStringList keys;
            for (int row = 0; row < table->rowCount(); ++row)
                keys << table->item(row, 0)->text();
            for (const char* expected : {"Ctrl+Shift+N", "Ctrl+Shift+K", "Ctrl+Shift+F", "F6", "Ctrl+F"})
                QVERIFY2(keys.contains(QLatin1String(expected)), expected);
            dialog.reject();
        });
        List()->setFocus();
        Key(Qt::Key_F1, Qt::ControlModifier);
        // Without this check a dialog that never opened would pass, since the checks above run
        // inside it.
        QVERIFY(shortcuts.Ran);
    }

    // A whole run by keyboard alone, and by mouse alone: each submission takes Next and the page's own send,
    // two keys or two clicks.
    void aRunOfTwentyTakesTwoActionsASubmission_data()
    {
        QTest::addColumn<bool>("byMouse");
        QTest::newRow("keyboard") << false;
        QTest::newRow("mouse") << true;
    }
    void aRunOfTwentyTakesTwoActionsASubmission()
    {
        QFETCH(bool, byMouse);
        WriteProject();
        WriteList(20);
        QVERIFY(OpenShown());
        int actions = 0;
        auto* next = F->Control<QAbstractButton>(QStringLiteral("btnNextDirectory"));
        for (int i = 0; i < 20; ++i) {
            if (byMouse) {
                QTest::mouseClick(next, Qt::LeftButton);
                ++actions;
            } else {
                Next(&actions);
            }
            QVERIFY(WaitForFill());
            if (byMouse) {
                // One click; the helper clicks again only while the page had not been drawn to take it.
                ClickInPage(*F, QStringLiteral("send"),
                            [&] { return Page()->title() == QLatin1String("thanks"); });
                // Counted as one action however often the helper had to click.
                ++actions;
                QTRY_COMPARE(Page()->title(), QStringLiteral("thanks"));
            } else {
                QVERIFY(SendByKeyboard(&actions));
            }
            // The record must exist before the next turn, or the run could still take this
            // directory as unsent.
            QTRY_COMPARE(Records().size(), i + 1);
        }
        qInfo("%s: %d actions for 20 submissions (%.1f a submission)", byMouse ? "clicks" : "key presses",
              actions, actions / 20.0);
        // Each of the 20 submissions costs one Next and one send, so 40 in all; an extra key or
        // click anywhere in the loop would show here.
        QCOMPARE(actions, 40);
        const QList<TSubmissionRecord> records = Records();
        QCOMPARE(records.size(), 20);
        for (const TSubmissionRecord& record : records)
            QCOMPARE(record.Status, TSubmissionStatus::Submitted);
        // "Recorded:" is 9 characters long; the rest of the text is left out of the comparison.
        QCOMPARE(Status().left(9), QStringLiteral("Recorded:"));
    }
};

// The .moc file is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestSubmissionRun)
#include "tst_submissionrun.moc"
