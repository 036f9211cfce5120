/*
 * Drives the directory panel inside a real main window and checks what the list, the status bar
 * and the stored files say afterwards. A test writes its data files and submission records first,
 * then opens the window through the fixture, acts by mouse, keyboard, action or panel method, and
 * compares the outcome. Modal dialogs are played by scripts set up before the command that opens
 * them, file questions by a chooser function, and message boxes by the fixture's list of answers.
 * Web pages and site checks run against local test servers. Several tests close and open the
 * window again, or read the stores through objects of their own, to show that a change was kept.
 */
#include "base/UDataDir.h"
#include "support/BrowserTestSupport.h"
#include "support/DirectoryPanelSupport.h"
#include "support/MainWindowFixture.h"
#include "support/ModalDialogs.h"
#include "support/PythonCsv.h"
#include "support/TestHttpServer.h"

#include "records/USubmissions.h"
#include "store/UDataFiles.h"
#include "store/ui/FCheck.h"
#include "store/ui/FImport.h"
#include "store/ui/FProject.h"
#include "store/ui/FSubmission.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

namespace {

// Three directories and two projects; Shop has a record for two of the directories.
const QByteArray StandardDirectories = "^Alpha Links^http://alpha.example/add^Business^Free^3^300^^\r\n"
                                       "^Beta Web^http://beta.example/^Arts^Paid^2^200^^\r\n"
                                       "^Gamma^http://gamma.example/business/^Health^Free^1^100^^\r\n";

// The full wording of the confirmation, so that a comparison with it also proves which directory
// was asked about.
QString DeleteDirectoryQuestion(const QString& title)
{
    return QStringLiteral("Delete the directory \"%1\"?").arg(title);
}

// Presses a button found by its object name. The call goes straight to the button, with no mouse
// position or focus needed, but a disabled button ignores it. The name has to exist in the dialog,
// since the lookup's result is used without a check.
void Click(QWidget& dialog, const char* button)
{
    dialog.findChild<QPushButton*>(QLatin1String(button))->click();
}

// Reads the whole list from the import dialog's columns page; false when the result page did not come.
bool ReadList(TfrmImport& dialog)
{
    // The click starts the reading, and the wait below keeps the event loop running while the
    // dialog works, for up to 20 seconds. The page is known by its object name, so the order of
    // the pages does not matter.
    Click(dialog, "btnRead");
    auto* pages = dialog.findChild<QStackedWidget*>(QStringLiteral("pgcImport"));
    return QTest::qWaitFor([&] { return pages->currentWidget()->objectName() == QLatin1String("tabResult"); },
                           20000);
}

QStringList TableRow(const QTableWidget* table, int row)
{
    // A cell without an item gives an empty string, so the result has one entry per column and can
    // be compared with a full row.
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts.append(table->item(row, c) ? table->item(row, c)->text() : QString());
    return texts;
}

QStringList PreviewRow(const TfrmImport& dialog, int row)
{
    // The preview shows the row as the directory it would become, not the columns of the source,
    // so a changed column meaning moves a value within this list.
    return TableRow(dialog.findChild<QTableWidget*>(QStringLiteral("tblPreview")), row);
}

// The left-out rows the result page lists, as "line|title|why".
QStringList LeftOutRows(const TfrmImport& dialog)
{
    const auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("tblLeftOut"));
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r)
        rows.append(TableRow(table, r).join(QLatin1Char('|')));
    return rows;
}

// Titles in the order of the store, which sorting and filtering of the view do not touch. That
// makes visible where an added or restored record is put.
QStringList StoreTitles(const TDDirectories& store)
{
    QStringList titles;
    for (int i = 0; i < store.Count(); ++i)
        titles.append(store.Record(i).Title);
    return titles;
}

} // namespace

// The tests use a fresh fixture for each function and each data row, while the web server lives as
// long as the test object. Files and records have to be written before F->Open(), because the
// window is opened on what lies in the folder.
class TestDirectoryPanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<TMainWindowFixture> F;
    // Shared by the tests that load pages. Its address is known at run time only, so directory
    // files that point to it are put together inside the tests.
    TTestHttpServer FServer;

    // Looked up from the current window at each call. Tests that close and reopen the window
    // therefore get the new panel, where a pointer kept from before would belong to the old
    // window.
    TDirectoryPanel* Panel() const { return DirectoryPanelIn(F->Window.get()); }
    QTreeView* List() const { return DirectoryViewIn(F->Window.get()); }
    QComboBox* Projects() const { return ProjectSelectorIn(F->Window.get()); }
    // The count and the messages are two separate labels: this one follows the list and the
    // project, the other tells what the last command did.
    QString StatusCount() const { return F->Control<QLabel>(QStringLiteral("stpItems"))->text(); }
    QString StatusText() const { return F->Control<QLabel>(QStringLiteral("MainStatusPanel"))->text(); }
    QAction* Action(const char* name) const { return F->Control<QAction>(QLatin1String(name)); }

    // Shop comes first in the file, yet Blog is the project selected at the first start, so tests
    // about Shop call SelectProject() after opening.
    void WriteStandardFiles()
    {
        F->Dir.Write(QLatin1String(ProjectsFileName), "^Shop^Ann^\r\n^Blog^Bob^\r\n");
        F->WriteDirectories(StandardDirectories);
    }
    // Writes one record through a store object of its own, which is gone when the function
    // returns, before the window opens the same store. A directory is identified by title and
    // address together, so both must match the line in the directories file.
    void RecordBeforeStart(const QString& project, const QString& title, const QString& url,
                           TSubmissionStatus status, const QString& note = {}, const QDateTime& when = {})
    {
        TSubmissionRecords records(F->Dir.Path());
        QCOMPARE(records.Open(), QString());
        QVERIFY(records.SetRecord(project, {title, url}, status, note, when));
    }
    // A name that is not in the selector gives index -1, which leaves no project selected. With
    // repeated names the first one is taken, so tests about such names set the index themselves.
    void SelectProject(const QString& name) const { Projects()->setCurrentIndex(Projects()->findText(name)); }
    // Answers the next file question of the panel with this path.
    void AnswerFiles(const QString& path) const
    {
        // The function holds its own copy of the path and gives it for opening and for saving
        // alike. A test that needs different answers sets its own chooser.
        Panel()->SetFileChooser(
            [path](TDirectoryPanel::TFileQuestion, const QString&, const QString&) { return path; });
    }
    // Shortcuts and keyboard focus depend on an active window. The window system grants activation
    // some time after it is asked for, hence the wait, whose result the tests verify before they
    // send keys.
    bool ShowActive() const
    {
        F->Window->show();
        F->Window->activateWindow();
        return QTest::qWaitForWindowActive(F->Window.get());
    }

