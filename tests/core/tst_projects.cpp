/*
 * Drives the project store against a real Projects.dat in a temporary program folder and checks
 * what loading and saving do to each line. A test puts raw bytes or a record in place, runs
 * LoadAll or SaveAll, and compares the fields or the bytes left in the file. TDProjects is given
 * no path, so the temporary folder has to be made first and must outlive the store. A line holds
 * 16 positions between carets, with a caret before the first and after the last.
 */
#include "base/UErrors.h"
#include "store/UStores.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTest>

namespace {

// Values are numbered from 1 while list indexes start at 0: Positions(3) gives v1, v2, v3, and
// values[5] is v6. A value that lands in the wrong field therefore names its true position in the
// failure message.
QStringList Positions(int count, const QString& prefix = QStringLiteral("v"))
{
    QStringList values;
    for (int k = 1; k <= count; ++k)
        values << prefix + QString::number(k);
    return values;
}

// An empty value keeps its place: a, nothing, c becomes ^a^^c^. The line ending is left to the
// caller, so a test can choose CRLF or a bare LF.
QByteArray LineOf(const QStringList& values)
{
    return ("^" + values.join(QLatin1Char('^')) + "^").toUtf8();
}

} // namespace

class TestProjects : public QObject
{
    Q_OBJECT

private slots:
    void missingFileLoadsNothing();
    void everyPositionLandsInItsField();
    void roundTripKeepsEveryPosition();
    void shortAndLongLines_data();
    void shortAndLongLines();
    void blankLinesSkippedAndNotWrittenBack();
    void lineWithoutLeadingSeparatorShiftsValues();
    void windows1252FileLoads();
    void mixedEncodingLinesComeBackUnchanged();
    void sameNameDifferentCaseLoadsTwice();
    void fieldsNeverBreakTheirLine();
    void emptyStoreWritesEmptyFile();
    void unreadableFileThrows();
};

void TestProjects::missingFileLoadsNothing()
{
    TTempProgramDir dir;
    TDProjects projects;
    // The folder is still empty here. A file that does not exist counts as an empty store, whereas
    // one that exists and cannot be read throws, as unreadableFileThrows checks.
    projects.LoadAll();
    QCOMPARE(projects.Count(), 0);
}

void TestProjects::everyPositionLandsInItsField()
{
    TTempProgramDir dir;
    QStringList values = Positions(16);
    values[5].clear(); // no password: its stored form is the password's business
    dir.Write("Projects.dat", LineOf(values) + "\r\n");
    TDProjects projects;
    projects.LoadAll();
    QCOMPARE(projects.Count(), 1);
    const TDProject& p = projects.Record(0);
    // The key is the name in upper case; ProjName itself keeps the case of the file, as the list
    // below shows with v1.
    QCOMPARE(projects.Key(0), QStringLiteral("V1"));
    // Listed in file order, so index 5 is the password cleared above, and a swap of two fields
    // fails the comparison.
    const QStringList fields = {p.ProjName, p.FirstName, p.LastName, p.Email, p.Username, p.Password,
                                p.Address,  p.City,      p.State,    p.Zip,   p.MainURL};
    QCOMPARE(fields, values.mid(0, 11));
    QCOMPARE(p.Titles, QStringLiteral("v12"));
    QCOMPARE(p.Keywords, QStringLiteral("v13"));
    QCOMPARE(p.Descriptions, QStringLiteral("v14"));
    QCOMPARE(p.RecpURL, QStringLiteral("v15"));
    QCOMPARE(p.Reserved, QStringLiteral("v16"));
}

