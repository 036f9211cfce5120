// Fills each submission form of tests/data/forms through the main window and measures the result against
// what a careful person would leave in every element (the pages' data-expect attributes, described in
// tests/data/forms/README.md). Prints the figures per form and overall.

#include "browser/UFormFill.h"
#include "support/BrowserTestSupport.h"
#include "support/DirectoryPanelSupport.h"
#include "support/SampleProject.h"
#include "support/TestHttpServer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <cstdio>

namespace {

// Every form element but buttons, and the fields outside any form, as the page's own script sees them.
const char* const SnapshotScript = R"JS(
(function () {
    const elements = [];
    // The top document, then each frame whose document the page can reach, as a person sees them all.
    const documents = [[document, '']];
    for (let d = 0; d < documents.length; ++d)
        for (const frame of documents[d][0].querySelectorAll('iframe, frame')) {
            let inner = null;
            try { inner = frame.contentDocument; } catch (e) {}
            if (inner)
                documents.push([inner, documents[d][1] + (frame.name || frame.id || 'frame' + d) + '/']);
        }
    for (const [doc, prefix] of documents) {
        const all = [];
        for (const form of doc.forms)
            all.push(...form.elements);
        all.push(...Array.from(doc.querySelectorAll('input, select, textarea')).filter((el) => !el.form));
        for (const el of all) {
            if (el.matches('button, input[type=submit], input[type=reset], input[type=button], ' +
                           'input[type=image], fieldset, output, object'))
                continue;
            const value = el.tagName === 'SELECT'
                ? Array.from(el.selectedOptions, (o) => o.value).join('|') : el.value;
            // What the markup gave it, for a form the page draws only after its load.
            const options = el.tagName === 'SELECT' ? Array.from(el.options) : [];
            const chosen = options.filter((o) => o.defaultSelected);
            const initial = el.tagName === 'SELECT'
                ? (chosen.length ? chosen : options.slice(0, 1)).map((o) => o.value).join('|') : el.defaultValue;
            elements.push({key: prefix + (el.name || el.id || el.tagName), expect: el.dataset.expect ?? null,
                           value: value, checked: !!el.checked, initial: initial,
                           initialChecked: !!el.defaultChecked});
        }
    }
    return JSON.stringify(elements);
})()
)JS";

// A page that gives no answer, or an answer that is not JSON, ends as an empty array, the same as
// a page without fields. FillAndScore relies on this when it polls until a form appears.
QJsonArray Snapshot(QWebEnginePage* page)
{
    return QJsonDocument::fromJson(EvalInPage(page, QLatin1String(SnapshotScript)).toString().toUtf8())
        .array();
}

// The value a data-expect token stands for; null for an unknown token.
QString ExpectedValue(const QString& token, const TFillValues& v)
{
    // A literal expectation: "=CA" gives "CA". A bare "=" gives an empty string that is not null,
    // since mid returns null only for a position beyond the end, so a page can ask for an empty
    // box without it passing for an unknown token.
    if (token.startsWith(QLatin1Char('=')))
        return token.mid(1);
    const QList<QPair<const char*, QString>> values = {
        {"fullname", v.FullName},
        {"first", v.FirstName},
        {"last", v.LastName},
        {"username", v.Username},
        {"password", v.Password},
        {"email", v.Email},
        {"address", v.Address},
        {"city", v.City},
        {"state", v.State},
        {"zip", v.Zip},
        {"title", v.FirstTitle},
        {"url", v.MainURL},
        {"recip", v.RecpURL},
        {"description", v.FirstDescription},
        {"keywords", v.FirstKeywords},
    };
    // The comparison is exact and case-sensitive, so "Email" is not found where "email" is.
    for (const auto& [name, value] : values)
        if (token == QLatin1String(name))
            return value;
    // The null string is the signal for an unknown token. FillAndScore tests it with isNull and
    // lists it as a fault, which fails the run.
    return {};
}

// Each field counted by FillAndScore lands in just one of Right, WrongWrites and Misses, so these
// three add up to Fields. Asked is counted apart from them and takes no part in the accuracy.
struct TScore
{
    int Fields = 0;
    int Asked = 0; // fields the person enters something in
    int Right = 0;
    int WrongWrites = 0;
    int Misses = 0;

