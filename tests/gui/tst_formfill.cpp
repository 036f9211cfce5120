/*
 * Runs the program's form fill against pages from a local HTTP server and compares the field
 * values and status text it leaves. A typical test serves markup through Open or OpenForm, calls
 * Fill, then reads the page back with scripts run by Eval. One window and one server are shared by
 * the whole run, while init writes the sample project anew before every row. A test that needs
 * other project data changes a copy and calls UseProject again before it opens its page. Where
 * live pages are not enough, the listing and the writes by name are called directly.
 */
#include "browser/UFormFill.h"
#include "support/BrowserTestSupport.h"
#include "support/DirectoryPanelSupport.h"
#include "support/SampleProject.h"
#include "support/TestHttpServer.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace {

// Makes a JavaScript string literal by letting JSON do the escaping: the text goes into a
// one-element array and the brackets are cut off, so a"b becomes ["a\"b"] and then "a\"b". The
// compact format matters, because just one character is dropped at each end and the indented
// format would leave line breaks and spaces behind.
QString JsString(const QString& text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

} // namespace

class TestFormFill : public QObject
{
    Q_OBJECT

    std::unique_ptr<TBrowserTestWindow> FWindow;
    // Lives as long as the test object, so pages opened by different tests share one origin. That
    // origin is also what hostileValuesLandExactly hands to FillPageFields.
    TTestHttpServer FServer;
    // Counts up over the whole run and is not reset between tests, so no two pages opened through
    // Open share an address.
    int FPageCount = 0;

    // Usable from initTestCase until cleanupTestCase, since it goes through the window without a
    // null check.
    TEmbeddedWB* Browser() const { return FWindow->Browser(); }
    QWebEnginePage* Page() const { return Browser()->Page(); }

    // Can be called more than once in a test: init has already run it with the sample project, and
    // tests such as derivedValues call it again with a changed copy. A failing check in a helper
    // like this leaves the helper only, though Qt Test still records the failure.
    void UseProject(const TDProject& project)
    {
        // The project is the user's only one, as Projects.dat holds it when the window opens.
        QVERIFY(FWindow->Messages->Shown.isEmpty());
        // The file has to be written before Open, or the window would come up with the projects of
        // the test before.
        FWindow->WriteProjects(QList<TDProject>{project});
        FWindow->Open();
        ProjectSelectorIn(FWindow->Window.get())->setCurrentIndex(0);
    }
    // Serves the HTML under a new address and opens it.
    void Open(const QByteArray& html, const QByteArray& contentType = "text/html; charset=utf-8")
    {
        // The first page is /page1, as the counter is raised before it is used.
        const QByteArray path = "/page" + QByteArray::number(++FPageCount);
        TTestHttpServer::TResponse response;
        response.Body = html;
        response.ContentType = contentType;
        // The route must exist before the load below asks for it.
        FServer.Route(path, response);
        QVERIFY(FWindow->LoadDirectory(FServer.Url(QString::fromLatin1(path))));
    }
    // The fields are inserted as markup without any escaping, so callers write the tags
    // themselves. They all land in one form, which keeps them within reach of AllValues.
    void OpenForm(const QByteArray& fields)
    {
        Open("<!doctype html><html><body><form>" + fields + "</form></body></html>");
    }
    // Runs in the top-level document; tests that look into a frame reach it from there through
    // contentDocument.
    QVariant Eval(const QString& script) const { return EvalInPage(Page(), script); }
    // The values of every element of the top-level document bearing the name, in document order.
    QStringList Values(const QString& name) const
    {
        // The names compare exactly, case and blanks included, so "logo" does not find "Logo".
        // Array.from turns the live node list into a plain array of strings that can be carried
        // back to C++.
        return Eval(QStringLiteral("Array.from(document.getElementsByName(%1), e => e.value)")
                        .arg(JsString(name)))
            .toStringList();
    }
    // Gives the first element's value. The fallback text keeps a field that is not on the page
    // apart from one that is there and empty, which matters wherever an empty string is expected.
    QString Value(const QString& name) const { return Values(name).value(0, QStringLiteral("<missing>")); }
    void Fill() const { FWindow->FillSayingYesToThePassword(); }
    QString Status() const { return FWindow->Control<QLabel>("MainStatusPanel")->text(); }
    // The value of every element of every form, in form order.
    QStringList AllValues() const
    {
        // Reaches fields without a name, which Values cannot find. The elements of a form include
        // its buttons, so expected lists also hold texts such as "Search" and "Add"; fields
        // outside a form or inside a frame are not covered.
        return Eval(QStringLiteral(
                        "Array.from(document.forms).flatMap(f => Array.from(f.elements, e => e.value))"))
            .toStringList();
    }

private slots:
    void initTestCase()
    {
        FWindow = std::make_unique<TBrowserTestWindow>();
        // A failure here stops the run before the first test, which is needed because init and
        // cleanup both go through Messages.
        QVERIFY(FWindow->Messages);
    }
    // Runs before every data row, not once per test function, so a row cannot inherit the project
    // or the cleared selection of the row before.
    void init() { UseProject(SampleProject()); }
    // Any message recorded during a row fails that row, even if the fields came out right.
    void cleanup() { QVERIFY(FWindow->Messages->Shown.isEmpty()); }
    // Members are destroyed in reverse order of declaration, which would take the server away
    // before the window. The reset ends the window first.
    void cleanupTestCase() { FWindow.reset(); }

    // Each row gives a field name and the sample project's value expected in it. "untouched" is
    // the text the box starts with, so it stands for no write at all.
    void typicalNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");

