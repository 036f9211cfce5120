#include "browser/UFormFill.h"
#include "store/UUtils.h"
#include "support/BrowserTestSupport.h"
#include "support/SampleProject.h"
#include "support/TestHttpServer.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QToolButton>

namespace {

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
    TTestHttpServer FServer;
    int FPageCount = 0;

    TEmbeddedWB* Browser() const { return FWindow->Browser(); }
    QWebEnginePage* Page() const { return Browser()->Page(); }

    void UseProject(const TDProject& project)
    {
        TfrmMain* form = FWindow->Form.get();
        form->Projects.Clear();
        form->Projects.Add(UpperAscii(project.ProjName), std::make_unique<TDProject>(project));
        form->FillProjectList();
        form->cbxProjects->setCurrentIndex(0);
    }
    // Serves the HTML under a new address and opens it.
    void Open(const QByteArray& html, const QByteArray& contentType = "text/html; charset=utf-8")
    {
        const QByteArray path = "/page" + QByteArray::number(++FPageCount);
        TTestHttpServer::TResponse response;
        response.Body = html;
        response.ContentType = contentType;
        FServer.Route(path, response);
        QVERIFY(FWindow->Load(FServer.Url(QString::fromLatin1(path))));
    }
    void OpenForm(const QByteArray& fields)
    {
        Open("<!doctype html><html><body><form>" + fields + "</form></body></html>");
    }
    QVariant Eval(const QString& script) const { return EvalInPage(Page(), script); }
    // The values of every element of the top-level document bearing the name, in document order.
    QStringList Values(const QString& name) const
    {
        return Eval(QStringLiteral("Array.from(document.getElementsByName(%1), e => e.value)")
                        .arg(JsString(name)))
            .toStringList();
    }
    QString Value(const QString& name) const { return Values(name).value(0, QStringLiteral("<missing>")); }
    void Fill() const { FWindow->Form->btnFill->click(); }

private slots:
    void initTestCase()
    {
        FWindow = std::make_unique<TBrowserTestWindow>();
        QVERIFY(FWindow->Messages);
    }
    void init() { UseProject(SampleProject()); }
    void cleanupTestCase()
    {
        QVERIFY(FWindow->Messages->Shown.isEmpty());
        FWindow.reset();
    }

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
        QTest::newRow("user_name") << "user_name"
                                   << "Ada Lovelace";
        QTest::newRow("email_address") << "email_address"
                                       << "ada@example.org";
        QTest::newRow("website_url") << "website_url"
                                     << "http://ada.example.org/";
        QTest::newRow("site_title") << "site_title"
                                    << "Engines";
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
        QTest::newRow("confirm_password") << "confirm_password"
                                          << "p4ss";
        QTest::newRow("category") << "category"
                                  << "untouched";
        QTest::newRow("Email, capital E") << "Email"
                                          << "ada@example.org";
    }
    void typicalNames()
    {
        QFETCH(QString, name);
        OpenForm("<input name='" + name.toUtf8() + "' value='untouched'><input name='other' value='x'>");
        Fill();
        QTEST(Value(name), "expected");
        QCOMPARE(Value("other"), QStringLiteral("x"));
    }

    void everyKindOfElementGetsItsValue()
    {
        OpenForm("<input type=password name=password>"
                 "<input type=hidden name=email>"
                 "<textarea name=description>old text</textarea>"
                 "<select name=state><option>Kent</option><option>Middlesex</option></select>"
                 "<select name=city><option>Paris</option></select>"
                 "<button type=button name=title>Send</button>");
        Fill();
        QCOMPARE(Value("password"), QStringLiteral("p4ss"));
        QCOMPARE(Value("email"), QStringLiteral("ada@example.org"));
        QCOMPARE(Value("description"), QStringLiteral("Notes on engines"));
        QCOMPARE(Value("state"), QStringLiteral("Middlesex"));
        QCOMPARE(Value("city"), QString()); // no such option: the list box shows no choice
        QCOMPARE(Value("title"), QStringLiteral("Engines"));
    }

    void twoFormsWithASharedName()
    {
        Open("<form><input name=email><input name=city></form>"
             "<form><input name=email><input name=zip></form>");
        Fill();
        QCOMPARE(Values("email"), (QStringList{"ada@example.org", "ada@example.org"}));
        QCOMPARE(Value("city"), QStringLiteral("London"));
        QCOMPARE(Value("zip"), QStringLiteral("NW1 2AB"));
    }

    void radioGroupAndRepeatedName()
    {
        OpenForm("<input type=radio name=state value=a><input type=radio name=state value=b checked>"
                 "<input name=title><input name=title>");
        Fill();
        QCOMPARE(Values("state"), (QStringList{"Middlesex", "Middlesex"}));
        QCOMPARE(Eval("Array.from(document.getElementsByName('state'), e => e.checked)").toList(),
                 (QVariantList{false, true}));
        QCOMPARE(Values("title"), (QStringList{"Engines", "Engines"}));
    }

    void checkBoxKeepsItsCheckedState()
    {
        OpenForm(
            "<input type=checkbox name=state value=on><input type=checkbox name=State value=on checked>");
        Fill();
        QCOMPARE(Values("state"), QStringList{"Middlesex"});
        QCOMPARE(Values("State"), QStringList{"Middlesex"});
        QCOMPARE(Eval("document.getElementsByName('state')[0].checked").toBool(), false);
        QCOMPARE(Eval("document.getElementsByName('State')[0].checked").toBool(), true);
    }

    void formInsideAnIframeIsUntouched()
    {
        Open("<form><input name=city></form>"
             "<iframe srcdoc=\"<form><input name=email value=inner><input name=city "
             "value=inner></form>\"></iframe>");
        QTRY_COMPARE(Eval("document.querySelector('iframe').contentDocument.readyState").toString(),
                     QStringLiteral("complete"));
        Fill();
        QCOMPARE(Value("city"), QStringLiteral("London"));
        QCOMPARE(Eval("Array.from(document.querySelector('iframe').contentDocument.forms[0].elements, e => "
                      "e.value)")
                     .toStringList(),
                 (QStringList{"inner", "inner"}));
    }

    void emptyProjectValueOverwritesPrefilledField()
    {
        TDProject p = SampleProject();
        p.City.clear();
        UseProject(p);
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

        QTest::newRow("both names empty") << ""
                                          << ""
                                          << "Alpha$$Beta"
                                          << " "
                                          << "Alpha";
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
        QCOMPARE(Value("title;main"), QStringLiteral("keep"));
        QCOMPARE(Value(" email "), QStringLiteral("keep"));
        QCOMPARE(Value("title"), QStringLiteral("Engines"));
    }

    void pageTextWithTheNameLabelYieldsACandidate()
    {
        OpenForm("<textarea name=notes>Your Name :email; thanks</textarea><input name=title>");
        QStringList lines;
        Browser()->ListFormElements(lines);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith("Name :notes ; ID : ; TagName :TEXTAREA ; toString :[object "
                                     "HTMLTextAreaElement] ; innerText :"),
                 qPrintable(lines[0]));
        const QStringList candidates = ExtractFieldCandidates(lines);
        QCOMPARE(candidates.first(), QStringLiteral("notes"));
        QVERIFY(candidates.contains("email"));
        QCOMPARE(candidates.last(), QStringLiteral("title"));
        Fill();
        QCOMPARE(Value("title"), QStringLiteral("Engines"));
        QCOMPARE(Value("notes"), QStringLiteral("Your Name :email; thanks"));
    }

    void shortListingReadsTheSameNames()
    {
        OpenForm("<textarea name=notes>Your Name :email; thanks; NAME :zip</textarea>"
                 "<select name=category><option>Real name : a; b</option><option>x;y</option></select>"
                 "<input name='title;x' id='name :id;'><input name=' city '>"
                 "<p style='text-transform:uppercase'><button name=b1 type=button>name :rest</button></p>"
                 "<textarea name=last>trailing Name :no semicolon</textarea>");
        QStringList whole, labelled;
        Browser()->ListFormElements(whole);
        Browser()->ListFormElements(labelled, TEmbeddedWB::TElementText::NameLabelsOnly);
        QCOMPARE(labelled.size(), whole.size());
        QCOMPARE(ExtractFieldCandidates(labelled), ExtractFieldCandidates(whole));
        QVERIFY(ExtractFieldCandidates(whole).size() > whole.size());
    }

    void noProjectSelectedDoesNothing()
    {
        OpenForm("<input name=email value=keep>");
        FWindow->Form->cbxProjects->setCurrentIndex(-1);
        Fill();
        QCOMPARE(Value("email"), QStringLiteral("keep"));
    }

    void pageWithoutFormsIsLeftAlone()
    {
        Open("<!doctype html><p>No form here</p><input name=email value=keep>");
        QStringList lines{"before"};
        Browser()->ListFormElements(lines);
        QCOMPARE(lines, QStringList{});
        QCOMPARE(Browser()->SetFormFieldValue("email", "x"), false);
        Fill();
        QCOMPARE(Value("email"), QStringLiteral("keep"));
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
        QTest::newRow("plain text") << QByteArray("<form><input name=email></form>")
                                    << QByteArray("text/plain");
    }
    void documentThatIsNotHtml()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        Open(body, contentType);
        QStringList lines{"before"};
        Browser()->ListFormElements(lines);
        QCOMPARE(lines, QStringList{"before"});
        QCOMPARE(Browser()->SetFormFieldValue("email", "x"), false);
        Fill(); // nothing to see and nothing to fail
    }

    void nothingLoaded()
    {
        TEmbeddedWB fresh;
        QStringList lines{"before"};
        fresh.ListFormElements(lines);
        QCOMPARE(lines, QStringList{"before"});
        QCOMPARE(fresh.SetFormFieldValue("email", "x"), false);
        QCOMPARE(fresh.View(), nullptr);
    }

    void setFormFieldValueContract()
    {
        // A file box refuses a value: that pass ends, keeping what it set before.
        OpenForm("<input name=logo><input type=file name=logo><input name=logo><input name=Logo>");
        QCOMPARE(Browser()->SetFormFieldValue("logo", "picture.png"), true);
        QCOMPARE(Values("logo").first(), QStringLiteral("picture.png"));
        QCOMPARE(Values("logo").last(), QString());
        QCOMPARE(Value("Logo"), QString());
        QCOMPARE(Browser()->SetFormFieldValue("LOGO", "x"), false);
        QCOMPARE(Browser()->SetFormFieldValues({{"Logo", "a"}, {"nothing", "b"}, {"Logo", "c"}}),
                 (QList<bool>{true, false, true}));
        QCOMPARE(Value("Logo"), QStringLiteral("c"));
    }

    void elementsShadowingTheFormsPropertiesDoNotMislead()
    {
        Open("<!doctype html><img name=forms><form><input name=elements><input name=length><input name=email>"
             "</form><script>Object.getOwnPropertyDescriptor = null; Array.prototype.push = null;</script>");
        QStringList lines;
        Browser()->ListFormElements(lines);
        QCOMPARE(lines.size(), 3);
        Fill();
        QCOMPARE(Value("email"), QStringLiteral("ada@example.org"));
    }

    void samplePages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("values");

        QTest::newRow("basic") << "submit-basic.html"
                               << QStringList{"title", "url",   "description", "keywords",
                                              "name",  "email", "category"}
                               << QStringList{"Engines",
                                              "http://ada.example.org/",
                                              "Notes on engines",
                                              "engines, notes",
                                              "Ada Lovelace",
                                              "ada@example.org",
                                              ""};
        QTest::newRow("full") << "submit-full.html"
                              << QStringList{"site_title",     "website_url",      "recip_url",
                                             "deeplink_url_1", "owner_first_name", "owner_email",
                                             "postal_zip",     "confirm_password", "category_id"}
                              << QStringList{"Engines",
                                             "http://ada.example.org/",
                                             "http://ada.example.org/links.html",
                                             "http://ada.example.org/",
                                             "Ada",
                                             "ada@example.org",
                                             "NW1 2AB",
                                             "p4ss",
                                             "0"};
    }
    void samplePages()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, names);
        QFETCH(QStringList, values);
        TTestHttpServer folder;
        folder.ServeFolder(QDir::cleanPath(QStringLiteral(QUILLON_TEST_DATA_DIR "/../../demo/pages")));
        QVERIFY(FWindow->Load(folder.Url("/" + page)));
        QCOMPARE(Page()->title().isEmpty(), false);
        Fill();
        for (qsizetype i = 0; i < names.size(); ++i)
            QCOMPARE(Value(names[i]), values[i]);
    }

    void hostileValuesLandExactly_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("quotes") << QStringLiteral("O'Brien \"the\" `great` ${x}");
        QTest::newRow("backslashes") << QStringLiteral("C:\\path\\to\\ \\' \\\" \\u0041 \\");
        QTest::newRow("script end") << QStringLiteral("</script><script>window.pwned = 1;</script>");
        QTest::newRow("breaking out") << QStringLiteral("\"]]); window.pwned = 1; //");
        QTest::newRow("line breaks") << QStringLiteral("one\r\ntwo\nthree\rfour\u2028five\u2029six");
        QTest::newRow("unicode") << QStringLiteral("Zoë Ångström 日本語 \U0001F600 \u0000 end");
    }
    void hostileValuesLandExactly()
    {
        QFETCH(QString, value);
        TDProject p = SampleProject();
        p.Address = value;
        UseProject(p);
        OpenForm("<input type=hidden name=address>");
        Fill();
        QCOMPARE(Value("address"), value);
        QCOMPARE(Eval("typeof window.pwned").toString(), QStringLiteral("undefined"));
    }
};

QTEST_MAIN(TestFormFill)
#include "tst_formfill.moc"