    // Without fields the result is 0 and not a division by zero. With 10 fields, 9 right and 1
    // missed it is 0.9, which just meets the limit in corpus.
    double Accuracy() const { return Fields ? double(Right) / Fields : 0; }
    // Sums the counts, so the overall accuracy weighs forms by their fields: 1 of 2 and 8 of 8
    // give 9 of 10, or 0.9, and not the mean of 0.5 and 1.
    void Add(const TScore& other)
    {
        Fields += other.Fields;
        Asked += other.Asked;
        Right += other.Right;
        WrongWrites += other.WrongWrites;
        Misses += other.Misses;
    }
};

// The sample project with the changes a page asks for in <meta name="sample-project" content="State=CA">
// (fields of the project, separated by ";"): a page of US states needs a project that lives in one.
TDProject ProjectFor(const QString& file)
{
    TDProject project = SampleProject();
    QFile page(TestDataPath(QStringLiteral("forms/") + file));
    // An unreadable file gives the unchanged sample project. The fault shows later, when the page
    // is loaded from the server.
    if (!page.open(QIODevice::ReadOnly))
        return project;
    static const QRegularExpression meta(
        QStringLiteral("<meta name=\"sample-project\" content=\"([^\"]*)\""));
    const QRegularExpressionMatch found = meta.match(QString::fromUtf8(page.readAll()));
    // Without the meta tag captured(1) is empty, the split gives no parts and the sample project
    // stays as it is. "State=CA" gives one part, with the field "State" and the value "CA".
    for (const QString& change : found.captured(1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString field = change.section(QLatin1Char('='), 0, 0).trimmed();
        // Everything after the first "=" belongs to the value, so a value may hold "=" itself,
        // though not ";".
        const QString value = change.section(QLatin1Char('='), 1).trimmed();
        if (field == QLatin1String("State"))
            project.State = value;
        else
            qFatal("%s: the corpus knows no project field %s", qPrintable(file), qPrintable(field));
    }
    return project;
}

void PrintRow(const QString& form, const TScore& score)
{
    // The column widths must stay in step with the heading that corpus prints.
    std::printf("%-28s %6d %6d %6d %6d %6d %9.3f\n", qPrintable(form), score.Fields, score.Asked, score.Right,
                score.WrongWrites, score.Misses, score.Accuracy());
}

} // namespace

// One window serves the whole run. Corpus takes each page through FillAndScore, adds its score to
// a total and checks the figures only after the table is printed, so a failing run still shows
// every form.
class TestFillCorpus : public QObject
{
    Q_OBJECT

    std::unique_ptr<TBrowserTestWindow> FWindow;
    TTestHttpServer FServer;
    // The project the window was last opened with. FillAndScore both compares against it and takes
    // the expected values from it, so it must change together with the window, as UseProject does.
    TDProject FProject;

    void UseProject(const TDProject& project)
    {
        FProject = project;
        FWindow->WriteProjects(QList<TDProject>{project});
        FWindow->Open();
        ProjectSelectorIn(FWindow->Window.get())->setCurrentIndex(0);
    }