void TestProjects::roundTripKeepsEveryPosition()
{
    TTempProgramDir dir;
    QStringList first = Positions(16, "a");
    first[5].clear();
    // Position 12 carries several titles joined by $$; they have to come back as one field, with
    // the $$ untouched.
    first[11] = QStringLiteral("Title one$$Title two$$Title three");
    QStringList second = Positions(16, "b");
    second[5].clear();
    // An empty last position makes the line end in two carets. Trimming trailing separators on
    // load or save would lose it.
    second[15].clear();
    dir.Write("Projects.dat", LineOf(first) + "\r\n" + LineOf(second) + "\r\n");
    {
        TDProjects projects;
        projects.LoadAll();
        projects.SaveAll();
    }
    QCOMPARE(dir.Read("Projects.dat"), LineOf(first) + "\r\n" + LineOf(second) + "\r\n");
}

void TestProjects::shortAndLongLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("fields");
    QStringList five = Positions(5);
    QStringList fiveThenEmpty = five;
    // Five values and eleven empty ones: a short line is filled up to 16 positions rather than
    // refused.
    while (fiveThenEmpty.size() < 16)
        fiveThenEmpty << QString();
    QTest::newRow("five fields") << QByteArray("^v1^v2^v3^v4^v5^") << fiveThenEmpty;
    QStringList sixteen = Positions(16);
    sixteen[5].clear();
    QStringList eighteen = sixteen;
    // Positions 17 and 18 have no field and are dropped on loading.
    eighteen << "extra1"
             << "extra2";
    QTest::newRow("eighteen fields keep sixteen") << LineOf(eighteen) << sixteen;
    // The last value counts even without a caret after it: v1, v2 and 14 empty positions.
    QTest::newRow("no trailing separator")
        << QByteArray("^v1^v2") << (QStringList{"v1", "v2"} << QStringList(14));
}

void TestProjects::shortAndLongLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, fields);
    TTempProgramDir dir;
    dir.Write("Projects.dat", line + "\n");
    TDProjects projects;
    projects.LoadAll();
    QCOMPARE(projects.Count(), 1);
    QCOMPARE(projects.Record(0).FileFields(), fields);
}

void TestProjects::blankLinesSkippedAndNotWrittenBack()
{
    TTempProgramDir dir;
    // Empty lines and lines of only spaces or a tab make no record, and a bare LF ends a line as
    // well as CRLF does.
    dir.Write("Projects.dat", "\r\n   \r\n^one^\r\n\t\r\n^two^\n\r\n");
    TDProjects projects;
    projects.LoadAll();
    QCOMPARE(projects.Count(), 2);
    projects.SaveAll();
    // The caret before the name, these 15 and the closing one make 17, the frame of 16 positions.
    // Both lines are saved with CRLF, although the second was read with a bare LF.
    const QByteArray empties = QByteArray(15, '^');
    QCOMPARE(dir.Read("Projects.dat"), "^one" + empties + "^\r\n^two" + empties + "^\r\n");
}

void TestProjects::lineWithoutLeadingSeparatorShiftsValues()
{
    TTempProgramDir dir;
    // What stands before the first caret is not a value, so Name is lost and First becomes
    // position 1.
    dir.Write("Projects.dat", "Name^First^Last^\r\n");
    TDProjects projects;
    projects.LoadAll();
    QCOMPARE(projects.Record(0).ProjName, QStringLiteral("First"));
    QCOMPARE(projects.Record(0).FirstName, QStringLiteral("Last"));
}

