// The road of one submission through the real main window: projects and an encrypted directory list on
// disk, three submission pages served on this machine, each opened a different way and filled, nothing
// sent, and the data files written back intact when the window closes.

#include "app/FMain.h"
#include "app/TQuillonApplication.h"
#include "browser/ui/TEmbeddedWB.h"
#include "store/UPasswords.h"
#include "support/BrowserTestSupport.h"
#include "support/DirectoryPanelSupport.h"
#include "support/MainWindowFixture.h"
#include "support/TestHttpServer.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

namespace {

using TFieldValues = QList<QPair<QString, QString>>;

// The three pages' expected values are drawn from this record. Titles, Descriptions and Keywords
// hold several variants split by $$, and the pages expect the first: "Garden Shop - Seeds and
// Tools$$Garden tools" has to arrive as "Garden Shop - Seeds and Tools". A call builds a fresh
// record, so the comparison after the window closes is against values the program had no chance to
// alter.
TDProject GardenShop()
{
    TDProject project;
    TDProject* p = &project;
    p->ProjName = QStringLiteral("Garden Shop");
    p->FirstName = QStringLiteral("Ann");
    p->LastName = QStringLiteral("Baker");
    p->Email = QStringLiteral("ann@example.org");
    p->Username = QStringLiteral("annbaker");
    // Quotes and angle brackets are here because they break easily on the way into a page's
    // script; both password boxes of the account page are compared with this text character for
    // character.
    p->Password = QStringLiteral("s3cret \"pw\" <b>");
    p->Address = QStringLiteral("12 Elm Street");
    p->City = QStringLiteral("Springfield");
    p->State = QStringLiteral("IL");
    p->Zip = QStringLiteral("62701");
    p->MainURL = QStringLiteral("https://garden-shop.example.org/");
    p->RecpURL = QStringLiteral("https://garden-shop.example.org/links.html");
    p->Titles = QStringLiteral("Garden Shop - Seeds and Tools$$Garden tools");
    p->Descriptions = QStringLiteral("Seeds, hand tools and advice for home gardeners.$$Second");
    p->Keywords = QStringLiteral("garden, seeds, tools$$gardening");
    p->Reserved = QStringLiteral("kept");
    return project;
}

// Written ahead of the garden shop, so this is the project selected when the window opens. A fill
// that ignored the change of selection would put Tom where the account page expects Ann.
TDProject OtherProject()
{
    TDProject p;
    p.ProjName = QStringLiteral("Bike Repairs");
    p.FirstName = QStringLiteral("Tom");
    p.MainURL = QStringLiteral("https://bike.example.net/");
    return p;
}

// Ties one directory of the list to its page and outcome. Title is also the key for finding the
// row on screen, and File is both the served name and part of the Reserved text checked at the
// end.
struct TPage
{
    const char* Title;
    const char* File;
    // Element names with the values they must hold after the fill. Elements of the page that are
    // not named here go unchecked, and entries the fill should leave alone carry the page's own
    // value.
    TFieldValues Expected;
    // The whole status text, whose number counts fields written, not entries of Expected. The
    // listing page has nine entries but seven filled fields: Recreation and yes come from no
    // project field.
    const char* Status;
};

const QList<TPage>& Pages()
{
    static const QList<TPage> pages = {
        {"Classic Links",
         "links-classic.html",
         {{"TITLE", "Garden Shop - Seeds and Tools"},
          {"URL", "https://garden-shop.example.org/"},
          {"DESCRIPTION", "Seeds, hand tools and advice for home gardeners."},
          {"META_KEYWORDS", "garden, seeds, tools"},
          {"OWNER_NAME", "Ann Baker"},
          {"OWNER_EMAIL", "ann@example.org"},
          {"RECPR_URL", "https://garden-shop.example.org/links.html"},
          {"CATEGORY_ID", "0"},
          // Deep links are other pages of the site, which the person picks.
          {"DEEPLINK_TITLE1", ""},
          {"DEEPLINK_URL1", ""},
          {"CAPTCHA", ""},
          {"LINK_TYPE", "normal"},
          {"continue", "Continue"}},
         "Filled 7 fields \u00b7 Left for you: Deep link 1, DEEPLINK_URL1, Deep link 2, DEEPLINK_URL2, "
         "Captcha"},
        {"Listing Directory",
         "links-listing.html",
         {{"listing_title", "Garden Shop - Seeds and Tools"},
          {"listing_url", "https://garden-shop.example.org/"},
          {"listing_description", "Seeds, hand tools and advice for home gardeners."},
          {"tags", "garden, seeds, tools"},
          {"contact_name", "Ann Baker"},
          {"contact_email", "ann@example.org"},
          {"reciprocal_url", "https://garden-shop.example.org/links.html"},
          {"category", "Recreation"},
          {"agree", "yes"}},
         "Filled 7 fields"},
        {"Account Directory",
         "links-account.html",
         {{"first_name", "Ann"},
          {"last_name", "Baker"},
          {"username", "annbaker"},
          {"password", "s3cret \"pw\" <b>"},
          {"confirm_password", "s3cret \"pw\" <b>"},
          {"email", "ann@example.org"},
          {"address", "12 Elm Street"},
          {"city", "Springfield"},
          {"state_province", "IL"},
          {"postal_zip", "62701"},
          {"site_title", "Garden Shop - Seeds and Tools"},
          {"website_url", "https://garden-shop.example.org/"},
          {"site_description", "Seeds, hand tools and advice for home gardeners."},
          {"keywords", "garden, seeds, tools"},
          {"recip_url", "https://garden-shop.example.org/links.html"}},
         "Filled 15 fields"},
    };
    return pages;
}

// Flattens the forms into one object keyed by element name, so a later element replaces an earlier
// one of the same name. A checkbox gives its value whether or not it is ticked. The script returns
// JSON text, and a name missing from the page reads as an empty string in the caller.
QJsonObject FieldsOnPage(QWebEnginePage* page)
{
    const QVariant json = EvalInPage(page, QStringLiteral(R"(
        (function () {
            var values = {};
            for (var f = 0; f < document.forms.length; ++f)
                for (var e = 0; e < document.forms[f].elements.length; ++e) {
                    var el = document.forms[f].elements[e];
                    if (el.name) values[el.name] = el.value;
                }
            return JSON.stringify(values);
        })())"));
    return QJsonDocument::fromJson(json.toString().toUtf8()).object();
}

} // namespace

// Declared in a source file, so the moc output has to be included at the end of it for Q_OBJECT to
// link.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void submissionRoad();
};