    // Fills one page and scores each element; what went wrong is listed.
    TScore FillAndScore(const QString& file, QStringList& faults)
    {
        TScore score;
        // The window is opened again only when the State differs from the one in use. After a page
        // that asks for CA, a page without the meta tag differs again and so brings the sample
        // project back.
        if (const TDProject project = ProjectFor(file); project.State != FProject.State)
            UseProject(project);
        // Trouble goes into the list of faults because QVERIFY returns without a value and cannot
        // stand in a function that returns a score. The empty score adds nothing to the total, so
        // it is the fault line that fails the run.
        if (!FWindow->LoadDirectory(FServer.Url(QLatin1Char('/') + file))) {
            faults.append(file + QStringLiteral(": did not load"));
            return score;
        }
        QWebEnginePage* page = FWindow->Browser()->Page();
        // Taken before the Fill, as the baseline that tells a wrong write from a miss.
        const QJsonArray before = Snapshot(page);
        FWindow->FillSayingYesToThePassword();
        QJsonArray after = Snapshot(page);
        // A form that comes late is measured once it is there, whatever Fill made of it.
        if (after.isEmpty() && QTest::qWaitFor([&] { return !Snapshot(page).isEmpty(); }, 8000))
            after = Snapshot(page);
        if (after.isEmpty()) {
            faults.append(file + QStringLiteral(": no elements"));
            return score;
        }
        // A page that drew its form after the load is measured against what its markup gave the fields.
        const bool drawnLate = before.size() != after.size();
        // Read after UseProject may have changed the project, so that a page of US states is
        // measured against the state it asked for.
        const TFillValues values = TFillValues::FromProject(FProject);
        for (qsizetype i = 0; i < after.size(); ++i) {
            // Equal sizes let the two snapshots be paired by index, which takes for granted that
            // the page kept the order of its elements. With different sizes, say 0 before and 12
            // after, before[i] could run past the end, so the baseline comes from the markup.
            QJsonObject was = drawnLate ? QJsonObject() : before[i].toObject();
            if (drawnLate) {
                was.insert("value", after[i].toObject().value("initial"));
                was.insert("checked", after[i].toObject().value("initialChecked"));
            }
            const QJsonObject is = after[i].toObject();
            const QString token = is.value("expect").toString();
            // An element without data-expect must keep what it had. So a write into it is a wrong
            // write, and leaving it alone counts as right.
            const QString expected =
                is.value("expect").isNull() ? was.value("value").toString() : ExpectedValue(token, values);
            if (expected.isNull())
                faults.append(file + QStringLiteral(": unknown expectation ") + token);
            const QString key = file + QStringLiteral(" ") + is.value("key").toString();
            // No expectation can ask for a tick, so a check box or radio button whose state
            // changes is never right, even when its value matches. A box going from unticked to
            // ticked counts as a wrong write.
            const bool checkedKept = was.value("checked") == is.value("checked");
            const bool changed = !checkedKept || was.value("value") != is.value("value");
            ++score.Fields;
            if (!is.value("expect").isNull())
                ++score.Asked;
            if (checkedKept && is.value("value").toString() == expected) {
                ++score.Right;
            } else if (changed) {
                // The element was changed but does not hold what was expected, whether or not the
                // page asked for anything in it.
                ++score.WrongWrites;
                faults.append(QStringLiteral("wrong write: %1 = \"%2\" (expected \"%3\")")
                                  .arg(key, is.value("value").toString(), expected));
            } else {
                ++score.Misses;
                // The prefix "miss: " matters: corpus lets through only faults that start with it.
                faults.append(QStringLiteral("miss: %1 (expected \"%2\")").arg(key, expected));
            }
        }
        return score;
    }

private slots:
    void initTestCase()
    {
        FWindow = std::make_unique<TBrowserTestWindow>();
        UseProject(SampleProject());
        FServer.ServeFolder(TestDataPath(QStringLiteral("forms")));
    }

    void corpus()
    {
        const QStringList files =
            QDir(TestDataPath(QStringLiteral("forms"))).entryList({QStringLiteral("*.html")}, QDir::Files);
        // Guards against a folder that is missing or only partly there, which would otherwise be
        // measured on a few easy forms.
        QVERIFY(files.size() >= 8);
        TScore total;
        QStringList faults;
        std::printf("%-28s %6s %6s %6s %6s %6s %9s\n", "form", "fields", "asked", "right", "wrong", "missed",
                    "accuracy");
        for (const QString& file : files) {
            const TScore score = FillAndScore(file, faults);
            PrintRow(file, score);
            total.Add(score);
        }
        PrintRow(QStringLiteral("all forms"), total);
        for (const QString& fault : faults)
            std::printf("  %s\n", qPrintable(fault));
        // The table and the faults are flushed before the first check that can leave the function.
        std::fflush(stdout);
        QVERIFY(FWindow->Messages->Shown.isEmpty());
        QCOMPARE(total.WrongWrites, 0);
        // Some misses are tolerated, wrong writes are not: up to a tenth of all fields may be left
        // unfilled.
        QVERIFY2(total.Accuracy() >= 0.9, qPrintable(QString::number(total.Accuracy())));
        // Pages that did not load, had no elements or used an unknown token hardly move the
        // accuracy, or do not touch it at all, so they are caught here by their text.
        for (const QString& fault : faults)
            QVERIFY2(fault.startsWith(QLatin1String("miss: ")), qPrintable(fault));
    }
};

QTEST_MAIN(TestFillCorpus)
#include "tst_fillcorpus.moc"