void TestProjects::windows1252FileLoads()
{
    TTempProgramDir dir;
    QFile fixture(TestDataPath("projects-cp1252.dat"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    dir.Write("Projects.dat", fixture.readAll());
    TDProjects projects;
    projects.LoadAll();
    QCOMPARE(projects.Record(0).ProjName, QStringLiteral("Caf\u00E9"));
    QCOMPARE(projects.Record(0).Email, QStringLiteral("\u20AC price"));
    // Upper-casing has to reach beyond ASCII: é becomes É in the key.
    QCOMPARE(projects.Key(0), QStringLiteral("CAF\u00E9"));
    projects.SaveAll();
    // Saving writes UTF-8 whatever the file was read as: the euro sign, one byte in Windows-1252,
    // becomes the three bytes E2 82 AC.
    QVERIFY(
        dir.Read("Projects.dat").startsWith("^Caf\xC3\xA9^Ren\xC3\xA9^M\xC3\xBCller^\xE2\x82\xAC price^"));
}

void TestProjects::mixedEncodingLinesComeBackUnchanged()
{
    // A UTF-8 file with one Windows-1252 line: the UTF-8 lines are saved byte for byte as they were, the
    // other one as the same text in UTF-8.
    TTempProgramDir dir;
    QFile fixture(TestDataPath("projects-mixed.dat"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    dir.Write("Projects.dat", fixture.readAll());
    TDProjects projects;
    projects.LoadAll();
    // The encoding is settled line by line. Reading the whole file as Windows-1252 because of one
    // line would garble record 2, whose characters that encoding does not have.
    QCOMPARE(projects.Count(), 3);
    QCOMPARE(projects.Record(0).City, QStringLiteral("M\u00FCnchen"));
    QCOMPARE(projects.Record(1).ProjName, QStringLiteral("Z\u00FCrich"));
    QCOMPARE(projects.Record(1).Descriptions, QStringLiteral("Prix 5 \u20AC \u2013 g\u00FCnstig"));
    QCOMPARE(projects.Record(2).City, QStringLiteral("\u6771\u4EAC"));
    projects.SaveAll();
    QFile saved(TestDataPath("projects-mixed-saved.dat"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(dir.Read("Projects.dat"), saved.readAll());
}

void TestProjects::sameNameDifferentCaseLoadsTwice()
{
    TTempProgramDir dir;
    dir.Write("Projects.dat", "^Shop^first^\r\n^SHOP^second^\r\n");
    TDProjects projects;
    projects.LoadAll();
    QCOMPARE(projects.Count(), 2);
    // Loading merges nothing, but a lookup ignores case and gives the first match, so SHOP finds
    // record 0 and not the record spelled that way.
    QCOMPARE(projects.IndexOf("SHOP"), 0);
    QCOMPARE(projects.IndexOf("shop"), 0);
    QCOMPARE(projects.IndexOf("none"), -1);
}

void TestProjects::fieldsNeverBreakTheirLine()
{
    TTempProgramDir dir;
    {
        TDProjects projects;
        auto project = std::make_unique<TDProject>();
        // A caret written as it is would split the name in two and shift the fields after it.
        project->ProjName = QStringLiteral("A^B");
        project->City = QStringLiteral("line1\r\nline2\nline3\rline4");
        projects.Add(std::move(project));
        projects.SaveAll();
    }
    const QByteArray content = dir.Read("Projects.dat");
    QCOMPARE(content.count("\r\n"), 1);
    // 17 carets again: the one inside the name was written as %5E and adds none.
    QCOMPARE(content.count('^'), 17);
    TDProjects reloaded;
    reloaded.LoadAll();
    QCOMPARE(reloaded.Count(), 1);
    // The stored form is not turned back on loading: the name now reads A%5EB, and each CRLF, LF
    // or CR has become one $$.
    QCOMPARE(reloaded.Record(0).ProjName, QStringLiteral("A%5EB"));
    QCOMPARE(reloaded.Record(0).City, QStringLiteral("line1$$line2$$line3$$line4"));
}

void TestProjects::emptyStoreWritesEmptyFile()
{
    TTempProgramDir dir;
    TDProjects projects;
    projects.SaveAll();
    QVERIFY(dir.Exists("Projects.dat"));
    QCOMPARE(dir.Read("Projects.dat"), QByteArray());
}

void TestProjects::unreadableFileThrows()
{
    TTempProgramDir dir;
    // A folder under the file's name exists but cannot be read as a file. Unlike permission bits,
    // this stops root as well.
    QVERIFY(QDir(dir.Path()).mkdir("Projects.dat"));
    TDProjects projects;
    QVERIFY_THROWS_EXCEPTION(EFileError, projects.LoadAll());
    // The failed load leaves no half-filled store behind.
    QCOMPARE(projects.Count(), 0);
}

QTEST_GUILESS_MAIN(TestProjects)
#include "tst_projects.moc"
