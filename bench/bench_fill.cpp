// Times one Fill on a page with 300 named form elements, beside one script call that sets the same
// values (the least any fill can cost in this engine), each from the page as loaded; then one Fill on a page
// whose button holds 700 KB of text that looks like element labels. Run headless:
//   QT_QPA_PLATFORM=offscreen ./bench_fill [rounds]
#include "app/FMain.h"
#include "app/TQuillonApplication.h"
#include "base/USettings.h"
#include "bench/BenchSupport.h"
#include "browser/UFormFill.h"
#include "browser/ui/TBrowserPane.h"
#include "browser/ui/TEmbeddedWB.h"
#include "store/UPasswords.h"
#include "support/SampleProject.h"
#include "support/ScriptedMessageDialog.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int ElementCount = 300;

// Field names as submission forms spell them, numbered to make 300 different ones.
const char* const NameStems[] = {
    "first_name", "lastname",    "user_name", "email_address", "website_url", "site_title",
    "recip_url",  "description", "keywords",  "password",      "city",        "state_province",
    "postal_zip", "address",     "category",  "comments",      "phone",       "agree"};

QByteArray FieldHtml(int index)
{
    const QByteArray stem = NameStems[index % std::size(NameStems)];
    const QByteArray name = stem + '_' + QByteArray::number(index);
    if (stem == "description" || stem == "comments")
        return "<textarea name='" + name + "'>Enter text</textarea>\n";
    if (stem == "category") {
        QByteArray select = "<select name='" + name + "'>";
        for (int i = 0; i < 12; ++i)
            select += "<option value='" + QByteArray::number(i) + "'>Category " + QByteArray::number(i) +
                      "</option>";
        return select + "</select>\n";
    }
    if (stem == "agree")
        return "<input type=checkbox name='" + name + "' value=yes>\n";
    return "<label>" + stem + " <input name='" + name + "' value='prefilled'></label><br>\n";
}

QByteArray PageHtml()
{
    QByteArray html =
        "<!doctype html><html><head><title>Submit</title></head><body><h1>Submit your site</h1>";
    html += "<form method=post action='submit.php'>\n";
    for (int i = 0; i < ElementCount; ++i) {
        if (i == ElementCount / 2)
            html += "</form><p>Second step</p><form method=post action='submit2.php'>\n";
        html += FieldHtml(i);
    }
    return html + "<input type=submit value=Submit></form></body></html>";
}

// A small form whose button text is 700 KB of "name :;", which the listing must not read in full.
QByteArray LargeTextPageHtml()
{
    return "<!doctype html><html><body><form><input name=title><input name=email><button>" +
           QByteArray("name :;").repeated(100000) + "</button></form></body></html>";
}

// The answer of one of the pane's page operations, waited for in a loop of the bench's own.
template <typename TAnswer, typename TAsk> TAnswer Await(TAsk ask)
{
    QEventLoop loop;
    TAnswer answer{};
    ask([&](const TAnswer& value) {
        answer = value;
        loop.quit();
    });
    loop.exec();
    return answer;
}

QVariant RunAndWait(QWebEnginePage* page, const QString& script)
{
    QEventLoop loop;
    QVariant result;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& r) {
        result = r;
        loop.quit();
    });
    loop.exec();
    return result;
}

// The fewest a fill can do: the values of the same elements set in one script call, plainly, or also
// telling the page of each as Fill does.
QString FloorScript(const QList<TFieldWrite>& plan, bool withEvents)
{
    QJsonArray pairs;
    for (const TFieldWrite& write : plan)
        pairs.append(QJsonArray{write.Name, write.Value});
    const QString tell = withEvents
                             ? QStringLiteral("e.dispatchEvent(new Event('input', {bubbles: true})); "
                                              "e.dispatchEvent(new Event('change', {bubbles: true})); ")
                             : QString();
    return QStringLiteral("(function (pairs) { for (const [n, v] of pairs) for (const e of "
                          "document.getElementsByName(n)) { e.value = v; ") +
           tell + QStringLiteral("} return pairs.length; })(") +
           QString::fromUtf8(QJsonDocument(pairs).toJson(QJsonDocument::Compact)) + QStringLiteral(")");
}