        QTest::newRow("first_name") << "first_name"
                                    << "Ada";
        QTest::newRow("lastname") << "lastname"
                                  << "Lovelace";
        QTest::newRow("username") << "username"
                                  << "ada_l";
        // A name holding "user" gets the login, not the person's name, although "name" is part of
        // it as well.
        QTest::newRow("user_name") << "user_name"
                                   << "ada_l";
        QTest::newRow("email_address") << "email_address"
                                       << "ada@example.org";
        QTest::newRow("website_url") << "website_url"
                                     << "http://ada.example.org/";
        QTest::newRow("site_title") << "site_title"
                                    << "Engines";
        // This row and the two after it expect the page with the links, while website_url above
        // expects the site's address: the ending "url" alone does not decide.
        QTest::newRow("recip_url") << "recip_url"
                                   << "http://ada.example.org/links.html";
        QTest::newRow("source_url") << "source_url"
                                    << "http://ada.example.org/links.html";
        QTest::newRow("directory_url") << "directory_url"
                                       << "http://ada.example.org/links.html";
        QTest::newRow("state_province") << "state_province"
                                        << "Middlesex";
        QTest::newRow("postal_zip") << "postal_zip"
                                    << "NW1 2AB";
        QTest::newRow("description") << "description"
                                     << "Notes on engines";
        // The password goes into password boxes only.
        QTest::newRow("confirm_password") << "confirm_password"
                                          << "untouched";
        // The sample project fills no category box; later tests use one as the field that must
        // stay as it was.
        QTest::newRow("category") << "category"
                                  << "untouched";
        // Recognising a name ignores case here. Writing by name does not, as
        // setFormFieldValueContract shows.
        QTest::newRow("Email, capital E") << "Email"
                                          << "ada@example.org";
    }
    void typicalNames()
    {
        QFETCH(QString, name);
        // The second box has a name that no rule should take, so a write that spills over to a
        // neighbour is caught too.
        OpenForm("<input name='" + name.toUtf8() + "' value='untouched'><input name='other' value='x'>");
        Fill();
        // QTEST compares with the current row's column of the given name, so "expected" must match
        // the column added in the data function.
        QTEST(Value(name), "expected");
        QCOMPARE(Value("other"), QStringLiteral("x"));
    }

    void onlyWhatAPersonEditsAsTextIsWritten()
    {
        // Names such as title, state, email, city and zip are filled on text boxes elsewhere in
        // these tests. Here it is the kind of control, or its being disabled or read-only, that
        // has to keep the value.
        OpenForm("<input type=hidden name=return_url value=/thanks.html>"
                 "<input type=hidden name=form_title_token value=t0k3n>"
                 "<input type=submit name=submit_url value=Send>"
                 "<input type=button name=preview_title value=Preview>"
                 "<input type=reset name=reset_name value=Reset>"
                 "<button type=submit name=title value=go>Send</button>"
                 "<input type=file name=logo_url>"
                 "<input type=checkbox name=state value=on>"
                 "<input type=radio name=state value=a><input type=radio name=state value=b checked>"
                 "<input name=email value=old disabled>"
                 "<fieldset disabled><input name=city value=Paris></fieldset>"
                 "<input name=address value=kept readonly>"
                 "<input type=number name=zip value=5>"
                 "<input type=date name=update_state>"
                 "<input type=password name=password>"
                 "<textarea name=description>old text</textarea>"
                 "<input type=email name=contact_email>");
        Fill();
        QCOMPARE(Value("return_url"), QStringLiteral("/thanks.html"));
        QCOMPARE(Value("form_title_token"), QStringLiteral("t0k3n"));
        QCOMPARE(Value("submit_url"), QStringLiteral("Send"));
        QCOMPARE(Value("preview_title"), QStringLiteral("Preview"));
        QCOMPARE(Value("reset_name"), QStringLiteral("Reset"));
        QCOMPARE(Value("title"), QStringLiteral("go"));
        QCOMPARE(Value("logo_url"), QString());
        // A checkbox and two radio buttons share this name, so three values come back in document
        // order.
        QCOMPARE(Values("state"), (QStringList{"on", "a", "b"}));
        // The value of a tick box or radio button stays the same when it is switched, so the ticks
        // need a check of their own.
        QCOMPARE(Eval("Array.from(document.getElementsByName('state'), e => e.checked)").toList(),
                 (QVariantList{false, false, true}));
        QCOMPARE(Value("email"), QStringLiteral("old"));
        QCOMPARE(Value("city"), QStringLiteral("Paris"));
        QCOMPARE(Value("address"), QStringLiteral("kept"));
        QCOMPARE(Value("zip"), QStringLiteral("5")); // a number box refuses "NW1 2AB": it keeps its value
        QCOMPARE(Value("update_state"), QString());
        QCOMPARE(Value("password"), QStringLiteral("p4ss"));
        QCOMPARE(Value("description"), QStringLiteral("Notes on engines"));
        QCOMPARE(Value("contact_email"), QStringLiteral("ada@example.org"));
        // The three are password, description and contact_email. The number box is not counted,
        // although its name is a known one.
        QCOMPARE(Status(), QStringLiteral("Filled 3 fields"));
        // The write by name passes over a hidden box as well and reports that nothing was written.
        QCOMPARE(SetPageField(*Browser(), "return_url", "x"), false);
    }

    void listBoxTakesOnlyAMatchingOption_data()
    {
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("status");

        // The project's state is Middlesex. It matches the text a person sees, and the field then
        // holds that option's value, MX.
        QTest::newRow("visible text")
            << QByteArray("<option value=KT>Kent</option><option value=MX>Middlesex</option>") << "MX"
            << "Filled 1 field";
        // The comparison trims and ignores case, but the option itself is not changed: the field
        // reports the value with its blanks and capitals.
        QTest::newRow("value, case and blanks aside")
            << QByteArray("<option value=kent>Kent</option><option value=' MIDDLESEX '>The county</option>")
            << " MIDDLESEX "
            << "Filled 1 field";
        // An option without a value attribute reports its text with outer blanks stripped, which
        // is why the expected value has no line breaks.
        QTest::newRow("text with blanks inside the tag")
            << QByteArray("<option>Kent</option><option>\n   middlesex\n</option>") << "middlesex"
            << "Filled 1 field";
        // A list box whose state is not on offer counts as nothing recognised, so the status is
        // the same as for a page without known fields.
        QTest::newRow("no such option keeps the choice")
            << QByteArray("<option>Kent</option><option selected>Surrey</option>") << "Surrey"
            << "No fields recognised on this page";
        QTest::newRow("no such option keeps the first")
            << QByteArray("<option value=''>Choose</option><option>Kent</option>") << ""
            << "No fields recognised on this page";
        // Kent is expected because a single-choice list starts on its first option. A search for
        // the state within the text would have picked the second.
        QTest::newRow("part of a text is no match")
            << QByteArray("<option>Kent</option><option>Middlesex, England</option>") << "Kent"
            << "No fields recognised on this page";
    }
    void listBoxTakesOnlyAMatchingOption()
    {
        QFETCH(QByteArray, options);
        // The list box is the only field on the page, so the status speaks for it alone.
        OpenForm("<select name=state>" + options + "</select>");
        Fill();
        QTEST(Value("state"), "expected");
        QTEST(Status(), "status");
    }

    void thePageHearsOfEveryWrite()
    {
        // Listeners as a page's own script keeps them: each event recorded with the value it saw, and a
        // model that follows the fields only through their events.
        Open(R"(<!doctype html><form id=f>
            <input name=title><textarea name=description></textarea>
            <select name=state><option>Kent</option><option>Middlesex</option></select>
            <input type=hidden name=email_token value=h><input name=category value=c>
            <button type=submit name=url disabled>Send</button></form>
            <script>
            window.heard = [];
            window.model = {};
            for (const type of ['input', 'change'])
                document.addEventListener(type, (e) => {
                    heard.push([e.type, e.target.name, e.target.value, e.bubbles, e.eventPhase]);
                    model[e.target.name] = e.target.value;
                    document.querySelector('button').disabled = !model.title;
                });
            </script>)");
        Fill();
        // Each entry holds the event type, the field's name, its value at that moment, whether it
        // bubbles, and the phase. Reading the value inside the listener proves that it was written
        // before the event went out.
        const QVariantList heard = Eval("window.heard").toList();
        const auto event = [](const char* type, const char* name, const QString& value) {
            return QVariant(QVariantList{type, name, value, true, 3}); // 3: heard while bubbling
        };
        // The whole list is compared, so it fixes three things: input comes before change, fields
        // follow in document order, and nothing is sent for email_token or category, which are not
        // written.
        QCOMPARE(heard,
                 (QVariantList{event("input", "title", "Engines"), event("change", "title", "Engines"),
                               event("input", "description", "Notes on engines"),
                               event("change", "description", "Notes on engines"),
                               event("input", "state", "Middlesex"), event("change", "state", "Middlesex")}));
        // JSON.stringify lists properties in the order they were first set, so this text also
        // depends on the order in which the fields were announced.
        QCOMPARE(
            Eval("JSON.stringify(window.model)").toString(),
            QStringLiteral(R"({"title":"Engines","description":"Notes on engines","state":"Middlesex"})"));
        // The page's listener enables the button once its model has a title, so a fill that wrote
        // the value without events would leave it disabled.
        QCOMPARE(Eval("document.querySelector('button').disabled").toBool(), false);
        QCOMPARE(Value("email_token"), QStringLiteral("h"));
        QCOMPARE(Value("category"), QStringLiteral("c"));
    }

    void aPageRedefiningValueCannotInterceptIt()
    {
        // The page swaps the value property of the prototypes for its own, and on some elements for one
        // that throws, as script frameworks do to watch their fields. The values must still reach the
        // fields (what the form would send), and a framework comparing the field with what it last saw
        // must notice the change.
        Open(R"(<!doctype html><form id=f>
            <input name=title><input name=email><textarea name=description></textarea>
            <select name=state><option>Kent</option><option>Middlesex</option></select></form>
            <script>
            window.swallowed = [];
            const real = {};
            for (const type of [HTMLInputElement, HTMLTextAreaElement, HTMLSelectElement]) {
                real[type.name] = Object.getOwnPropertyDescriptor(type.prototype, 'value');
                Object.defineProperty(type.prototype, 'value', {
                    configurable: true,
                    get() { return real[type.name].get.call(this); },
                    set(v) { swallowed.push(v); }
                });
            }
            Object.defineProperty(HTMLSelectElement.prototype, 'selectedIndex',
                                  {set(v) { swallowed.push(v); }});
            Object.defineProperty(HTMLInputElement.prototype, 'type', {get() { return 'hidden'; }});
            for (const name of ['email', 'description'])
                Object.defineProperty(document.getElementsByName(name)[0], 'value', {
                    get() { return 'fake'; },
                    set(v) { throw new Error('refused'); }
                });
            const tracked = {};
            window.noticed = [];
            document.addEventListener('input', (e) => {
                if (!(e.target instanceof HTMLInputElement))
                    return;
                const now = real.HTMLInputElement.get.call(e.target);
                if (now !== tracked[e.target.name]) {
                    tracked[e.target.name] = now;
                    noticed.push(e.target.name + '=' + now);
                }
            });
            </script>)");
        // The page also claims that every input is of type hidden. A fill that asked the type
        // property in the ordinary way would take title and email for hidden boxes and skip them.
        Fill();
        // FormData collects what the browser holds for each field and does not go through the
        // replaced value property, so the page's "fake" getter cannot colour the result.
        QCOMPARE(Eval("JSON.stringify(Array.from(new FormData(document.getElementById('f'))))").toString(),
                 QStringLiteral(R"([["title","Engines"],["email","ada@example.org"],)"
                                R"(["description","Notes on engines"],["state","Middlesex"]])"));
        // The replaced setters note each value they are given, for selectedIndex as for value, so
        // zero means that the writes went past them.
        QCOMPARE(Eval("window.swallowed.length").toInt(), 0);
        // The listener returns early for anything but an input element, so the text area and the
        // list box are missing here by design of the page. A box is noted when its real value
        // differs from the one remembered, which is undefined at first.
        QCOMPARE(Eval("window.noticed").toStringList(),
                 (QStringList{"title=Engines", "email=ada@example.org"}));
        QCOMPARE(Status(), QStringLiteral("Filled 4 fields"));
    }

    void fieldsKnownOnlyByAutocomplete()
    {
        // Several boxes have no name at all, so autocomplete is all there is to go by. Words in
        // front of the field's own token, as in "section-a family-name" and "billing email", must
        // not hide it.
        OpenForm("<input autocomplete=name><input autocomplete=given-name><input autocomplete='section-a "
                 "family-name'><input name=f4 autocomplete=username><input type=password "
                 "autocomplete=new-password><input name=f6 autocomplete='billing email'><input "
                 "autocomplete=url><textarea autocomplete=street-address></textarea><input "
                 "autocomplete=address-level2><input autocomplete=address-level1><input "
                 "autocomplete=postal-code><input name=phone_name autocomplete=tel value=0123>"
                 "<input name=f13 autocomplete=organization value=keep><input name=f14 autocomplete=off "
                 "value=keep>");
        Fill();
        // The entries follow the boxes in order, read through AllValues because most have no name.
        // phone_name keeps 0123: its name holds "name", but autocomplete says tell a telephone
        // number, and that wins.
        QCOMPARE(AllValues(), (QStringList{"Ada Lovelace", "Ada", "Lovelace", "ada_l", "p4ss",
                                           "ada@example.org", "http://ada.example.org/", "1 Analytical Way",
                                           "London", "Middlesex", "NW1 2AB", "0123", "keep", "keep"}));
        // Fourteen boxes less the three that keep their text: tel, organization and off.
        QCOMPARE(Status(), QStringLiteral("Filled 11 fields"));
    }

    void fieldsKnownOnlyByTheirLabels()
    {
        // Each field has its caption in a different place: a label tied by id or wrapped around
        // it, aria attributes, a placeholder, the table cell before it, or plain text in front.
        // The names field_a to field_m say nothing, so a fill can come from the caption alone.
        Open(R"(<!doctype html><form>
            <label for=a>Your e-mail</label> <input id=a name=field_a>
            <label>Site title <small>(60 characters at most)</small> <input name=field_b></label>
            <input name=field_c aria-label="Description">
            <span id=kw>Keywords</span><input name=field_d aria-labelledby=kw>
            <input name=field_e placeholder="www.example.com - Website URL">
            <table><tr><td>Contact name:</td><td><input name=field_f></td></tr>
                   <tr><th>City</th><td><input name=field_g value=keep></td>
                       <td><input name=field_h value=keep></td></tr></table>
            <p>Postal code: <b>*</b><br><input name=field_i></p>
            <div>Reciprocal link</div><input name=field_j>
            <label for=k>Comments (your name and e-mail)</label><textarea id=k name=field_k>keep</textarea>
            <p>Anything <input name=field_l value=keep></p>
            <label>Region
                <select name=field_m><option>Kent</option><option>Middlesex</option></select></label>
            <label>Site title <input name="title;x"></label><label>Your e-mail <input name=" zip "></label>
            <label>Your e-mail <input name=first_choice></label>
            </form>)");
        Fill();
        // Some keep their text on purpose. The second box after "City" is not the city, and
        // "Comments (your name and e-mail)" is not read as a name or an e-mail for what stands in
        // its brackets. The box named " zip " gets the e-mail address, because its label decides
        // and not the name with blanks.
        QCOMPARE(AllValues(), (QStringList{"ada@example.org", "Engines", "Notes on engines", "engines, notes",
                                           "http://ada.example.org/", "Ada Lovelace", "London", "keep",
                                           "NW1 2AB", "http://ada.example.org/links.html", "keep", "keep",
                                           "Middlesex", "Engines", "ada@example.org", "ada@example.org"}));
    }

    void hintsTurnedOffInTheSettings()
    {
        FWindow->Dir.Write(QStringLiteral("quillon.ini"),
                           "[Settings]\r\nUpdateBaseURL=http://127.0.0.1:9/\r\n"
                           "FillByHints=0\r\n");
        // The program has to be told to read its settings again; the window stays open across the
        // change.
        ReloadProgramSettings();
        OpenForm("<input autocomplete=email><label>Title <input name=f2></label><input name=email>");
        Fill();
        // The settings are put back before the first comparison, because a failing QCOMPARE leaves
        // the test at once and would carry the switch into the tests after it.
        FWindow->Dir.Write(QStringLiteral("quillon.ini"),
                           "[Settings]\r\nUpdateBaseURL=http://127.0.0.1:9/\r\n");
        ReloadProgramSettings();
        // With hints off, just the box whose name attribute is email is filled. The one with
        // autocomplete and the one labelled Title stay empty.
        QCOMPARE(AllValues(), (QStringList{"", "", "ada@example.org"}));
        // Without the labels, the boxes left are named by their names.
        QCOMPARE(Status(), QString::fromUtf8("Filled 1 field \u00b7 Left for you: f2"));
        // Fills the same page again without loading it anew. The key is now absent from the
        // settings, and the result shows that hints count when it is.
        Fill();
        QCOMPARE(AllValues(), (QStringList{"ada@example.org", "Engines", "ada@example.org"}));
    }

    void searchFormBesideTheSubmissionForm()
    {
        // Search boxes keep their text unless a name rule names them: a label or placeholder that would
        // read as a field of the project does not count for a search box.
        Open(R"(<!doctype html>
            <form action=/search><input name=q placeholder="Search keywords" value=garden>
            <select name=where><option>All</option><option>Middlesex</option></select>
            <input type=submit value=Search></form>
            <form action=/near><input type=search name=s aria-label="Town or postcode" value=tools></form>
            <div role=search><form action=/local><label>City <input name=c value=Leeds></label></form></div>
            <form action=/find><input name=keywords value=seeds><input type=submit value=Find></form>
            <form action=/add method=post><label>Site title <input name=t></label>
            <label>Site URL <input name=u></label><input type=submit value=Add></form>)");
        // The list box offers Middlesex, and the labels and placeholders mention keywords, a town
        // and a city, so every search form here gives the fill something it could mistake for a
        // project field.
        Fill();
        // A form with a keywords box beside the submission form is a search, and is left alone.
        QCOMPARE(AllValues(), (QStringList{"garden", "All", "Search", "tools", "Leeds", "seeds", "Find",
                                           "Engines", "http://ada.example.org/", "Add"}));
        // The two fields are the title and the address in the form that posts to /add. The box
        // named keywords is one a name rule would fill on another page, as samplePages shows with
        // submit-basic.html.
        QCOMPARE(Status(), QString::fromUtf8("Filled 2 fields \u00b7 the search form left alone"));
    }

    void statusAfterFill()
    {
        OpenForm("<input name=category value=x><input name=comments>");
        // Emptied first so that the text compared below can only come from this fill.
        FWindow->Control<QLabel>("MainStatusPanel")->clear();
        Fill();
        QCOMPARE(Status(), QStringLiteral("No fields recognised on this page"));
        Open("<!doctype html><p>No form here</p>");
        Fill();
        QCOMPARE(Status(), QStringLiteral("No fields recognised on this page"));
        // Each box counts, not each name: two titles and one e-mail make three.
        OpenForm("<input name=title><input name=title><input name=email>");
        Fill();
        QCOMPARE(Status(), QStringLiteral("Filled 3 fields"));
        FWindow->Control<QLabel>("MainStatusPanel")->clear();
        // An index of -1 selects nothing in a combo box. The panel was cleared just before, so its
        // staying empty shows that the fill wrote no status either.
        ProjectSelectorIn(FWindow->Window.get())->setCurrentIndex(-1);
        Fill();
        QCOMPARE(Status(), QString()); // no project: nothing happens
    }

    void twoFormsWithASharedName()
    {
        // Both forms hold a project field besides the shared e-mail box, and the fill must not
        // stop at the first form or at the first element with the name.
        Open("<form><input name=email><input name=city></form>"
             "<form><input name=email><input name=zip></form>");
        Fill();
        QCOMPARE(Values("email"), (QStringList{"ada@example.org", "ada@example.org"}));
        QCOMPARE(Value("city"), QStringLiteral("London"));
        QCOMPARE(Value("zip"), QStringLiteral("NW1 2AB"));
    }

    void repeatedNameFillsEveryField()
    {
        // The text area has the same name as the two boxes but is another kind of element, so all
        // three must be found and written by one name.
        OpenForm("<input name=title><input name=title><textarea name=title></textarea>");
        Fill();
        QCOMPARE(Values("title"), (QStringList{"Engines", "Engines", "Engines"}));
    }

    void formsInFramesOfThePagesSiteAreFilledLikeThePage()
    {
        // Each part holds one field of the site, so each is a submission form as much as the others.
        Open(
            "<form><input name=city><input name=url></form>"
            "<iframe srcdoc=\"<form lang=fr><label>Nom <input name=n value=inner></label><input name=title "
            "value=inner></form><iframe srcdoc='<textarea name=description></textarea>'></iframe>\"></iframe>"
            "<iframe style='display:none' srcdoc=\"<input name=zip value=hidden>\"></iframe>");
        // A script expression for the first frame's document, extended by the checks below. A
        // srcdoc frame has its parent's origin, so the page may reach into it.
        const QString inner = QStringLiteral("document.querySelector('iframe').contentDocument");
        // Waits for the frame within the frame, and below for the hidden one, so that the fill
        // finds their documents in place.
        QTRY_COMPARE(Eval(inner + ".querySelector('iframe').contentDocument.readyState").toString(),
                     QStringLiteral("complete"));
        QTRY_COMPARE(Eval("document.querySelectorAll('iframe')[1].contentDocument.readyState").toString(),
                     QStringLiteral("complete"));
        Fill();
        QCOMPARE(AllValues(), (QStringList{"London", "http://ada.example.org/"}));
        // The frame's own language reads its labels; a frame in the frame is reached too.
        QCOMPARE(Eval("Array.from(" + inner + ".forms[0].elements, e => e.value)").toStringList(),
                 (QStringList{"Lovelace", "Engines"}));
        QCOMPARE(Eval(inner + ".querySelector('iframe').contentDocument.querySelector('textarea').value")
                     .toString(),
                 QStringLiteral("Notes on engines"));
        // A frame a person does not see is not written.
        QCOMPARE(Eval("document.querySelectorAll('iframe')[1].contentDocument.querySelector('input').value")
                     .toString(),
                 QStringLiteral("hidden"));
        // The five are city and url in the page, the two boxes of the first frame, and the text
        // area in the frame inside it. The zip box in the frame with display:none is reported as
        // hidden.
        QCOMPARE(Status(), QString::fromUtf8("Filled 5 fields \u00b7 1 hidden field left alone"));
    }

    void aFormFromAnotherSiteInAFrameIsNamed()
    {
        // Another loopback address makes a different host, and so a different site, without
        // leaving the machine.
        TTestHttpServer other(QHostAddress(QStringLiteral("127.0.0.2")));
        if (!other.IsListening())
            QSKIP("127.0.0.2 is not available here");
        TTestHttpServer::TResponse form;
        form.Body = "<!doctype html><form><input name=email value=theirs></form>";
        other.Route("/form", form);
        // The second frame is a single pixel from the same foreign host and gets no route. It must
        // not lead to a note of its own in the status.
        Open("<!doctype html><form><input name=title></form><iframe width=500 height=300 src='" +
             other.Url("/form").toUtf8() + "'></iframe><iframe width=1 height=1 src='" +
             other.Url("/pixel").toUtf8() + "'></iframe>");
        // Waits until the other server has been asked for the form, so the frame is under way
        // before the fill looks at the page.
        QTRY_VERIFY(std::any_of(other.Requests.begin(), other.Requests.end(),
                                [](const TTestHttpServer::TRequest& r) { return r.Path == "/form"; }));
        Fill();
        QCOMPARE(Value("title"), QStringLiteral("Engines"));
        // The note names the host without the port or the path.
        QCOMPARE(Status(),
                 QString::fromUtf8("Filled 1 field \u00b7 A form from 127.0.0.2 inside this page was not "
                                   "filled: open it on its own"));
    }

    void whatFillWroteIsTintedUntilThePersonEditsIt()
    {
        // The title box has a colour of its own in its style attribute. The tint must win over it
        // and later give it back; the category box is the untouched one to compare with.
        Open("<!doctype html><form><input id=t name=title style='background-color: rgb(1, 2, 3)'>"
             "<input id=e name=email><input id=c name=category></form>");
        // Reads the colour the browser really applies, which comes back as rgb(...) whatever way
        // it was set.
        const auto background = [this](const char* id) {
            return Eval(QStringLiteral("getComputedStyle(document.getElementById('%1')).backgroundColor")
                            .arg(QLatin1String(id)))
                .toString();
        };
        // Taken before the fill, as it is the value the unfilled box must still have afterwards.
        const QString untouched = background("c");
        Fill();
        const QString tint = QStringLiteral("rgb(255, 248, 196)");
        QCOMPARE(background("t"), tint);
        QCOMPARE(background("e"), tint);
        QCOMPARE(background("c"), untouched);
        // A page's script writing the field is no edit of the person's.
        Eval("document.getElementById('t').dispatchEvent(new Event('input', {bubbles: true}))");
        // An event sent with dispatchEvent is marked as not trusted by the browser, unlike one
        // from a real key press, so the two can be told apart.
        QCOMPARE(background("t"), tint);
        // The clicks and keys below need a window that is on screen.
        FWindow->Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow->Window.get()));
        // Mouse and key events have to go to the widget inside the web view that takes its input,
        // not to the view itself.
        QWidget* surface = Browser()->View()->focusProxy();
        QTRY_VERIFY(surface);
        // The page handles input in another process, so an early click or key can be lost. Up to
        // 20 rounds are tried, with 100 ms after each, and the loop ends once the title is no
        // longer "Engines".
        for (int attempt = 0; attempt < 20 && Value("title") == QLatin1String("Engines"); ++attempt) {
            QTest::mouseClick(surface, Qt::LeftButton, {}, ElementCentre(Page(), "t"));
            // The click lands in the middle of the box and may put the cursor inside the word. End
            // moves it behind the last letter, so the typed s gives "Enginess".
            QTest::keyClick(surface, Qt::Key_End);
            QTest::keyClick(surface, Qt::Key_S);
            QTest::qWait(100);
        }
        QTRY_COMPARE(Value("title"), QStringLiteral("Enginess"));
        // The person's edit takes the tint off and the box's own colour shows again. The e-mail
        // box, not edited, stays tinted.
        QTRY_COMPARE(background("t"), QStringLiteral("rgb(1, 2, 3)"));
        QCOMPARE(background("e"), tint);
        FWindow->Window->hide();
    }

    void aFormDrawnAfterTheLoadIsAwaited()
    {
        Open("<!doctype html><div id=app>Loading...</div><script>setTimeout(() => {"
             "document.getElementById('app').innerHTML = '<form><label>Title <input name=t></label>"
             "<label>Category <select name=c><option value=\\'\\'>Choose</option><option>Arts</option>"
             "</select></label></form>'; }, 1200);</script>");
        // Clicks the button itself, because the checks that follow look at the time while the fill
        // is still waiting. The page draws its form 1200 ms after its script runs.
        FWindow->Control<QToolButton>("btnFill")->click();
        auto* pane = FWindow->Control<TBrowserPane>("panBrowser");
        QVERIFY(pane->FillPending());
        QTRY_COMPARE(Status(), QString::fromUtf8("Waiting for the page to show its form\u2026"));
        QVERIFY(pane->FillPending());
        // Allows the pane its full waiting time plus two seconds, so the test fails only if the
        // wait does not end by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!pane->FillPending(), TBrowserPane::FieldsWaitMs + 2000);
        QCOMPARE(Value("t"), QStringLiteral("Engines"));
        // Category is named by its label, not by its name c, and is left because the project has
        // nothing for it.
        QCOMPARE(Status(), QString::fromUtf8("Filled 1 field \u00b7 Left for you: Category"));
    }

    void openingAnotherPageEndsTheWait()
    {
        Open("<!doctype html><p>The form comes later</p>");
        FWindow->Control<QToolButton>("btnFill")->click();
        auto* pane = FWindow->Control<TBrowserPane>("panBrowser");
        QVERIFY(pane->FillPending());
        // Opened while the click on the first page is still waiting for a form. This page has a
        // title box the fill could take, so a wait that carried over would show.
        OpenForm("<input name=title>");
        QVERIFY(!pane->FillPending());
        QCOMPARE(Status(), QString());
        // The box exists and is empty; had it not been on the page, Value would give "<missing>".
        QCOMPARE(Value("title"), QString());
    }

    // The project may hold a state as a code or as a name, and the list may offer the other.
    // "chosen" is the value of the option that must be selected, which is not always its text.
    void stateListsTakeNamesAndCodes_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("US code, list of names")
            << "CA" << QByteArray("<option>Alabama</option><option>California</option>") << "California";
        QTest::newRow("US name, list of codes")
            << "new york" << QByteArray("<option value=NJ>NJ</option><option value=NY>NY</option>") << "NY";
        QTest::newRow("Canadian name without accent, list with it")
            << "Quebec" << QByteArray("<option>Ontario</option><option>Québec</option>") << "Québec";
        // The code is matched with the option's text, and the field then reports that option's
        // value, on-1.
        QTest::newRow("Canadian code, list of names")
            << "ON" << QByteArray("<option value=on-1>Ontario</option><option>Quebec</option>") << "on-1";
        QTest::newRow("Australian name, list of codes")
            << "Victoria" << QByteArray("<option>NSW</option><option>VIC</option>") << "VIC";
        // WA is also the code of Washington in the United States. With this list it has to lead to
        // Western Australia.
        QTest::newRow("Australian code, list of names")
            << "WA" << QByteArray("<option>Victoria</option><option>Western Australia</option>")
            << "Western Australia";
    }
    void stateListsTakeNamesAndCodes()
    {
        QFETCH(QString, state);
        QFETCH(QByteArray, options);
        TDProject project = SampleProject();
        project.State = state;
        UseProject(project);
        // The empty "Select" option comes first, so a state that finds no match leaves an empty
        // value, which differs from what every row expects.
        OpenForm("<label>State <select name=st><option value=''>Select</option>" + options +
                 "</select></label>");
        Fill();
        QTEST(Value("st"), "chosen");
    }

    void aValueLongerThanTheBoxTakesIsNeverCut()
    {
        TDProject project = SampleProject();
        // "$$" separates the titles in the project. The first has 38 characters and the second 28.
        project.Titles =
            QStringLiteral("The Analytical Engine and its programs$$Engines and looms of the age");
        UseProject(project);
        OpenForm("<label>Title <input name=title maxlength=30></label>"
                 "<label>Short title <input name=short_title maxlength=12></label>"
                 "<label>E-mail <input name=email maxlength=10></label>");
        Fill();
        // The box takes 30 characters, so the first title is too long and the second, with 28,
        // goes in whole.
        QCOMPARE(Value("title"), QStringLiteral("Engines and looms of the age"));
        // Neither title fits 12 characters, so whole words from the start of the first are used:
        // "The Analytical" would already be 14, which leaves "The".
        QCOMPARE(Value("short_title"), QStringLiteral("The"));
        // The address has 15 characters and the box takes 10. Part of an address would be wrong,
        // so the box stays empty and the status names it.
        QCOMPARE(Value("email"), QString());
        QCOMPARE(Status(), QString::fromUtf8("Filled 2 fields \u00b7 too long for its box, so left: E-mail"));
    }

    void emptyProjectValueOverwritesPrefilledField()
    {
        TDProject p = SampleProject();
        p.City.clear();
        UseProject(p);
        // The box starts with a text so that writing an empty value can be told from not writing.
        // A recognised field takes the project's value even when that is empty.
        OpenForm("<input name=city value=Paris>");
        Fill();
        QCOMPARE(Value("city"), QString());
    }

    void derivedValues_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("titles");
        QTest::addColumn<QString>("fullname");
        QTest::addColumn<QString>("title");

        // The full name is first name, blank, last name, with no trimming, so two empty names give
        // a single blank. The title is what stands before the first "$$".
        QTest::newRow("both names empty") << ""
                                          << ""
                                          << "Alpha$$Beta"
                                          << " "
                                          << "Alpha";
        // A list that starts with the separator has an empty first title. The empty text is
        // written; the fill does not move on to Beta.
        QTest::newRow("title list starting with a break") << "Ada"
                                                          << "Lovelace"
                                                          << "$$Beta"
                                                          << "Ada Lovelace"
                                                          << "";
    }
    void derivedValues()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, titles);
        TDProject p = SampleProject();
        p.FirstName = first;
        p.LastName = last;
        p.Titles = titles;
        UseProject(p);
        // Both boxes start with x, so the blank and the empty result show that a write took place.
        OpenForm("<input name=fullname value=x><input name=title value=x>");
        Fill();
        QTEST(Value("fullname"), "fullname");
        QTEST(Value("title"), "title");
    }

    void namesThatCannotBeReadStayUntouched()
    {
        // "title;main" is read as "title": only the element named exactly that is filled through it.
        OpenForm("<input name='title;main' value=keep><input name=' email ' value=keep><input name=title>");
        Fill();
        // These boxes have no label or other hint. With one they would be filled, as "title;x" is
        // in fieldsKnownOnlyByTheirLabels.
        QCOMPARE(Value("title;main"), QStringLiteral("keep"));
        QCOMPARE(Value(" email "), QStringLiteral("keep"));
        QCOMPARE(Value("title"), QStringLiteral("Engines"));
    }

    // The listing is plain text, and names are found in it by the marker "Name :" up to the next
    // semicolon. Text on the page that contains the marker is therefore read as a name as well.
    void pageTextWithTheNameLabelYieldsACandidate()
    {
        OpenForm("<textarea name=notes>Your Name :email; thanks</textarea><input name=title>");
        const QStringList lines = ListedLines(*Browser());
        // One line for each control in the form: the text area and the title box.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith("Name :notes ; ID : ; TagName :TEXTAREA ; toString :[object "
                                     "HTMLTextAreaElement] ; innerText :"),
                 qPrintable(lines[0]));
        const QStringList candidates = ExtractFieldCandidates(lines);
        QCOMPARE(candidates.first(), QStringLiteral("notes"));
        // This one comes from the words typed in the text area, between "Name :" and the
        // semicolon.
        QVERIFY(candidates.contains("email"));
        QCOMPARE(candidates.last(), QStringLiteral("title"));
        Fill();
        QCOMPARE(Value("title"), QStringLiteral("Engines"));
        // The extra candidate has no element of that name on this page, so the fill leaves the
        // text area that produced it alone.
        QCOMPARE(Value("notes"), QStringLiteral("Your Name :email; thanks"));
    }

    void shortListingReadsTheSameNames()
    {
        // Collects the awkward places for the marker: capitals, a blank before the colon, option
        // texts, an id, a style that changes the case of the shown text, and a marker with no
        // closing semicolon.
        OpenForm("<textarea name=notes>Your Name :email; thanks; NAME :zip</textarea>"
                 "<select name=category><option>Real name : a; b</option><option>x;y</option></select>"
                 "<input name='title;x' id='name :id;'><input name=' city '>"
                 "<p style='text-transform:uppercase'><button name=b1 type=button>name :rest</button></p>"
                 "<textarea name=last>trailing Name :no semicolon</textarea>");
        const QStringList whole = ListedLines(*Browser());
        const QStringList labelled = ListedLines(*Browser(), {}, TEmbeddedWB::TElementText::NameLabelsOnly);
        QCOMPARE(labelled.size(), whole.size());
        // The shorter listing may drop element text, but it must lead to exactly the same
        // candidates in the same order.
        QCOMPARE(ExtractFieldCandidates(labelled), ExtractFieldCandidates(whole));
        // Makes sure the comparison above means something: there are more candidates than lines
        // only if names were also found inside the texts.
        QVERIFY(ExtractFieldCandidates(whole).size() > whole.size());
    }

    void noProjectSelectedDoesNothing()
    {
        OpenForm("<input name=email value=keep>");
        // Done after the page is open, so the page and its e-mail box are ready and only the
        // project is missing.
        ProjectSelectorIn(FWindow->Window.get())->setCurrentIndex(-1);
        Fill();
        QCOMPARE(Value("email"), QStringLiteral("keep"));
    }

    void fieldsOutsideAnyFormAreFilledByFillOnly()
    {
        // Pages that build their form by script often have no form element. The listing and the writes by
        // name see forms only; Fill sees the fields a person fills.
        Open("<!doctype html><p>No form here</p><input name=email value=keep>");
        // On an HTML page without forms the earlier lines are replaced by an empty listing.
        // Compare documentThatIsNotHtml, where they stay.
        QCOMPARE(ListedLines(*Browser(), {"before"}), QStringList{});
        QCOMPARE(SetPageField(*Browser(), "email", "x"), false);
        QCOMPARE(Value("email"), QStringLiteral("keep"));
        Fill();
        QCOMPARE(Value("email"), QStringLiteral("ada@example.org"));
        QCOMPARE(Status(), QStringLiteral("Filled 1 field"));
    }

    void documentThatIsNotHtml_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        // A 1×1 transparent PNG.
        QTest::newRow("image") << QByteArray::fromBase64(
                                      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4"
                                      "nGNgYGBgAAAABQABpfZFQAAAAABJRU5ErkJggg==")
                               << QByteArray("image/png");
        // The body looks like a form, but as plain text the browser shows the tags as characters
        // and there is no input element to fill.
        QTest::newRow("plain text") << QByteArray("<form><input name=email></form>")
                                    << QByteArray("text/plain");
    }
    void documentThatIsNotHtml()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        Open(body, contentType);
        // The listing leaves the lines it was given as they were when the document is not HTML.
        QCOMPARE(ListedLines(*Browser(), {"before"}), QStringList{"before"});
        QCOMPARE(SetPageField(*Browser(), "email", "x"), false);
        Fill(); // nothing to see and nothing to fail
    }

    void nothingLoaded()
    {
        TEmbeddedWB fresh;
        QCOMPARE(ListedLines(fresh, {"before"}), QStringList{"before"});
        QCOMPARE(SetPageField(fresh, "email", "x"), false);
        // Checked last, as it shows that neither call above created a view for a browser that has
        // loaded nothing.
        QCOMPARE(fresh.View(), nullptr);
    }

    void setFormFieldValueContract()
    {
        // A file box is passed over.
        OpenForm("<input name=logo><input type=file name=logo><input name=logo><input name=Logo>");
        // One successful write is enough for true, although the file box among the three was
        // skipped.
        QCOMPARE(SetPageField(*Browser(), "logo", "picture.png"), true);
        QCOMPARE(Values("logo"), (QStringList{"picture.png", "", "picture.png"}));
        QCOMPARE(Value("Logo"), QString());
        // None of the boxes has this exact name, and a difference in case is enough to miss.
        QCOMPARE(SetPageField(*Browser(), "LOGO", "x"), false);
        // One result comes back for each write, in the order given. Writes are carried out in that
        // order too, so the second value for "Logo" replaces the first.
        QCOMPARE(SetPageFields(*Browser(), {{"Logo", "a"}, {"nothing", "b"}, {"Logo", "c"}}),
                 (QList<bool>{true, false, true}));
        QCOMPARE(Value("Logo"), QStringLiteral("c"));
    }

    void elementsShadowingTheFormsPropertiesDoNotMislead()
    {
        // An image named forms takes the place of document.forms, and boxes named elements and
        // length do the same to the form's own properties. The script then removes two built-in
        // functions, so code running in the page cannot count on any of them.
        Open("<!doctype html><img name=forms><form><input name=elements><input name=length><input name=email>"
             "</form><script>Object.getOwnPropertyDescriptor = null; Array.prototype.push = null;</script>");
        // The three boxes are listed and the image is not.
        QCOMPARE(ListedLines(*Browser()).size(), 3);
        Fill();
        // Looked up by name, since AllValues starts from document.forms, which is the image on
        // this page.
        QCOMPARE(Value("email"), QStringLiteral("ada@example.org"));
    }

    void samplePages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("values");

        // Names and values are paired by position, so both lists must have the same length and
        // order. The empty texts for category and q say that these fields must stay empty.
        QTest::newRow("basic") << "submit-basic.html"
                               << QStringList{"title", "url",   "description", "keywords",
                                              "name",  "email", "category",    "q"}
                               << QStringList{"Engines",
                                              "http://ada.example.org/",
                                              "Notes on engines",
                                              "engines, notes",
                                              "Ada Lovelace",
                                              "ada@example.org",
                                              "",
                                              ""};
        QTest::newRow("full") << "submit-full.html"
                              << QStringList{"site_title",     "website_url",      "recip_url",
                                             "deeplink_url_1", "owner_first_name", "owner_email",
                                             "postal_zip",     "confirm_password", "category_id",
                                             "return_url",     "company_name",     "owner_phone"}
                              << QStringList{"Engines",
                                             "http://ada.example.org/",
                                             "http://ada.example.org/links.html",
                                             "", // a deep link is for another page of the site
                                             "Ada",
                                             "ada@example.org",
                                             "NW1 2AB",
                                             "p4ss",
                                             "0",
                                             "thanks.html",
                                             "",
                                             ""};
    }
    void samplePages()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, names);
        QFETCH(QStringList, values);
        // A server of its own for the folder of pages; it goes away at the end of the row.
        TTestHttpServer folder;
        folder.ServeFolder(QDir::cleanPath(QStringLiteral(QUILLON_TEST_DATA_DIR "/../../demo/pages")));
        QVERIFY(FWindow->LoadDirectory(folder.Url("/" + page)));
        // Confirms that the real page came up before its fields are judged.
        QCOMPARE(Page()->title().isEmpty(), false);
        Fill();
        for (qsizetype i = 0; i < names.size(); ++i)
            QCOMPARE(Value(names[i]), values[i]);
    }

    // Texts that would break out of a script or markup if they were pasted in unescaped. Those
    // with window.pwned leave a trace on the page if any part of them is run.
    void hostileValuesLandExactly_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("quotes") << QStringLiteral("O'Brien \"the\" `great` ${x}");
        QTest::newRow("backslashes") << QStringLiteral("C:\\path\\to\\ \\' \\\" \\u0041 \\");
        QTest::newRow("script end") << QStringLiteral("</script><script>window.pwned = 1;</script>");
        QTest::newRow("breaking out") << QStringLiteral("\"]]); window.pwned = 1; //");
        // Includes U+2028 and U+2029, which JavaScript also counts as line ends but which neither
        // replacement below touches.
        QTest::newRow("line breaks") << QStringLiteral("one\r\ntwo\nthree\rfour\u2028five\u2029six");
        // QStringLiteral takes its length from the literal, so the text runs on past the zero
        // character.
        QTest::newRow("unicode") << QStringLiteral("Zoë Ångström 日本語 \U0001F600 \u0000 end");
    }
    void hostileValuesLandExactly()
    {
        QFETCH(QString, value);
        TDProject p = SampleProject();
        p.Address = value;
        UseProject(p);
        OpenForm("<textarea name=address></textarea>");
        Fill();
        // Projects.dat keeps a line break in a field as "$$", so the project the Fill reads holds no CR or
        // LF.
        QString stored = value;
        // The pair goes first; otherwise it would turn into two separators.
        // "one\r\ntwo\nthree\rfour" becomes "one$$two$$three$$four".
        stored.replace(QLatin1String("\r\n"), QLatin1String("$$"))
            .replace(QLatin1Char('\r'), QLatin1String("$$"))
            .replace(QLatin1Char('\n'), QLatin1String("$$"));
        QCOMPARE(Value("address"), stored);
        // The marker is still undefined, so nothing in the value was run as script.
        QCOMPARE(Eval("typeof window.pwned").toString(), QStringLiteral("undefined"));

        // The page write the Fill makes takes the value as it is, line breaks and all. A text area's value
        // holds every line break as a line feed.
        QCOMPARE(
            FillPageFields(*Browser(), {TFieldWrite{0, QStringLiteral("address"), value}}, FServer.Origin()),
            1);
        // The pair is again replaced first, so that it gives one line feed and not two.
        QString expected = value;
        expected.replace(QLatin1String("\r\n"), QLatin1String("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QCOMPARE(Value("address"), expected);
        QCOMPARE(Eval("typeof window.pwned").toString(), QStringLiteral("undefined"));
    }
};

// Supplies main with a QApplication, which the window needs. The include after it is required
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestFormFill)
#include "tst_formfill.moc"