private slots:
    // Runs once before the first test. The page titles "submit" and "thanks" serve as signals: a
    // title that has become "thanks" tells that the form was posted and its answer has loaded.
    void initTestCase()
    {
        TTestHttpServer::TResponse form;
        form.Body = "<!doctype html><html><head><title>submit</title></head><body>"
                    "<form method='post' action='/thanks'><input name='url' value='x'>"
                    "<input type='submit' id='send' value='Send'></form></body></html>";
        FServer.Route("/submit", form);
        TTestHttpServer::TResponse thanks;
        thanks.Body = "<!doctype html><html><head><title>thanks</title></head><body>Thanks</body></html>";
        FServer.Route("/thanks", thanks);
    }
    // Qt Test calls this before every test function and again for every data row, so no row sees
    // the window, files or messages of the one before.
    void init() { F = std::make_unique<TMainWindowFixture>(); }
    // Runs after a failed test too, so a test that returned early does not leave its window open
    // for the next.
    void cleanup() { F.reset(); }

    // ---- Find and narrow ------------------------------------------------------------------------

    void filterAndStatusChoice_data()
    {
        // The expected titles stand in alphabetical order, which the sorting step of the test
        // relies on when it reverses them.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("everything") << ""
                                    << "All" << QStringList{"Alpha Links", "Beta Web", "Gamma"};
        // Typed in capitals against the title "Beta Web", to show that case is ignored.
        QTest::newRow("title, any case") << "WEB"
                                         << "All" << QStringList{"Beta Web"};
        QTest::newRow("address") << "alpha.example/add"
                                 << "All" << QStringList{"Alpha Links"};
        // Alpha Links matches by its category Business, Gamma by "/business/" in its address,
        // although its category is Health.
        QTest::newRow("category and address") << "business"
                                              << "All" << QStringList{"Alpha Links", "Gamma"};
        QTest::newRow("nothing matches") << "zzz"
                                         << "All" << QStringList{};
        QTest::newRow("submitted") << ""
                                   << "Submitted" << QStringList{"Beta Web"};
        QTest::newRow("approved") << ""
                                  << "Approved" << QStringList{"Gamma"};
        // Alpha Links has a record for Blog but none for Shop. For Shop it counts as not
        // submitted, without any record saying so.
        QTest::newRow("not submitted: no record") << ""
                                                  << "Not submitted" << QStringList{"Alpha Links"};
        // The one rejection belongs to Blog, so a filter that looked at records of other projects
        // would wrongly show Alpha Links here.
        QTest::newRow("rejected: none") << ""
                                        << "Rejected" << QStringList{};
        // Both conditions must hold: the text leaves Alpha Links and Gamma, and the status then
        // leaves Gamma.
        QTest::newRow("text and status") << "business"
                                         << "Approved" << QStringList{"Gamma"};
    }
    void filterAndStatusChoice()
    {
        QFETCH(QString, typed);
        QFETCH(QString, status);
        QFETCH(QStringList, shown);
        WriteStandardFiles();
        // Two records for Shop and one for Blog: the status filter must use the first two and
        // leave the third out.
        RecordBeforeStart("Shop", "Beta Web", "http://beta.example/", TSubmissionStatus::Submitted);
        RecordBeforeStart("Shop", "Gamma", "http://gamma.example/business/", TSubmissionStatus::Approved);
        RecordBeforeStart("Blog", "Alpha Links", "http://alpha.example/add", TSubmissionStatus::Rejected);
        F->Open();
        // The window has to be really shown, as isVisible() of the empty-list label below is false
        // inside a hidden window whatever the label's own state.
        QVERIFY(F->Show());
        QCOMPARE(Projects()->currentText(), QStringLiteral("Blog"));
        SelectProject("Shop");
        // Column 5 is the status column, with a text also for a directory that has no record.
        QCOMPARE(ShownColumn(List(), 5), (QStringList{"Not submitted", "Submitted", "Approved"}));

        // The text is typed key by key, so the list is narrowed again after every letter, as it is
        // for a person typing.
        QTest::keyClicks(F->Control<QLineEdit>(QStringLiteral("edtFilter")), typed);
        auto* statuses = F->Control<QComboBox>(QStringLiteral("cbxStatusFilter"));
        statuses->setCurrentIndex(statuses->findText(status));
        QCOMPARE(ShownColumn(List(), 0), shown);
        // The first number follows the filter and the second does not. With "WEB" typed the text
        // is "1 directory listed · 2 submitted for Shop", where the 2 are Beta Web and Gamma.
        QCOMPARE(StatusCount(), QStringLiteral("%1 %2 listed \u00B7 2 submitted for Shop")
                                    .arg(shown.size())
                                    .arg(shown.size() == 1 ? "directory" : "directories"));
        // Sorting works on the narrowed list.
        ClickListHeader(List(), 0);
        // The first click sorts upwards and this second one turns the order round, so the list
        // must equal the expected titles reversed.
        ClickListHeader(List(), 0);
        QStringList descending = shown;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(ShownColumn(List(), 0), descending);
        // The hint for an empty list also shows when the filter, not the store, leaves nothing.
        QCOMPARE(F->Control<QLabel>(QStringLiteral("lblEmptyList"))->isVisible(), shown.isEmpty());
    }

    // The count in the status bar is said with the plural form its number takes.
    void theCountIsSaidInTheNumbersForm_data()
    {
        // Zero and three take the plural, one the singular. The part after the dot appears only
        // for a project with records, so the rows for Shop end after "listed".
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("count");
        QTest::newRow("none") << "nothing like it"
                              << "Shop"
                              << "0 directories listed";
        QTest::newRow("one") << "gamma"
                             << "Shop"
                             << "1 directory listed";
        QTest::newRow("three") << ""
                               << "Shop"
                               << "3 directories listed";
        QTest::newRow("one, with records") << "alpha"
                                           << "Blog"
                                           << "1 directory listed \u00B7 1 submitted for Blog";
        // "al" finds Alpha Links by its title and Gamma by the "al" in its category Health, while
        // Beta Web has it in none of its texts. That makes two listed, with one record for Blog.
        QTest::newRow("two, with records") << "al"
                                           << "Blog"
                                           << "2 directories listed \u00B7 1 submitted for Blog";
    }
    void theCountIsSaidInTheNumbersForm()
    {
        QFETCH(QString, typed);
        QFETCH(QString, project);
        QFETCH(QString, count);
        WriteStandardFiles();
        // The single record is for Blog, which is why the rows for Shop expect no submitted part.
        RecordBeforeStart("Blog", "Alpha Links", "http://alpha.example/add", TSubmissionStatus::Submitted);
        F->Open();
        SelectProject(project);
        QTest::keyClicks(F->Control<QLineEdit>(QStringLiteral("edtFilter")), typed);
        QCOMPARE(StatusCount(), count);
    }

    // Changing the project must refresh the status column and the count without the directories
    // being loaded again.
    void statusColumnFollowsTheProject()
    {
        WriteStandardFiles();
        RecordBeforeStart("Blog", "Alpha Links", "http://alpha.example/add", TSubmissionStatus::Rejected);
        F->Open();
        QCOMPARE(ShownColumn(List(), 5), (QStringList{"Rejected", "Not submitted", "Not submitted"}));
        // A rejected entry counts as submitted too, since the form had been sent. The count is
        // therefore 1 although no row reads "Submitted".
        QCOMPARE(StatusCount(), QStringLiteral("3 directories listed \u00B7 1 submitted for Blog"));
        SelectProject("Shop");
        QCOMPARE(ShownColumn(List(), 5), (QStringList{"Not submitted", "Not submitted", "Not submitted"}));
        // With no records for the project the second half of the text is left out, not shown as "0
        // submitted".
        QCOMPARE(StatusCount(), QStringLiteral("3 directories listed"));
    }

    // Sets a status by hand through the dialog and follows it into the list and then into the
    // stored record.
    void statusAndNoteFromTheList()
    {
        WriteStandardFiles();
        F->Open();
        SelectProject("Shop");
        SelectListRow(List(), 1);
        // The script must exist before the action is triggered, because the modal dialog holds
        // trigger() until it is closed and the script is what closes it.
        TModalScript<TfrmSubmission> script([](TfrmSubmission& dialog) {
            auto* status = dialog.findChild<QComboBox*>(QStringLiteral("cbxStatus"));
            // The directory has no record yet, and the dialog shows that as "Not submitted".
            QCOMPARE(status->currentText(), QStringLiteral("Not submitted"));
            status->setCurrentIndex(status->findText(QStringLiteral("Approved")));
            QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("edtListingURL")),
                             "http://beta.example/arts/shop.html");
            QTest::keyClicks(dialog.findChild<QPlainTextEdit*>(QStringLiteral("memNote")), "Listed in Arts");
            dialog.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        });
        Action("actSetStatus")->trigger();
        // Without this check a dialog that did not open would go unnoticed, as the checks inside
        // the script would simply not run.
        QVERIFY(script.Ran);
        QCOMPARE(ShownColumn(List(), 5), (QStringList{"Not submitted", "Approved", "Not submitted"}));
        // Closed before the records are read, so the comparison below is with what the window left
        // in its store.
        F->Close();
        const QList<TSubmissionRecord> records = RecordsOf(F->Dir.Path(), "Shop");
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Directory.Title, QStringLiteral("Beta Web"));
        QCOMPARE(records[0].Status, TSubmissionStatus::Approved);
        QCOMPARE(records[0].Note, QStringLiteral("Listed in Arts"));
        QCOMPARE(records[0].ListingURL, QStringLiteral("http://beta.example/arts/shop.html"));
    }

    // ---- Recorded as it happens --------------------------------------------------------------------

    void aFormSentFromADirectoryPageIsRecorded()
    {
        // With a single project there is no need to select one: Shop is current as soon as the
        // window opens.
        F->Dir.Write(QLatin1String(ProjectsFileName), "^Shop^Ann^\r\n");
        // The second directory points elsewhere and must stay "Not submitted", which shows that
        // the sending is matched to the right row.
        WriteDataFile(F->Dir.File(QLatin1String(DirectoriesFileName)),
                      "^Local^" + FServer.Url("/submit").toUtf8() +
                          "^Cat^\r\n^Other^http://other.example/^\r\n");
        F->Open();
        QVERIFY(F->Show());
        SelectListRow(List(), 0);
        // Opening the page from the list ties the browser to this directory, and a form sent later
        // is recorded for it.
        F->Control<QPushButton>(QStringLiteral("btnGoDirectory"))->click();
        QVERIFY(F->WaitForLoad());
        // Filling is part of what makes a sending count, so the test waits for it to end before it
        // presses the page's button.
        F->Control<QAbstractButton>(QStringLiteral("btnFill"))->click();
        QVERIFY(F->WaitForFillToEnd());
        ClickInPage(*F, QStringLiteral("send"), [&] { return F->Browser()->Page()->title() == "thanks"; });
        QTRY_COMPARE(F->Browser()->Page()->title(), QStringLiteral("thanks"));
        // The record may follow the page's title by a moment, so the column is polled and not
        // compared once.
        QTRY_COMPARE(ShownColumn(List(), 5), (QStringList{"Submitted", "Not submitted"}));
        // The message has the time of sending in its middle, so its start and its end are compared
        // and the time is left out.
        QVERIFY2(StatusText().startsWith(QStringLiteral("Recorded: Shop submitted to Local at ")) &&
                     StatusText().endsWith(QStringLiteral(". Ctrl+Z takes it back.")),
                 qPrintable(StatusText()));
        QCOMPARE(StatusCount(), QStringLiteral("2 directories listed \u00B7 1 submitted for Shop"));

        // Kept across a restart, with the time of sending.
        F->Close();
        F->Open();
        QCOMPARE(ShownColumn(List(), 5), (QStringList{"Submitted", "Not submitted"}));
        const QList<TSubmissionRecord> sent = RecordsOf(F->Dir.Path(), "Shop");
        QCOMPARE(sent.size(), 1);
        // Two minutes of tolerance in either direction: enough for a slow run, and far too little
        // for a wrong date or a time shifted by a time zone.
        QVERIFY(qAbs(sent[0].Changed.secsTo(QDateTime::currentDateTimeUtc())) < 120);

        // Follows a rename of the project.
        TModalScript<TfrmProject> rename([](TfrmProject& dialog) {
            // The project is changed in the real dialog, so the rename takes the same path as a
            // person's edit.
            dialog.edtProjName->setText(QStringLiteral("Garden Shop"));
            QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        });
        Panel()->btnEditProjectClick();
        QVERIFY(rename.Ran);
        QCOMPARE(ShownColumn(List(), 5), (QStringList{"Submitted", "Not submitted"}));
        // Found under the new name and no longer under the old one: the record was moved, not
        // copied.
        QCOMPARE(RecordsOf(F->Dir.Path(), "Garden Shop").size(), 1);
        QCOMPARE(RecordsOf(F->Dir.Path(), "Shop").size(), 0);

        // Gone with the directory.
        SelectListRow(List(), 0);
        // The deletion takes the record along. One left behind would come to light if a directory
        // with the same title and address were added later.
        Panel()->btnDeleteDirectoryClick();
        QCOMPARE(StoreTitles(Panel()->Directories()), QStringList{"Other"});
        QCOMPARE(RecordsOf(F->Dir.Path(), "Garden Shop").size(), 0);
    }

    // What the person sent, and what only looks like it.
    void onlyThePersonSendingTheFilledFormIsRecorded_data()
    {
        // A sending counts when the person sent the form that was filled. The rows vary one
        // condition at a time: filled or not, which form, who sent it, and whether anything went
        // to the directory's site.
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QString>("send"); // "click" or "enter" on the element of id "send", or "" for none
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("recorded");

        QTest::newRow("the filled form, sent by a click") << true << "click" << QByteArray() << true;
        QTest::newRow("the filled form, sent by Enter in a box") << true << "enter" << QByteArray() << true;
        QTest::newRow("the form, not filled, sent by a click") << false << "click" << QByteArray() << false;
        // For values other than "click", "enter" and the empty one, the text is the id of the
        // button to press.
        QTest::newRow("the search beside it, sent by a click") << true << "search" << QByteArray() << false;
        QTest::newRow("the newsletter beside it, sent by a click")
            << true << "subscribe" << QByteArray() << false;
        // Filling raises change events, and the page answers by sending the form itself 100 ms
        // later. The row names no button, so no person took part and nothing may be recorded.
        QTest::newRow("the filled form, sent by the page itself")
            << true << ""
            << QByteArray("document.addEventListener('change', () => setTimeout(() => "
                          "document.getElementById('site').requestSubmit(), 100));")
            << false;
        // The page's own check on the person's submit: it holds the form back, or sends it itself.
        QTest::newRow("the filled form, held back by the page's check")
            << true << "click"
            << QByteArray("document.getElementById('site').addEventListener('submit', (e) => {"
                          " e.preventDefault(); document.title = 'held back'; });")
            << false;
        // submit() called by script raises no submit event, so the page's handler does not hold
        // the form back a second time. The sending starts 300 ms after the click and still counts
        // as the person's.
        QTest::newRow("the filled form, checked by the page, then sent by its submit()")
            << true << "click"
            << QByteArray("document.getElementById('site').addEventListener('submit', (e) => {"
                          " e.preventDefault(); setTimeout(() => e.target.submit(), 300); });")
            << true;
        // The post goes to another host and is expected to fail. The title is set in finally(), so
        // the test can go on whether the request fails or not.
        QTest::newRow("the filled form, held back; the page then posts to another site")
            << true << "click"
            << QByteArray(
                   "document.getElementById('site').addEventListener('submit', (e) => {"
                   " e.preventDefault(); fetch('http://127.0.0.2:9/count', {method: 'POST', body: 'x'})"
                   ".catch(() => {}).finally(() => { document.title = 'held back'; }); });")
            << false;
        // No page load takes place here: the form's data goes out in the background to the
        // directory's own site, which must count like an ordinary sending.
        QTest::newRow("the filled form, sent by the page through fetch")
            << true << "click"
            << QByteArray(
                   "document.getElementById('site').addEventListener('submit', (e) => {"
                   " e.preventDefault(); fetch('/thanks', {method: 'POST', body: new FormData(e.target)})"
                   ".then(() => { document.title = 'thanks'; }); });")
            << true;
    }
    // The three forms all lead to the same "thanks" page, so the page that follows cannot tell
    // which one was sent.
    void onlyThePersonSendingTheFilledFormIsRecorded()
    {
        QFETCH(bool, fill);
        QFETCH(QString, send);
        QFETCH(QByteArray, script);
        QFETCH(bool, recorded);
        TTestHttpServer::TResponse page;
        page.Body =
            "<!doctype html><html><head><title>submit</title></head><body style='margin:30px'>"
            "<form action='/thanks'><input name='q' id='query'><button id='search'>Search</button></form>"
            "<form id='site' method='post' action='/thanks'><input name='title' id='title'>"
            "<input name='email'><input type='submit' id='send' value='Send'></form>"
            "<form action='/thanks'><h3>Newsletter</h3><input type='email' name='newsletter_email' "
            "value='ann@example.org'><button id='subscribe'>Subscribe</button></form><script>" +
            script + "</script></body></html>";
        // Set again for every row, since the page contains that row's script.
        FServer.Route("/both", page);
        F->Dir.Write(QLatin1String(ProjectsFileName), "^Shop^Ann^\r\n");
        WriteDataFile(F->Dir.File(QLatin1String(DirectoriesFileName)),
                      "^Local^" + FServer.Url("/both").toUtf8() + "^Cat^\r\n");
        F->Open();
        QVERIFY(F->Show());
        SelectListRow(List(), 0);
        Panel()->OpenSelectedDirectory();
        QVERIFY(F->WaitForLoad());
        // The row without filling goes straight to the click, so the same form and the same button
        // must then give no record.
        if (fill) {
            F->Control<QAbstractButton>(QStringLiteral("btnFill"))->click();
            QVERIFY(F->WaitForFillToEnd());
        }
        // The page is done with the form: it went on, or it said why it kept it.
        const auto sent = [&] { return F->Browser()->Page()->title() != QLatin1String("submit"); };
        // Enter sends a form from within one of its boxes, so the title box is clicked first to
        // get the focus. The events go to the view's focus proxy, the inner widget through which
        // Qt WebEngine takes its input.
        if (send == QLatin1String("enter")) {
            QTest::mouseClick(F->Browser()->View()->focusProxy(), Qt::LeftButton, {},
                              ElementCentre(F->Browser()->Page(), QStringLiteral("title")));
            QTest::keyClick(F->Browser()->View()->focusProxy(), Qt::Key_Return);
        } else if (!send.isEmpty()) {
            // The word "click" stands for the form's own button, whose id is "send". "search" and
            // "subscribe" are ids already and are passed on as they are.
            ClickInPage(*F, send == QLatin1String("click") ? QStringLiteral("send") : send, sent);
        }
        // In every row the title ends up as something other than "submit", be it "thanks" or "held
        // back", so this wait also ends for forms that were not sent.
        QTRY_VERIFY(sent());
        // Gives a wrong record time to appear. Without the pause a row that expects "Not
        // submitted" would pass at once, before the panel could have recorded anything.
        QTest::qWait(300);
        QTRY_COMPARE(ShownColumn(List(), 5), QStringList{recorded ? "Submitted" : "Not submitted"});
        QCOMPARE(RecordsOf(F->Dir.Path(), "Shop").size(), recorded ? 1 : 0);
        if (!recorded)
            return;
        // A wrong record is taken back with Ctrl+Z.
        List()->setFocus();
        // The focus was moved to the list first, because a text box or the web page would take
        // Ctrl+Z as its own undo.
        QTest::keySequence(F->Window.get(), QKeySequence::Undo);
        // Compared at once, without polling: undo has done its work when the key press returns.
        QCOMPARE(ShownColumn(List(), 5), QStringList{"Not submitted"});
        QVERIFY(RecordsOf(F->Dir.Path(), "Shop").isEmpty());
        QCOMPARE(StatusText(), QStringLiteral("The record of Local for Shop is taken back."));
    }

    // A sending to a directory whose status was set by hand must not overwrite that status, its
    // note or its date. It is added to the record's history and can be taken back alone.
    void aStatusSetByHandStaysThroughAnotherSending()
    {
        // The project has an address and a title here, so there is something to fill in, and the
        // title can be found again in the record afterwards.
        F->Dir.Write(QLatin1String(ProjectsFileName),
                     "^Shop^Ann^^^^^^^^^http://shop.example/^Shop title^^^^^\r\n");
        WriteDataFile(F->Dir.File(QLatin1String(DirectoriesFileName)),
                      "^Local^" + FServer.Url("/submit").toUtf8() + "^Cat^\r\n");
        // Three days back, so that an unchanged date is easily told from one set by the new
        // sending.
        const QDateTime approved = QDateTime::currentDateTimeUtc().addDays(-3);
        RecordBeforeStart("Shop", "Local", FServer.Url("/submit"), TSubmissionStatus::Approved, "Listed",
                          approved);
        F->Open();
        QVERIFY(F->Show());
        SelectListRow(List(), 0);
        Panel()->OpenSelectedDirectory();
        QVERIFY(F->WaitForLoad());
        F->Control<QAbstractButton>(QStringLiteral("btnFill"))->click();
        QVERIFY(F->WaitForFillToEnd());
        ClickInPage(*F, QStringLiteral("send"), [&] { return F->Browser()->Page()->title() == "thanks"; });
        // The message differs from that of a first sending: it says "again" and names the status
        // that stays.
        QTRY_VERIFY2(StatusText().startsWith(QStringLiteral("A form was sent to Local again at ")) &&
                         StatusText().endsWith(
                             QStringLiteral("; its record stays Approved. Ctrl+Z takes the sending back.")),
                     qPrintable(StatusText()));
        // A second store object on the same folder, opened while the window is running, shows what
        // has already been written and not what the window holds in memory.
        TSubmissionRecords look(F->Dir.Path());
        QCOMPARE(look.Open(), QString());
        const TSubmissionRecord record = look.Record("Shop", {"Local", FServer.Url("/submit")});
        QCOMPARE(record.Status, TSubmissionStatus::Approved);
        QCOMPARE(record.Note, QStringLiteral("Listed"));
        // Compared in whole seconds, so a fraction of a second lost on the way through the store
        // does no harm.
        QCOMPARE(record.Changed.toSecsSinceEpoch(), approved.toSecsSinceEpoch());
        // The sending joins the history, with the lines Fill wrote; as the first known, it is the record's.
        QCOMPARE(record.Sendings.size(), 1);
        // The record had no date of submission before, as it was set by hand, so the first known
        // sending supplies it.
        QCOMPARE(record.Submitted, record.Sendings[0].Sent);
        QVERIFY(qAbs(record.Submitted.secsTo(QDateTime::currentDateTimeUtc())) < 120);
        QCOMPARE(record.Lines.Title, QStringLiteral("Shop title"));
        // Closed before the dialog and the undo work on the same store, and opened again
        // afterwards to read the new state.
        look.Close();
        // The dialog is opened only to read its history and is left with Cancel, so this look
        // changes nothing in the record.
        TModalScript<TfrmSubmission> shown([](TfrmSubmission& dialog) {
            const QString history = dialog.findChild<QLabel*>(QStringLiteral("lblHistory"))->text();
            QVERIFY2(history.contains(QStringLiteral("Submitted: ")) &&
                         history.contains(QStringLiteral("Status changed: ")) &&
                         history.contains(QStringLiteral("Title used: Shop title")),
                     qPrintable(history));
            dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        });
        Action("actSetStatus")->trigger();
        QVERIFY(shown.Ran);

        // The person takes the sending back: the record is as it was.
        Panel()->UndoDelete();
        // UndoDelete() takes back the last recorded sending as well as deletions, and the change
        // must be in the store when it returns.
        QCOMPARE(look.Open(), QString());
        const TSubmissionRecord undone = look.Record("Shop", {"Local", FServer.Url("/submit")});
        QCOMPARE(undone.Status, TSubmissionStatus::Approved);
        QVERIFY(undone.Sendings.isEmpty());
        // The submission date came from the sending that was taken back, so it has to go with it,
        // while the status set by hand stays.
        QVERIFY(!undone.Submitted.isValid());
    }

    void aFormSentElsewhereIsNotRecorded()
    {
        F->Dir.Write(QLatin1String(ProjectsFileName), "^Shop^Ann^\r\n");
        // The directory's own address is /thanks, the path on which the form below also ends. The
        // two addresses then differ by host name alone, and a comparison of paths would take them
        // for the same place.
        WriteDataFile(F->Dir.File(QLatin1String(DirectoriesFileName)),
                      "^Local^" + FServer.Url("/thanks").toUtf8() + "^Cat^\r\n");
        F->Open();
        SelectListRow(List(), 0);
        Panel()->OpenSelectedDirectory();
        QVERIFY(F->WaitForLoad());
        // The same server under another host name: another site.
        QVERIFY(F->Load(QStringLiteral("http://localhost:%1/submit").arg(FServer.Port())));
        // The form is sent by script on the page of the other host while the directory is still
        // selected in the list. That selection alone must not lead to a record.
        EvalInPage(F->Browser()->Page(), QStringLiteral("document.getElementById('send').click()"));
        QVERIFY(F->WaitForLoad());
        QCOMPARE(ShownColumn(List(), 5), QStringList{"Not submitted"});
        QVERIFY(RecordsOf(F->Dir.Path(), "Shop").isEmpty());
    }

    void recordsGoWithTheirProjectAndComeBackWithUndo()
    {
        WriteStandardFiles();
        // Skipped is a status set by hand, so this also shows that undo restores more than sent
        // forms.
        RecordBeforeStart("Shop", "Gamma", "http://gamma.example/business/", TSubmissionStatus::Skipped, "n");
        F->Open();
        QVERIFY(ShowActive());
        SelectProject("Shop");
        Panel()->btnDeleteProjectClick();
        // No answer is set for the message box, and the deletion goes through, so the fixture's
        // own answer is the one that agrees.
        QCOMPARE(F->Messages->Texts(), QStringList{"Delete the project \"Shop\"?"});
        QCOMPARE(Panel()->Projects().Count(), 1);
        // Read from the store while the window is open: the records go at once and not when the
        // program ends.
        QVERIFY(RecordsOf(F->Dir.Path(), "Shop").isEmpty());

        List()->setFocus();
        QTest::keySequence(F->Window.get(), QKeySequence::Undo);
        QCOMPARE(Panel()->Projects().Count(), 2);
        // Undo selects the restored project again, so the status column compared below is that of
        // Shop, not that of Blog.
        QCOMPARE(Projects()->currentText(), QStringLiteral("Shop"));
        QCOMPARE(RecordsOf(F->Dir.Path(), "Shop").size(), 1);
        QCOMPARE(ShownColumn(List(), 5), (QStringList{"Not submitted", "Not submitted", "Skipped"}));
        QVERIFY2(StatusText().contains(QStringLiteral("\"Shop\" is back")), qPrintable(StatusText()));
        // Kept in the file too.
        F->Window->SaveStoresNow();
        // Exactly one line: the project was neither lost nor written a second time by the undo.
        // The save just before makes the file current without closing the window.
        QCOMPARE(F->Dir.Read(QLatin1String(ProjectsFileName)).count("^Shop^"), 1);
    }

    // ---- Keyboard and undo ------------------------------------------------------------------------

    void deleteKeyAndUndoInTheList()
    {
        WriteStandardFiles();
        RecordBeforeStart("Shop", "Beta Web", "http://beta.example/", TSubmissionStatus::Submitted);
        F->Open();
        QVERIFY(ShowActive());
        SelectProject("Shop");
        SelectListRow(List(), 1);
        List()->setFocus();
        // One answer for one question. The first Delete uses up the Cancel and all three
        // directories stay; the second finds no answer waiting and goes through.
        F->Messages->Answers = {mrCancel};
        QTest::keyClick(List(), Qt::Key_Delete);
        QCOMPARE(F->Messages->Texts(), QStringList{DeleteDirectoryQuestion("Beta Web")});
        QCOMPARE(Panel()->Directories().Count(), 3);

        QTest::keyClick(List(), Qt::Key_Delete);
        QCOMPARE(StoreTitles(Panel()->Directories()), (QStringList{"Alpha Links", "Gamma"}));
        // Beta Web held the only record for Shop, so nothing is left once it is deleted.
        QVERIFY(RecordsOf(F->Dir.Path(), "Shop").isEmpty());

        QTest::keySequence(List(), QKeySequence::Undo);
        // A restored directory is added at the end and does not return to its old place, so Beta
        // Web moves from second to third. Its record comes back with it.
        QCOMPARE(StoreTitles(Panel()->Directories()), (QStringList{"Alpha Links", "Gamma", "Beta Web"}));
        QCOMPARE(ShownColumn(List(), 5), (QStringList{"Not submitted", "Not submitted", "Submitted"}));
        QCOMPARE(SelectedRowTitle(), QStringLiteral("Beta Web"));
        // One deletion, one undo.
        QTest::keySequence(List(), QKeySequence::Undo);
        // The second undo finds nothing to take back. A count of 4 would mean that the same
        // directory was restored twice.
        QCOMPARE(Panel()->Directories().Count(), 3);
        F->Close();
        // A fresh store object loads the files again, which proves that the restored directory and
        // its new place were saved.
        TDDirectories saved;
        saved.LoadAll();
        QCOMPARE(StoreTitles(saved), (QStringList{"Alpha Links", "Gamma", "Beta Web"}));
    }

    // Delete is a command in the list but an editing key in the filter box, and the box must keep
    // it for itself.
    void ctrlFFindsAndDeleteInTheFilterEditsText()
    {
        WriteStandardFiles();
        F->Open();
        QVERIFY(ShowActive());
        List()->setFocus();
        QTest::keySequence(F->Window.get(), QKeySequence::Find);
        auto* filter = F->Control<QLineEdit>(QStringLiteral("edtFilter"));
        // The focus was in the list before, so the shortcut alone has moved it here.
        QVERIFY(filter->hasFocus());
        QTest::keyClicks(filter, "beta");
        QCOMPARE(ShownColumn(List(), 0), QStringList{"Beta Web"});
        // Home puts the cursor before the "b", so Delete removes that letter and leaves "eta".
        QTest::keyClick(filter, Qt::Key_Home);
        QTest::keyClick(filter, Qt::Key_Delete);
        QCOMPARE(filter->text(), QStringLiteral("eta"));
        // No question was asked, which shows that the key did not reach the list's delete command.
        QVERIFY(F->Messages->Shown.isEmpty());
        QCOMPARE(Panel()->Directories().Count(), 3);
    }

    void projectCommandsActOnTheSelectedEntryWhenNamesRepeat_data()
    {
        // Two projects share the name Twin and differ in the first name, so a command that looked
        // its project up by name would hit the first one in both rows.
        QTest::addColumn<int>("entry");
        QTest::newRow("first Twin") << 0;
        QTest::newRow("second Twin") << 1;
    }
    void projectCommandsActOnTheSelectedEntryWhenNamesRepeat()
    {
        QFETCH(int, entry);
        F->Dir.Write(QLatin1String(ProjectsFileName), "^Twin^First^\r\n^Twin^Second^\r\n");
        F->Open();
        // Selected by position, as findText() would find the first Twin in both rows. The entry
        // number is used for the selector and for the store, so both must have the same order.
        Projects()->setCurrentIndex(entry);
        const QString firstName = Panel()->Projects().Record(entry).FirstName;
        TModalScript<TfrmProject> edit([&](TfrmProject& dialog) {
            // The dialog must be given the position of the record, and the first name proves that
            // it loaded that one.
            QCOMPARE(dialog.EditIndex, entry);
            QCOMPARE(dialog.edtFirstName->text(), firstName);
            dialog.reject();
        });
        Panel()->btnEditProjectClick();
        QVERIFY(edit.Ran);
        Projects()->setCurrentIndex(entry);
        Panel()->btnDeleteProjectClick();
        QCOMPARE(Panel()->Projects().Count(), 1);
        // The survivor tells which one was deleted: with entry 0 deleted the Second stays, with
        // entry 1 the First.
        QCOMPARE(Panel()->Projects().Record(0).FirstName,
                 QString::fromLatin1(entry == 0 ? "Second" : "First"));
    }

    // ---- Words ------------------------------------------------------------------------------------

    void anEmptyListSaysHowToFillIt()
    {
        // No data files are written in this test, so the window starts with an empty list.
        F->Open();
        QVERIFY(F->Show());
        auto* hint = F->Control<QLabel>(QStringLiteral("lblEmptyList"));
        QVERIFY(hint->isVisible());
        QVERIFY(hint->text().contains(QStringLiteral("Add Directory")));
        QVERIFY(hint->text().contains(QStringLiteral("Import")));
        // An ampersand in the text gives a button its Alt key, and the tip has to mention that
        // key. The button's name is passed to the check so that a failure tells which one it was.
        for (const char* name : {"btnAddDirectory", "btnEditDirectory", "btnDeleteDirectory",
                                 "btnGoDirectory", "btnAddProject", "btnEditProject", "btnDeleteProject"}) {
            auto* button = F->Control<QPushButton>(QLatin1String(name));
            QVERIFY2(button->text().contains(QLatin1Char('&')), name);
            QVERIFY2(button->toolTip().contains(QStringLiteral("Alt+")), name);
        }
    }

    // ---- A database that cannot be opened ----------------------------------------------------------

    void anUnusableDatabaseIsReportedOnce_data()
    {
        // Two ways for the database to be unusable: a folder by that name cannot be opened as a
        // file, and a file of garbage can be opened but is no database.
        QTest::addColumn<bool>("folder");
        QTest::newRow("a folder in its place") << true;
        QTest::newRow("garbage bytes") << false;
    }
    void anUnusableDatabaseIsReportedOnce()
    {
        QFETCH(bool, folder);
        WriteStandardFiles();
        // Kept in a variable, as the same bytes are compared with the file at the end.
        const QByteArray garbage(4096, '\x5a');
        if (folder)
            QVERIFY(QDir(F->Dir.Path()).mkdir(QLatin1String(SubmissionsFileName)));
        else
            F->Dir.Write(QLatin1String(SubmissionsFileName), garbage);
        F->Open();
        // One message for the whole start, although several parts of the panel ask for records
        // while the list is filled.
        QCOMPARE(F->Messages->Shown.size(), 1);
        QVERIFY2(F->Messages->Shown[0].Text.contains(QLatin1String(SubmissionsFileName)),
                 qPrintable(F->Messages->Shown[0].Text));
        // The directories are kept in a file of their own, so the list is complete even without
        // the records.
        QCOMPARE(ShownColumn(List(), 0), (QStringList{"Alpha Links", "Beta Web", "Gamma"}));
        QCOMPARE(StatusCount(), QStringLiteral("3 directories listed"));
        // The list still works: filtering, deleting, statuses that cannot be kept.
        QTest::keyClicks(F->Control<QLineEdit>(QStringLiteral("edtFilter")), "gamma");
        QCOMPARE(ShownColumn(List(), 0), QStringList{"Gamma"});
        SelectListRow(List(), 0);
        // Deleting a directory also reaches for its records, which are not available here. The
        // deletion must work all the same.
        Panel()->btnDeleteDirectoryClick();
        QCOMPARE(Panel()->Directories().Count(), 2);
        // After closing, what stood in the database's place must be as it was: the program may not
        // replace or empty a file it could not read, as someone may still want to rescue it.
        F->Close();
        if (folder)
            QVERIFY(QFileInfo(F->Dir.File(QLatin1String(SubmissionsFileName))).isDir());
        else
            QCOMPARE(F->Dir.Read(QLatin1String(SubmissionsFileName)), garbage);
    }

    // ---- CSV in and out ----------------------------------------------------------------------------

    void importThroughTheCommand_data()
    {
        // "explained" lists lines that must be among the left-out rows, written as
        // "line|title|why". It need not name them all.
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("explained");
        // The address comes before the title here, so the columns have to be told apart by their
        // headings and not by position.
        QTest::newRow("well-formed") << QByteArray("URL,Title,Category\r\nhttp://new.example/,New,Arts\r\n")
                                     << QStringList{"New"} << "1 directories added, 0 skipped, 0 refused."
                                     << QStringList{};
        QTest::newRow("quoted") << QByteArray("Title,URL,Category\r\n\"Comma, \"\"Quoted\"\"\",new.example,"
                                              "\"A,B\"\r\n")
                                << QStringList{"Comma, \"Quoted\""}
                                << "1 directories added, 0 skipped, 0 refused." << QStringList{};
        // A line break inside quotes belongs to the field. The file has two rows of data, though
        // the first one runs over two lines.
        QTest::newRow("multi-line category")
            << QByteArray("Title,URL,Category\r\nLines,http://l.example/,\"one\r\ntwo\"\r\nNext,http://"
                          "n.example/,x\r\n")
            << QStringList{"Lines", "Next"} << "2 directories added, 0 skipped, 0 refused." << QStringList{};
        QTest::newRow("duplicate")
            << QByteArray("Title,URL\r\nbeta web,http://b2.example/\r\nFresh,http://f.example/\r\n"
                          "FRESH,http://f2.example/\r\n")
            << QStringList{"Fresh"} << "1 directories added, 2 skipped, 0 refused."
            << QStringList{"2|beta web|The list has this title already.",
                           "4|FRESH|The title repeats line 3."};
        // Two kinds of refusal: a row without an address, and one whose address is a script and
        // not a web address. The good row after them must still be added.
        QTest::newRow("malformed") << QByteArray("Title,URL\r\nNo address,\r\nScript,javascript:alert(1)\r\n"
                                                 "Fine,http://fine.example/\r\n")
                                   << QStringList{"Fine"} << "1 directories added, 0 skipped, 2 refused."
                                   << QStringList{"2|No address|It has no address."};
    }
    void importThroughTheCommand()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, titles);
        QFETCH(QString, summary);
        QFETCH(QStringList, explained);
        WriteStandardFiles();
        F->Dir.Write(QStringLiteral("in.csv"), csv);
        F->Open();
        AnswerFiles(F->Dir.File(QStringLiteral("in.csv")));
        QStringList leftOut;
        // When the result page does not come, the script returns early, nothing is added, and the
        // comparison of titles below fails.
        TModalScript<TfrmImport> script([&leftOut](TfrmImport& dialog) {
            if (!ReadList(dialog))
                return;
            // Read before btnAdd is clicked, while the dialog and its table are still there.
            leftOut = LeftOutRows(dialog);
            Click(dialog, "btnAdd");
        });
        Action("actImportCsv")->trigger();
        QVERIFY(script.Ran);
        // New directories are added after the existing ones, in the order of the file.
        QCOMPARE(StoreTitles(Panel()->Directories()),
                 QStringList({"Alpha Links", "Beta Web", "Gamma"}) + titles);
        QCOMPARE(ShownColumn(List(), 0).size(), 3 + titles.size());
        // Skipped and refused rows are told in the dialog and the status bar, with no message box.
        QCOMPARE(F->Messages->Shown.size(), 0);
        for (const QString& line : explained)
            QVERIFY2(leftOut.contains(line), qPrintable(leftOut.join(QLatin1Char('\n'))));
        QCOMPARE(StatusText(), summary);
        F->Close();
        TDDirectories saved;
        saved.LoadAll();
        // Counted in a store loaded afresh, so the import has reached the file and not just the
        // list.
        QCOMPARE(saved.Count(), 3 + titles.size());
    }

    void importOfAnUnreadableFileIsReported()
    {
        WriteStandardFiles();
        // A folder by the file's name exists but cannot be read as a file, whatever the rights of
        // the user who runs the tests.
        QVERIFY(QDir(F->Dir.Path()).mkdir(QStringLiteral("in.csv")));
        F->Open();
        AnswerFiles(F->Dir.File(QStringLiteral("in.csv")));
        Action("actImportCsv")->trigger();
        // No dialog script is set up here: the error has to come in a message box, before any
        // import dialog opens.
        QCOMPARE(F->Messages->Shown.size(), 1);
        QCOMPARE(F->Messages->Shown[0].Kind, TMsgKind::Error);
        QVERIFY2(F->Messages->Shown[0].Text.contains(QStringLiteral("in.csv")),
                 qPrintable(F->Messages->Shown[0].Text));
        QCOMPARE(Panel()->Directories().Count(), 3);
    }

    // A public list with a header of its own: the guesses shown, the user's changes in the preview, the
    // repeats counted and added anyway, the rows left out saved whole.
    void importDialogMapsColumnsAndPreviews()
    {
        // The saved left-out rows are read back by Python's CSV reader, an independent check of
        // the format. Without Python that part cannot be done, so the test is skipped.
        if (TPythonCsv::Python().isEmpty())
            QSKIP("python3 is not installed");
        WriteStandardFiles();
        F->Open();
        AnswerFiles(QStringLiteral(QUILLON_TEST_DATA_DIR "/lists/public-list.csv"));
        QStringList guessed, previewFirst, previewChanged, leftOut;
        QString summary;
        TModalScript<TfrmImport> script([&](TfrmImport& dialog) {
            for (int c = 0; c < 4; ++c)
                guessed.append(dialog.ColumnChoice(c)->currentText());
            // Taken from the guesses alone, before any choice is changed, to have something to
            // compare the later preview with.
            previewFirst = PreviewRow(dialog, 0);
            // Pricing holds the category here, and the score is an Alexa figure.
            dialog.ColumnChoice(3)->setCurrentIndex(int(TColumnMeaning::Category));
            // The meanings and score targets are used as positions in their combo boxes, so the
            // entries must stand in the order of the enums.
            dialog.findChild<QComboBox*>(QStringLiteral("cbxScores"))
                ->setCurrentIndex(int(TScoreTarget::Alexa));
            // Against the first preview, "Free" moves from the fourth place to the third and 72
            // from the fifth to the sixth.
            previewChanged = PreviewRow(dialog, 0);
            // A meaning goes to one column: Title on Score takes it from Website.
            dialog.ColumnChoice(1)->setCurrentIndex(int(TColumnMeaning::Title));
            // If the first column did not lose its meaning, the script ends here and the empty
            // summary makes the test fail.
            if (dialog.ColumnChoice(0)->currentIndex() != int(TColumnMeaning::Ignored))
                return;
            // Puts the two columns back as they were guessed, so that the reading below works with
            // title and score in their right places.
            dialog.ColumnChoice(0)->setCurrentIndex(int(TColumnMeaning::Title));
            dialog.ColumnChoice(1)->setCurrentIndex(int(TColumnMeaning::Score));
            if (!ReadList(dialog))
                return;
            // The summary is read before the repeats are chosen, so it still counts them apart
            // from the new rows.
            summary = dialog.findChild<QLabel*>(QStringLiteral("lblSummary"))->text();
            // Turns the 7 repeats from left out into added. The table is read right after it and
            // must have changed at once.
            dialog.findChild<QRadioButton*>(QStringLiteral("rbAddRepeats"))->click();
            leftOut = LeftOutRows(dialog);
            Click(dialog, "btnSaveLeftOut");
            Click(dialog, "btnAdd");
        });
        // Importing asks for the list to open, and saving the left-out rows asks where to write
        // them. The kind of question decides which path is given, so the source list is not
        // written over.
        Panel()->SetFileChooser(
            [this](TDirectoryPanel::TFileQuestion question, const QString&, const QString&) {
                return question == TDirectoryPanel::TFileQuestion::Open
                           ? QStringLiteral(QUILLON_TEST_DATA_DIR "/lists/public-list.csv")
                           : F->Dir.File(QStringLiteral("left-out.csv"));
            });
        Action("actImportCsv")->trigger();
        QVERIFY(script.Ran);
        QCOMPARE(guessed, (QStringList{"Title", "Score (DA, DR)", "Address", "Type"}));
        QCOMPARE(previewFirst, (QStringList{"Launch Board", "https://launchboard.example/submit", "", "Free",
                                            "72", "", ""}));
        QCOMPARE(previewChanged, (QStringList{"Launch Board", "https://launchboard.example/submit", "Free",
                                              "", "", "72", ""}));
        // The numbers add up: 7 new, 7 repeats and 2 refused make 16, and the repeats split into 6
        // by address and 1 by title.
        QCOMPARE(summary,
                 QStringLiteral("16 rows read: 7 new, 7 repeat a listed directory or an earlier row (6 "
                                "by the site's address, 1 by the title), 2 refused."));
        // With the repeats added, only the refused rows are left out.
        QCOMPARE(leftOut, (QStringList{"13|Nowhere Listing|It has no address.",
                                       "14|Script Row|\"javascript:alert(1)\" is not a web address (http or "
                                       "https)."}));
        const TPythonCsv saved(F->Dir.File(QStringLiteral("left-out.csv")));
        QVERIFY2(saved.Error.isEmpty(), qPrintable(saved.Error));
        // A header line and the two refused rows.
        QCOMPARE(saved.Rows.size(), 3);
        QCOMPARE(saved.Rows[1].mid(0, 3), (QStringList{"13", "It has no address.", "Nowhere Listing"}));
        // The 3 from the start plus 7 new and 7 repeats.
        QCOMPARE(Panel()->Directories().Count(), 3 + 14);
        // Records 0 to 2 were there before, so number 3 is the first one imported. It must carry
        // the user's changed choices, not the guesses.
        QCOMPARE(Panel()->Directories().Record(3).AlexaRank(), QStringLiteral("72"));
        QCOMPARE(Panel()->Directories().Record(3).Category(), QStringLiteral("Free"));
        QCOMPARE(StatusText(), QStringLiteral("14 directories added, 0 skipped, 2 refused."));
    }

    // Cancel while a long list is read stops the reading; nothing is added, and the dialog stays open.
    void importCancelledWhileReadingAddsNothing()
    {
        WriteStandardFiles();
        QByteArray text = "Title,URL\r\n";
        // Long enough that the reading is still going on when Cancel is pressed. A short list
        // could be finished by then and there would be nothing to stop.
        for (int i = 0; i < 600000; ++i)
            text +=
                "Directory " + QByteArray::number(i) + ",http://d" + QByteArray::number(i) + ".example/\r\n";
        F->Dir.Write(QStringLiteral("long.csv"), text);
        F->Open();
        AnswerFiles(F->Dir.File(QStringLiteral("long.csv")));
        bool cancelled = false, stayed = false;
        QString told;
        TModalScript<TfrmImport> script([&](TfrmImport& dialog) {
            Click(dialog, "btnRead");
            // Asked right after the click has returned: the reading goes on in the background and
            // leaves the dialog usable.
            cancelled = dialog.Reading();
            Click(dialog, "btnCancel");
            // Cancelling is a request, and the reading ends some time later, so the state is
            // polled.
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.Reading(), 20000);
            stayed = dialog.isVisible();
            told = dialog.findChild<QLabel*>(QStringLiteral("lblReadStatus"))->text();
            // The first Cancel stopped the reading; this second one closes the dialog and lets
            // trigger() return.
            Click(dialog, "btnCancel");
        });
        Action("actImportCsv")->trigger();
        QVERIFY(script.Ran);
        // Shows that there really was a reading to cancel, without which the checks below would
        // prove little.
        QVERIFY(cancelled);
        QVERIFY(stayed);
        QCOMPARE(told, QStringLiteral("Reading was cancelled; nothing was added."));
        QCOMPARE(Panel()->Directories().Count(), 3);
        QCOMPARE(ShownColumn(List(), 0).size(), 3);
    }

    // A table copied from a web page: the clipboard's HTML is read, its script and links as text only.
    void importFromTheClipboard_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("html");
        QTest::addColumn<QStringList>("titles");
        // The expected titles contain an ampersand, angle brackets and letters beyond ASCII, so
        // the page's text has to come out decoded and without its markup.
        QTest::newRow("a web page's table")
            << "clipboard-page.html" << true
            << QStringList{"List Nest & Co", "Page <One>", "Nested", "Café ☕ Lists"};
        QTest::newRow("a spreadsheet's rows") << "clipboard-spreadsheet.tsv" << false
                                              << QStringList{"Grow Lists", "Maker Shelf", "Quiet Index"};
    }
    void importFromTheClipboard()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, html);
        QFETCH(QStringList, titles);
        QFile file(QStringLiteral(QUILLON_TEST_DATA_DIR "/lists/") + fixture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The clipboard takes ownership in setMimeData(), so the object is not deleted here.
        auto* data = new QMimeData;
        const QString content = QString::fromUtf8(file.readAll());
        if (html) {
            data->setHtml(content);
            // A browser puts plain text beside the HTML. This text lacks the table's rows, so an
            // import that preferred it would give other titles.
            data->setText(QStringLiteral("List Nest & Co\tsubmit here"));
        } else {
            data->setText(content);
        }
        QGuiApplication::clipboard()->setMimeData(data);
        WriteStandardFiles();
        F->Open();
        TModalScript<TfrmImport> script([](TfrmImport& dialog) {
            if (ReadList(dialog))
                Click(dialog, "btnAdd");
        });
        Action("actImportClipboard")->trigger();
        QVERIFY(script.Ran);
        // The titles come after the three from the start, in the order of the table.
        QCOMPARE(StoreTitles(Panel()->Directories()),
                 QStringList({"Alpha Links", "Beta Web", "Gamma"}) + titles);
    }

    // ---- Checking the list ----------------------------------------------------------------------

    // One directory for each kind of answer, on loopback servers; a short deadline for the silent one.
    void WriteCheckedList(TTestHttpServer& site, TTestHttpServer& other)
    {
        // /gone is given no route, so the server's answer to an unknown path serves as the case
        // "Gone".
        TTestHttpServer::TResponse page;
        page.Body = "<html>submit here</html>";
        site.Route("/ok", page);
        other.Route("/new", page);
        // The new address is on the other server, so the redirect leads to another host and not
        // just to another path.
        site.Route("/moved", TTestHttpServer::Redirect(other.Url(QStringLiteral("/new")).toUtf8()));
        TTestHttpServer::TResponse parked;
        parked.Body = "<html>This domain is for sale. Buy this domain.</html>";
        site.Route("/parked", parked);
        TTestHttpServer::TResponse picture;
        picture.Body = "GIF89a";
        // The type in the answer says that this is a picture, and the check must report it as not
        // being a web page although the request succeeds.
        picture.ContentType = "image/gif";
        site.Route("/picture", picture);
        TTestHttpServer::TResponse silent;
        silent.Silent = true;
        site.Route("/silent", silent);
        F->Dir.Write(QLatin1String(ProjectsFileName), "^Shop^Ann^\r\n");
        // The order of these lines is the order of the results the tests compare, so a new case
        // has to be added there as well.
        QByteArray lines;
        for (const auto& [title, path] :
             std::initializer_list<std::pair<const char*, const char*>>{{"Fine", "/ok"},
                                                                        {"Moving", "/moved"},
                                                                        {"Gone Away", "/gone"},
                                                                        {"Quiet", "/silent"},
                                                                        {"Picture", "/picture"},
                                                                        {"Parked Place", "/parked"}})
            lines += "^" + QByteArray(title) + "^" + site.Url(QLatin1String(path)).toUtf8() + "^^^^^^\r\n";
        F->WriteDirectories(lines);
    }
    // Keeps the wait for the silent server at about two seconds. The deadline lies above the other
    // two limits, and the servers are local, so those that answer have ample time.
    static TSiteCheckLimits ShortCheckLimits()
    {
        TSiteCheckLimits limits;
        limits.ConnectTimeoutMs = limits.IdleTimeoutMs = 1500;
        limits.DeadlineMs = 2000;
        return limits;
    }
    // Results in the order of the view, which is that of the store as long as no sorting or filter
    // is set.
    QStringList CheckedColumn() const { return ShownColumn(List(), TDirectoryListModel::colChecked); }

    void checkShowsEachKindOfAnswerAndKeepsIt()
    {
        TTestHttpServer site;
        // A second loopback address gives the other server a host of its own.
        TTestHttpServer other(QHostAddress(QStringLiteral("127.0.0.2")));
        WriteCheckedList(site, other);
        F->Open();
        // The limits belong to the panel, so they can be set only after the window is open and
        // must be in place before the check starts.
        Panel()->SetCheckLimits(ShortCheckLimits());
        // Six empty texts: a directory that was not checked shows nothing, not a result of its
        // own.
        QCOMPARE(CheckedColumn(), QStringList(6, QString()));
        TModalScript<TfrmCheck> script([](TfrmCheck& dialog) {
            // Fewer checks at a time than there are directories, so some must wait for their turn,
            // and the results must still land in the right rows.
            dialog.findChild<QSpinBox*>(QStringLiteral("spnConcurrency"))->setValue(4);
            Click(dialog, "btnCheck");
        });
        Action("actCheckDirectories")->trigger();
        QVERIFY(script.Ran);
        const QStringList expected{"OK", "Moved", "Gone", "No answer", "Not a web page", "Parked"};
        QCOMPARE(CheckedColumn(), expected);
        // The start of the summary is enough here, as the column above has already shown each
        // result.
        QVERIFY2(StatusText().startsWith(QStringLiteral("6 directories checked: 1 OK, 1 Moved, 1 Gone")),
                 qPrintable(StatusText()));

        // The filter shows one result.
        auto* filter = F->Control<QComboBox>(QStringLiteral("cbxStatusFilter"));
        filter->setCurrentIndex(filter->findText(QStringLiteral("Checked: Gone")));
        QCOMPARE(ShownColumn(List(), 0), QStringList{"Gone Away"});
        // Back to the full list, because the rows used below are counted without a filter.
        filter->setCurrentIndex(0);

        // A result's tip tells when it was found, and where a moved site went.
        const QModelIndex moved = List()->model()->index(1, TDirectoryListModel::colChecked);
        const QString tip = moved.data(Qt::ToolTipRole).toString();
        // The date is formatted in the same way as in the tip, through the default locale, so the
        // test does not depend on the language of the machine.
        QVERIFY2(tip.startsWith(QStringLiteral("Checked ") +
                                QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)),
                 qPrintable(tip));
        QVERIFY2(tip.endsWith(QStringLiteral("\nMoved to ") + other.Url(QStringLiteral("/new"))),
                 qPrintable(tip));
        QVERIFY(List()
                    ->model()
                    ->index(0, TDirectoryListModel::colChecked)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .startsWith(QStringLiteral("Checked ")));

        // The moved one takes its new address from its row's menu.
        Panel()->SelectDirectory(1);
        Panel()->TakeNewAddressClick();
        QCOMPARE(Panel()->Directories().Record(1).URL, other.Url(QStringLiteral("/new")));
        // Taking the address also turns "Moved" into "OK" without a new check, since the site had
        // answered there.
        QCOMPARE(CheckedColumn().at(1), QStringLiteral("OK"));

        // The results are kept: a new start shows them.
        F->Close();
        F->Open();
        // The second result stays "OK" after the restart, so the change made by taking the address
        // was kept along with the results of the check.
        QCOMPARE(CheckedColumn(), (QStringList{"OK", "OK", "Gone", "No answer", "Not a web page", "Parked"}));
        QVERIFY(List()
                    ->model()
                    ->index(2, TDirectoryListModel::colChecked)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .startsWith(QStringLiteral("Checked ")));
    }

    void deletingTheUnreachableCanBeUndone()
    {
        TTestHttpServer site;
        TTestHttpServer other(QHostAddress(QStringLiteral("127.0.0.2")));
        WriteCheckedList(site, other);
        // The record on a directory that will be deleted shows whether undo brings back more than
        // the line in the list.
        RecordBeforeStart("Shop", "Gone Away", site.Url(QStringLiteral("/gone")), TSubmissionStatus::Rejected,
                          "they closed");
        F->Open();
        Panel()->SetCheckLimits(ShortCheckLimits());
        TModalScript<TfrmCheck> script([](TfrmCheck& dialog) { Click(dialog, "btnCheck"); });
        Action("actCheckDirectories")->trigger();
        QVERIFY(script.Ran);
        // The first attempt is cancelled and must leave all six; the second gets no such answer
        // and deletes.
        F->Messages->Answers = {mrCancel};
        Action("actDeleteUnreachable")->trigger();
        QCOMPARE(Panel()->Directories().Count(), 6);
        // The two are Gone Away and Quiet. The moved, parked and picture sites did answer, so they
        // do not count as unreachable.
        QVERIFY2(F->Messages->Shown.last().Text.startsWith(QStringLiteral("Delete the 2 directories")),
                 qPrintable(F->Messages->Shown.last().Text));
        Action("actDeleteUnreachable")->trigger();
        QCOMPARE(StoreTitles(Panel()->Directories()),
                 (QStringList{"Fine", "Moving", "Picture", "Parked Place"}));
        QVERIFY(RecordsOf(F->Dir.Path(), "Shop").isEmpty());
        Action("actUndoDelete")->trigger();
        // One undo restores both directories, at the end of the list and in their old order.
        QCOMPARE(StoreTitles(Panel()->Directories()),
                 (QStringList{"Fine", "Moving", "Picture", "Parked Place", "Gone Away", "Quiet"}));
        // Rows 4 and 5 are the restored ones, and their check results have come back with them.
        QCOMPARE(CheckedColumn().mid(4), (QStringList{"Gone", "No answer"}));
        const QList<TSubmissionRecord> records = RecordsOf(F->Dir.Path(), "Shop");
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Note, QStringLiteral("they closed"));
    }

    // Cancel stops the check: the answers so far are kept, the others stay unchecked.
    void checkCancelled()
    {
        TTestHttpServer site;
        TTestHttpServer::TResponse silent;
        silent.Silent = true;
        site.Route("/silent", silent);
        QByteArray lines;
        // A different query for each line makes 30 distinct addresses, all of which lead to the
        // one silent route.
        for (int i = 0; i < 30; ++i)
            lines += "^Quiet " + QByteArray::number(i) + "^" + site.Url(QStringLiteral("/silent")).toUtf8() +
                     "?" + QByteArray::number(i) + "^^^^^^\r\n";
        F->WriteDirectories(lines);
        F->Open();
        TSiteCheckLimits limits = ShortCheckLimits();
        // A minute for every limit, so no check can run out of time during the test. Whatever ends
        // here was ended by Cancel.
        limits.DeadlineMs = limits.ConnectTimeoutMs = limits.IdleTimeoutMs = 60000;
        Panel()->SetCheckLimits(limits);
        bool wasChecking = false;
        TModalScript<TfrmCheck> script([&](TfrmCheck& dialog) {
            Click(dialog, "btnCheck");
            // The number of checks at a time is left as the dialog sets it, and 16 requests arrive
            // before any is answered. The other 14 directories are still waiting then.
            if (!QTest::qWaitFor([&site] { return site.Requests.size() >= 16; }, 10000))
                return;
            wasChecking = dialog.Checking();
            Click(dialog, "btnCancel");
        });
        Action("actCheckDirectories")->trigger();
        QVERIFY(script.Ran);
        QVERIFY(wasChecking);
        // Still 16 after the cancel: none of the waiting directories was started any more.
        QCOMPARE(site.Requests.size(), 16);
        // The 16 that were under way have no result either. A check broken off by the user must
        // not be kept as "No answer".
        QCOMPARE(CheckedColumn(), QStringList(30, QString()));
        // The open requests are dropped too, and the server notices this a little later, hence the
        // polling.
        QTRY_COMPARE(site.OpenConnections(), 0);
    }

    void exportsReadBackByPython()
    {
        if (TPythonCsv::Python().isEmpty())
            QSKIP("python3 is not installed");
        WriteStandardFiles();
        // The note holds what is hard for a CSV file: a leading equals sign, a comma, quotes and a
        // line break.
        RecordBeforeStart("Shop", "Beta Web", "http://beta.example/", TSubmissionStatus::Rejected,
                          "=1+1, \"no\"\nsecond line");
        F->Open();
        SelectProject("Shop");
        AnswerFiles(F->Dir.File(QStringLiteral("list.csv")));
        Action("actExportCsv")->trigger();
        const TPythonCsv list(F->Dir.File(QStringLiteral("list.csv")));
        QVERIFY2(list.Error.isEmpty(), qPrintable(list.Error));
        // A header and three directories. The filter is empty, so the whole list is exported.
        QCOMPARE(list.Rows.size(), 4);
        QCOMPARE(list.Rows[0].mid(0, 2), (QStringList{"Title", "URL"}));
        QCOMPARE(list.Rows[2].mid(0, 2), (QStringList{"Beta Web", "http://beta.example/"}));

        // A name typed without its extension gets it.
        AnswerFiles(F->Dir.File(QStringLiteral("report")));
        Action("actExportReport")->trigger();
        const TPythonCsv report(F->Dir.File(QStringLiteral("report.csv")));
        QVERIFY2(report.Error.isEmpty(), qPrintable(report.Error));
        QCOMPARE(report.Rows.size(),
                 15); // a title, 9 heading lines, an empty line, the header, 3 directories
        QCOMPARE(report.Rows[1], (QStringList{"Project", "Shop"}));
        // Row 0 is the title, 1 to 9 the headings, 10 the empty line and 11 the header, so the
        // directories take rows 12 to 14.
        QCOMPARE(report.Rows[12].mid(0, 4),
                 (QStringList{"Alpha Links", "http://alpha.example/add", "Business", "Not submitted"}));
        QCOMPARE(report.Rows[13].mid(0, 4),
                 (QStringList{"Beta Web", "http://beta.example/", "Arts", "Rejected"}));
        // The apostrophe in front keeps a spreadsheet from running the note as a formula. The rest
        // of the note must come through unchanged, its line break included.
        QVERIFY(report.Rows[13][7].startsWith(QStringLiteral("'=1+1, \"no\"")));
        QVERIFY(report.Rows[13][7].endsWith(QStringLiteral("second line")));
        QVERIFY(F->Messages->Shown.isEmpty());
    }

    // The printable report of the list's filtered part, read back by another program's PDF reader.
    void reportOfTheFilteredListAsPdf()
    {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QSKIP("pdftotext is not installed");
        F->Dir.Write(QLatin1String(ProjectsFileName), "^Shop^Ann^\r\n");
        QByteArray list;
        // Every fourth one is a Bike directory: 0, 4, 8 and so on to 196, which makes 50 of 200.
        for (int i = 0; i < 200; ++i)
            list += QStringLiteral("^%1 Links %2^http://d%2.example/^Cat^\r\n")
                        .arg(i % 4 ? QStringLiteral("Web") : QStringLiteral("Bike"))
                        .arg(i)
                        .toUtf8();
        F->WriteDirectories(list);
        // One record lies inside the filter and the next one outside it. The report must count the
        // first and leave out the second, although both are for Shop.
        RecordBeforeStart("Shop", "Bike Links 4", "http://d4.example/", TSubmissionStatus::Approved,
                          "Thanks");
        RecordBeforeStart("Shop", "Web Links 5", "http://d5.example/", TSubmissionStatus::Rejected);
        F->Open();
        SelectProject("Shop");
        F->Control<QLineEdit>(QStringLiteral("edtFilter"))->setText(QStringLiteral("bike"));
        QCOMPARE(List()->model()->rowCount(), 50);
        AnswerFiles(F->Dir.File(QStringLiteral("report.pdf")));
        Action("actExportReport")->trigger();
        QVERIFY(F->Messages->Shown.isEmpty());
        QProcess reader;
        // The dash sends the text to standard output, and -layout keeps the cells of a table row
        // on one line.
        reader.start(pdftotext, {QStringLiteral("-layout"), F->Dir.File(QStringLiteral("report.pdf")),
                                 QStringLiteral("-")});
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(reader.exitCode(), 0);
        // The layout pads columns with spaces. simplified() turns every run of white space into a
        // single space, so a label and its number can be searched for as one text.
        const QString text = QString::fromUtf8(reader.readAllStandardOutput()).simplified();
        QVERIFY2(text.contains(QStringLiteral("Submission report for Shop")), qPrintable(text.left(400)));
        // (the PDF joins "fi" into one glyph, so the test reads up to "filter")
        QVERIFY2(text.contains(QStringLiteral("Directories 50 of 200 listed (the list's ")),
                 qPrintable(text.left(600)));
        // 50 listed, less the one approved.
        QVERIFY(text.contains(QStringLiteral("Not submitted 49")));
        QVERIFY(text.contains(QStringLiteral("Approved 1")));
        // The rejection was recorded for Web Links 5, which the filter hides, so it must not be
        // counted.
        QVERIFY(text.contains(QStringLiteral("Rejected 0")));
        // The last of the 50, so the table was printed to its end.
        QVERIFY(text.contains(QStringLiteral("Bike Links 196")));
        QVERIFY(text.contains(QStringLiteral("Thanks")));
        QVERIFY(!text.contains(QStringLiteral("Web Links")));
        QVERIFY(StatusText().contains(QStringLiteral("(50 directories) was saved to")));
    }

    // ---- Remembered state ----------------------------------------------------------------------------

    void stateComesBackAfterARestart()
    {
        WriteStandardFiles();
        F->Open();
        QVERIFY(F->Show());
        SelectProject("Shop");
        // Two clicks on the category header give the downward order: Health, Business, Arts.
        ClickListHeader(List(), 1);
        ClickListHeader(List(), 1);
        // An odd width that neither a default nor a fit to the contents is likely to give by
        // chance.
        List()->header()->resizeSection(0, 211);
        QCOMPARE(ShownColumn(List(), 1), (QStringList{"Health", "Business", "Arts"}));
        SelectListRow(List(), 1);
        // Kept as the record's number, since a row number means something only under the present
        // sorting. Row 1 is Business, which is Alpha Links.
        const int opened = RecordOfRow(List(), 1);
        DirectoryPanelIn(F->Window.get())->OpenSelectedDirectory();
        // Another row is selected after the opening, so the check after the restart can tell the
        // opened directory from the one selected last.
        SelectListRow(List(), 0);
        F->Window->close();
        F->Close();
        // The state of the list goes to the file for window state, and the user's settings file
        // must stay free of it.
        QVERIFY(QSettings(WindowStateFileName(), QSettings::IniFormat).contains("DirectoryList/SortColumn"));
        QVERIFY(!F->Dir.Read(QLatin1String(SettingsFileName)).contains("DirectoryList"));

        F->Open();
        QCOMPARE(Projects()->currentText(), QStringLiteral("Shop"));
        QCOMPARE(ShownColumn(List(), 1), (QStringList{"Health", "Business", "Arts"}));
        // The header marks a downward order with a triangle in front of its text.
        QVERIFY(List()->model()->headerData(1, Qt::Horizontal).toString().startsWith(QChar(0x25BC)));
        QCOMPARE(List()->header()->sectionSize(0), 211);
        QVERIFY(F->Show());
        // Compared before and after showing, because columns are also fitted to their contents
        // when the list first shows, and that must not replace a remembered width.
        QCOMPARE(List()->header()->sectionSize(0), 211);
        QCOMPARE(DirectoryPanelIn(F->Window.get())->SelectedDirectory(), opened);
        // The next click on the same header turns the order round, as before the restart.
        ClickListHeader(List(), 1);
        QCOMPARE(ShownColumn(List(), 1), (QStringList{"Arts", "Business", "Health"}));
    }

    // Columns fit their contents when the filled list first shows, unless their widths were remembered: a
    // remembered width stays, a column without one still fits.
    void columnsFitTheirContentsUnlessRemembered_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<int>("titleWidth");
        QTest::newRow("nothing remembered") << QString() << 0;
        // Only one width is stored, for column 0. The category column has none and must still be
        // fitted.
        QTest::newRow("the title's width remembered") << QStringLiteral("77") << 77;
    }
    void columnsFitTheirContentsUnlessRemembered()
    {
        QFETCH(QString, remembered);
        QFETCH(int, titleWidth);
        const QString longTitle = QStringLiteral("A directory with a title far longer than the others");
        const QString longCategory = QStringLiteral("Regional and local business, long");
        F->Dir.Write(QLatin1String(ProjectsFileName), "^Shop^Ann^\r\n");
        // The long line is added last, so the fit has to take in more than the first rows.
        F->WriteDirectories(StandardDirectories + "^" + longTitle.toUtf8() + "^http://long.example/^" +
                            longCategory.toUtf8() + "^Free^1^100^^\r\n");
        // The settings object is a temporary, destroyed at the end of the statement. Its value is
        // thereby written before the window opens and reads it.
        if (!remembered.isEmpty())
            QSettings(WindowStateFileName(), QSettings::IniFormat)
                .setValue(QStringLiteral("DirectoryList/ColumnWidths"), remembered);
        F->Open();
        QVERIFY(F->Show());
        // Measured with the font of the list itself. The column must be wider than the bare text,
        // as a cell also needs its margins.
        const QFontMetrics metrics(List()->font());
        if (titleWidth > 0)
            QCOMPARE(List()->header()->sectionSize(0), titleWidth);
        else
            QVERIFY(List()->header()->sectionSize(0) > metrics.horizontalAdvance(longTitle));
        // Holds for both rows of data, as neither has a remembered width for this column.
        QVERIFY(List()->header()->sectionSize(1) > metrics.horizontalAdvance(longCategory));
    }

private:
    // Reads the first column of the selected row. With nothing selected it gives an empty string,
    // so a comparison fails cleanly instead of using an invalid index.
    QString SelectedRowTitle() const
    {
        const QModelIndexList rows = List()->selectionModel()->selectedRows();
        return rows.isEmpty() ? QString() : rows.first().data().toString();
    }
};

// Provides main() with an application object and runs the private slots. The class is declared in
// a source file and not in a header, so the output of moc has to be included after it.
QTEST_MAIN(TestDirectoryPanel)
#include "tst_directorypanel.moc"