void TestEndToEnd::submissionRoad()
{
    TTestHttpServer server;
    server.ServeFolder(TestDataPath(QStringLiteral("e2e")));
    TMainWindowFixture F;
    F.WriteProjects(QList<TDProject>{OtherProject(), GardenShop()});
    QList<TDDirectory> listed;
    for (const TPage& page : Pages()) {
        TDDirectory d;
        d.Title = QLatin1String(page.Title);
        d.URL = server.Url(QLatin1Char('/') + QLatin1String(page.File));
        d.SetCategory(QStringLiteral("General"));
        d.SetPageRank(QStringLiteral("4"));
        d.SetReserved(QStringLiteral("r-") + QLatin1String(page.File));
        listed.append(d);
    }
    F.WriteDirectories(listed);
    const QByteArray projectsBefore = F.Dir.Read("Projects.dat");
    QVERIFY(!projectsBefore.contains("s3cret"));

    // The whole window as the user starts it, its start-up check of news and updates included.
    TfrmMain* form = F.Open(TMainWindowFixture::TNewsTimer::Running);
    QVERIFY(F.Show());
    QCOMPARE(F.Control<QLabel>(QStringLiteral("stpItems"))->text(), QStringLiteral("3 directories listed"));
    QComboBox* selector = ProjectSelectorIn(form);
    QCOMPARE(selector->currentText(), QStringLiteral("Bike Repairs"));
    selector->setCurrentIndex(selector->findText(QStringLiteral("Garden Shop")));

    // Sort by title first: opening must follow the row on screen, not the store order.
    QTreeView* list = DirectoryViewIn(form);
    ClickListHeader(list, 0);
    enum class TOpen
    {
        GoButton,
        DoubleClick,
        EnterKey
    };
    const QList<TOpen> ways = {TOpen::GoButton, TOpen::DoubleClick, TOpen::EnterKey};
    for (int i = 0; i < Pages().size(); ++i) {
        const TPage& page = Pages()[i];
        const int row = RowTitled(list, QLatin1String(page.Title));
        QVERIFY(row >= 0);
        SelectListRow(list, row);
        list->scrollTo(list->model()->index(row, 0));
        QSignalSpy loaded(F.Control<TEmbeddedWB>("EmbeddedWB1"), &TEmbeddedWB::DocumentComplete);
        const QRect rowRect = list->visualRect(list->model()->index(row, 0));
        switch (ways[i]) {
        case TOpen::GoButton:
            QTest::mouseClick(F.Control<QPushButton>(QStringLiteral("btnGoDirectory")), Qt::LeftButton);
            break;
        case TOpen::DoubleClick:
            // What a double-click delivers: a first click, then the double-click press.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowRect.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowRect.center());
            break;
        case TOpen::EnterKey:
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Return);
            break;
        }
        QVERIFY2(loaded.wait(20000), page.File);
        QTRY_COMPARE(F.Control<QProgressBar>("MainGauge")->value(), 100);

        // The sample pages speak plain http: the password goes in when the user says so.
        F.Messages->ChoiceAnswers = {0};
        QTest::mouseClick(F.Control<QToolButton>("btnFill"), Qt::LeftButton);
        QVERIFY(F.WaitForFillToEnd());
        F.Messages->ChoiceAnswers.clear();
        const QJsonObject fields = FieldsOnPage(F.Control<TEmbeddedWB>("EmbeddedWB1")->View()->page());
        for (const auto& [name, value] : page.Expected)
            QCOMPARE(fields.value(name).toString(), value);
        QCOMPARE(F.Control<QLabel>("MainStatusPanel")->text(), QString::fromUtf8(page.Status));
    }

    for (const TTestHttpServer::TRequest& request : server.Requests)
        QCOMPARE(request.Method, QByteArray("GET"));
    QCOMPARE(F.Messages->Texts(), QStringList{"This page is not encrypted. Put the password in it?"});

    form->close();
    F.Close();
    QCOMPARE(F.Dir.PlainTwins(), QStringList());
    TDProjects projects;
    projects.LoadAll();
    QCOMPARE(projects.Count(), 2);
    QCOMPARE(projects.Record(1).FileFields(), GardenShop().FileFields());
    TDDirectories directories;
    directories.LoadAll();
    QCOMPARE(directories.Count(), 3);
    for (int i = 0; i < directories.Count(); ++i) {
        QCOMPARE(directories.Record(i).Title, QLatin1String(Pages()[i].Title));
        QCOMPARE(directories.Record(i).Reserved(), QStringLiteral("r-") + QLatin1String(Pages()[i].File));
    }
}

int main(int argc, char** argv)
{
    // Runs before the application object exists, which is why this file has its own main:
    // QTEST_MAIN would construct a plain QApplication at once.
    TQuillonApplication::PrepareEnvironment();
    TQuillonApplication app(argc, argv);
    TestEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_endtoend.moc"
