#include "browser/UFormFill.h"
#include "support/SampleProject.h"

#include <QTest>

namespace {

QString Line(const QString& name, const QString& innerHTML = {})
{
    return ElementLine(name, QString(), QStringLiteral("INPUT"), QStringLiteral("[object HTMLInputElement]"),
                       QString(), innerHTML);
}

} // namespace

class TestFillRules : public QObject
{
    Q_OBJECT

private slots:
    void rowsAndResultingValue_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("value"); // what stays in the field; null when nothing is written

        QTest::newRow("first_name") << "first_name" << QList<int>{1, 2} << "Ada";
        QTest::newRow("lastname") << "lastname" << QList<int>{1, 3} << "Lovelace";
        QTest::newRow("username") << "username" << QList<int>{1, 4} << "ada_l";
        QTest::newRow("user_name") << "user_name" << QList<int>{1} << "Ada Lovelace";
        QTest::newRow("email_address") << "email_address" << QList<int>{6, 18} << "ada@example.org";
        QTest::newRow("website_url") << "website_url" << QList<int>{12, 14} << "http://ada.example.org/";
        QTest::newRow("site_title") << "site_title" << QList<int>{13} << "Engines";
        QTest::newRow("recip_url") << "recip_url" << QList<int>{15} << "http://ada.example.org/links.html";
        QTest::newRow("source_url") << "source_url" << QList<int>{15} << "http://ada.example.org/links.html";
        QTest::newRow("directory_url")
            << "directory_url" << QList<int>{15} << "http://ada.example.org/links.html";
        QTest::newRow("state_province") << "state_province" << QList<int>{8, 9} << "Middlesex";
        QTest::newRow("postal_zip") << "postal_zip" << QList<int>{10, 11} << "NW1 2AB";
        QTest::newRow("description") << "description" << QList<int>{16} << "Notes on engines";
        QTest::newRow("confirm_password") << "confirm_password" << QList<int>{5} << "p4ss";
        QTest::newRow("category") << "category" << QList<int>{} << QString();
        // Capitals are lowered for the test only; the write keeps the page's spelling.
        QTest::newRow("Email") << "Email" << QList<int>{18} << "ada@example.org";
        QTest::newRow("CITY") << "CITY" << QList<int>{7} << "London";
        QTest::newRow("keywords") << "keywords" << QList<int>{17} << "engines, notes";
        QTest::newRow("empty") << "" << QList<int>{} << QString();
    }
    void rowsAndResultingValue()
    {
        QFETCH(QString, name);
        QFETCH(QList<int>, rows);
        QFETCH(QString, value);

        QCOMPARE(MatchingFieldNameRules(name), rows);
        const QList<TFieldAssignment> plan =
            PlanFieldAssignments({name}, TFillValues::FromProject(SampleProject()));
        QCOMPARE(plan.size(), rows.size());
        for (const TFieldAssignment& a : plan)
            QCOMPARE(a.FieldName, name);
        QCOMPARE(plan.isEmpty() ? QString() : plan.last().Value, value);
    }

    void everyMatchIsWrittenInRowOrderForEachCandidate()
    {
        const TFillValues values = TFillValues::FromProject(SampleProject());
        const QList<TFieldAssignment> plan =
            PlanFieldAssignments({"first_name", "State", "first_name"}, values);
        const QList<TFieldAssignment> expected{
            {"first_name", "Ada Lovelace"}, {"first_name", "Ada"}, {"State", "Middlesex"},
            {"first_name", "Ada Lovelace"}, {"first_name", "Ada"},
        };
        QCOMPARE(plan, expected);
    }

    void derivedValues_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("titles");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("firstTitle");

        QTest::newRow("both names") << "Ada"
                                    << "Lovelace"
                                    << "Alpha$$Beta"
                                    << "Ada Lovelace"
                                    << "Alpha";
        QTest::newRow("no names") << ""
                                  << ""
                                  << "$$Beta"
                                  << " "
                                  << "";
        QTest::newRow("first only") << "Ada"
                                    << ""
                                    << ""
                                    << "Ada "
                                    << "";
        QTest::newRow("last only") << ""
                                   << "Lovelace"
                                   << "One"
                                   << " Lovelace"
                                   << "One";
        QTest::newRow("single dollar") << "A"
                                       << "B"
                                       << "Cost $5$$x"
                                       << "A B"
                                       << "Cost $5";
    }
    void derivedValues()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, titles);
        TDProject p;
        p.FirstName = first;
        p.LastName = last;
        p.Titles = titles;
        p.Descriptions = titles;
        p.Keywords = titles;
        const TFillValues values = TFillValues::FromProject(p);
        QTEST(values.FullName, "fullName");
        QTEST(values.FirstTitle, "firstTitle");
        QTEST(values.FirstDescription, "firstTitle");
        QTEST(values.FirstKeywords, "firstTitle");
    }

    void candidates_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("candidates");

        QTest::newRow("names in order, empty kept")
            << QStringList{Line("title"), Line(""), Line("email")} << QStringList{"title", "", "email"};
        QTest::newRow("cut at a semicolon")
            << QStringList{Line("title;main"), Line("url")} << QStringList{"title", "url"};
        QTest::newRow("spaces and controls trimmed")
            << QStringList{Line(" email\t"), Line("\x01zip")} << QStringList{"email", "zip"};
        QTest::newRow("TagName is not a name label") << QStringList{Line("a")} << QStringList{"a"};
        QTest::newRow("page text with the label, any case")
            << QStringList{Line("notes", "Your NAME :email; thanks"), Line("url")}
            << QStringList{"notes", "email", "url"};
        // The loop runs while the exact label is left, so text in the last line alone adds nothing.
        QTest::newRow("page text in the last line")
            << QStringList{Line("notes", "your name :email; thanks")} << QStringList{"notes"};
        QTest::newRow("label without a semicolon after it")
            << QStringList{Line("notes", "Name :rest")} << QStringList{"notes", ""};
        QTest::newRow("no forms") << QStringList{} << QStringList{};
    }
    void candidates()
    {
        QFETCH(QStringList, lines);
        QTEST(ExtractFieldCandidates(lines), "candidates");
    }

    void elementLineFormat()
    {
        QCOMPARE(ElementLine("n", "i", "INPUT", "[object HTMLInputElement]", "t", "<b>h</b>"),
                 QStringLiteral("Name :n ; ID :i ; TagName :INPUT ; toString :[object HTMLInputElement] ; "
                                "innerText :t ; innerHTML :<b>h</b>"));
    }
};

QTEST_GUILESS_MAIN(TestFillRules)
#include "tst_fillrules.moc"