// Lets the page lay itself out and paint, as it does between a user's clicks.
void Settle()
{
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
}

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    TQuillonApplication::PrepareEnvironment();
    TQuillonApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;

    QTemporaryDir programDir, state;
    KeepWindowStateIn(state.path());
    UseOfflineProgramFolder(programDir.path());
    // The browser opens only http and https addresses: the page comes from a server on this machine.
    TTestHttpServer server;
    TTestHttpServer::TResponse submitPage;
    submitPage.Body = PageHtml();
    server.Route("/submit.html", submitPage);
    TTestHttpServer::TResponse largeTextPage;
    largeTextPage.Body = LargeTextPageHtml();
    server.Route("/large-text.html", largeTextPage);

    const TDProject project = SampleProject();
    {
        // The user's one project, as Projects.dat holds it when the window opens.
        TDProjects projects;
        auto stored = std::make_unique<TDProject>(project);
        SealPassword(*stored);
        projects.Add(std::move(stored));
        projects.SaveAll();
    }
    TfrmMain form(std::make_unique<TScriptedMessageDialog>());
    form.findChild<QTimer*>("Timer1")->stop();
    form.show(); // a page on screen is laid out as it changes, not when the fill first reads it
    form.findChild<QComboBox*>(QStringLiteral("cbxProjects"))->setCurrentIndex(0);

    auto* pane = form.findChild<TBrowserPane*>("panBrowser");
    auto* browser = form.findChild<TEmbeddedWB*>("EmbeddedWB1");
    // Opened as a directory of the list, so Fill writes without asking.
    const auto openDirectoryPage = [&](const QString& path) {
        QEventLoop loaded;
        QObject::connect(browser, &TEmbeddedWB::DocumentComplete, &loaded, &QEventLoop::quit);
        pane->OpenDirectory({QStringLiteral("Bench"), server.Url(path), {}});
        loaded.exec();
    };
    openDirectoryPage(QStringLiteral("/submit.html"));
    QWebEnginePage* page = browser->Page();

    // A Fill goes on from the event loop as the page answers; it has ended once it has reported and no
    // longer waits.
    const auto fillAndWait = [&] {
        QEventLoop reported;
        QObject::connect(
            pane, &TBrowserPane::StatusTextChanged, &reported,
            [&] {
                if (!pane->FillPending())
                    reported.quit();
            },
            Qt::QueuedConnection);
        pane->FillPageForm();
        if (pane->FillPending())
            reported.exec();
    };
    const TFormListing listing = Await<TFormListing>([&](auto done) { browser->ListFormFields(true, done); });
    const QStringList& lines = listing.Lines;
    const TFillValues values = TFillValues::FromProject(project);
    const QList<TFieldWrite> plan =
        PlanFormFill(ExtractFieldCandidates(lines), listing.Fields, values, true, listing.Groups).Writes;
    const QString floorScript = FloorScript(plan, false);
    const QString floorWithEventsScript = FloorScript(plan, true);
    // Every timed call starts from the page as it was loaded: setting a value a field already holds costs
    // the page less.
    const QString resetScript = QStringLiteral("for (const f of document.forms) f.reset()");
    const auto resetFields = [&] {
        RunAndWait(page, resetScript);
        Settle();
    };

    QList<double> fillMs, floorMs, eventsMs, listMs, planMs, setMs, tripMs;
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        resetFields();
        timer.start();
        fillAndWait();
        fillMs.append(timer.nsecsElapsed() / 1e6);

        // The same three steps one by one, to show where a Fill spends its time.
        resetFields();
        timer.start();
        const TFormListing listed =
            Await<TFormListing>([&](auto done) { browser->ListFormFields(true, done); });
        listMs.append(timer.nsecsElapsed() / 1e6);
        timer.start();
        const TFillPlan planned =
            PlanFormFill(ExtractFieldCandidates(listed.Lines), listed.Fields, values, true, listed.Groups);
        planMs.append(timer.nsecsElapsed() / 1e6);
        timer.start();
        Await<int>([&](auto done) { browser->FillFormFields(planned.Writes, listed.Origin, done); });
        setMs.append(timer.nsecsElapsed() / 1e6);

        resetFields();
        timer.start();
        RunAndWait(page, floorScript);
        floorMs.append(timer.nsecsElapsed() / 1e6);

        resetFields();
        timer.start();
        RunAndWait(page, floorWithEventsScript);
        eventsMs.append(timer.nsecsElapsed() / 1e6);

        Settle();
        timer.start();
        RunAndWait(page, QStringLiteral("0"));
        tripMs.append(timer.nsecsElapsed() / 1e6);
    }

    // The page with 700 KB of label-like text in its button.
    openDirectoryPage(QStringLiteral("/large-text.html"));
    QList<double> largeMs;
    for (int round = 0; round < std::min(rounds, 10); ++round) {
        Settle();
        timer.start();
        fillAndWait();
        largeMs.append(timer.nsecsElapsed() / 1e6);
    }

    const double fill = Median(fillMs);
    const double floor = Median(floorMs);
    std::printf("page: %d named form elements in 2 forms; %lld element lines; %lld fields written per Fill\n",
                ElementCount, static_cast<long long>(lines.size()), static_cast<long long>(plan.size()));
    std::printf("median of %d rounds\n", rounds);
    std::printf("one Fill (list + plan + write):        %8.3f ms\n", fill);
    std::printf("  of which: list %.3f ms, plan %.3f ms, write %.3f ms (measured apart)\n", Median(listMs),
                Median(planMs), Median(setMs));
    std::printf("one script call setting the same values: %6.3f ms\n", floor);
    std::printf("  the same, also sending input and change: %6.3f ms\n", Median(eventsMs));
    std::printf("one empty script call (the trip alone):  %6.3f ms\n", Median(tripMs));
    std::printf("ratio Fill / floor:                     %8.2f (aim: 3.00 or less)\n",
                floor > 0 ? fill / floor : 0);
    const double floorWithEvents = Median(eventsMs);
    std::printf("ratio Fill / floor with the same events: %7.2f\n",
                floorWithEvents > 0 ? fill / floorWithEvents : 0);
    // On a busy machine the fastest rounds show the cost with the least waiting for the processor.
    const double fastestFill = *std::min_element(fillMs.begin(), fillMs.end());
    const double fastestFloor = *std::min_element(floorMs.begin(), floorMs.end());
    std::printf("fastest rounds: Fill %.3f ms, floor %.3f ms, ratio %.2f\n", fastestFill, fastestFloor,
                fastestFloor > 0 ? fastestFill / fastestFloor : 0);
    std::printf("one Fill on the page with 700 KB of button text: %.3f ms median, %.3f ms at most "
                "(aim: 100 ms or less)\n",
                Median(largeMs), *std::max_element(largeMs.begin(), largeMs.end()));
    return 0;
}
