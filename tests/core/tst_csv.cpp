/*
 * Checks the CSV reader and writer, and the import and export of directory lists built on them.
 * Tests driven by tables come in pairs: a slot ending in _data fills in inputs and expected
 * results, and the slot of the same name runs once for each row. The helpers in the unnamed
 * namespace flatten tables, issues and directories into plain strings and line numbers, so a whole
 * result is compared in one step. Import tests go through a real file on disk, and export tests
 * read the written file back with Python or with the import itself.
 */
#include "base/UText.h"
#include "support/PythonCsv.h"
#include "support/TestSupport.h"

#include "base/UCsv.h"
#include "base/UErrors.h"
#include "store/UDirectoryCsv.h"
#include "store/UListImport.h"
#include "store/UStores.h"

#include <QtTest>

using TRows = QList<QStringList>;
using TLines = QList<int>;

namespace {

TRows RowFields(const TCsvTable& table)
{
    TRows rows;
    for (const TCsvRow& row : table.Rows)
        rows.append(row.Fields);
    return rows;
}

TLines RowLines(const TCsvTable& table)
{
    TLines lines;
    for (const TCsvRow& row : table.Rows)
        lines.append(row.Line);
    return lines;
}

TLines IssueLines(const QList<TListIssue>& issues)
{
    TLines lines;
    for (const TListIssue& issue : issues)
        lines.append(issue.Line);
    return lines;
}

// Title, URL, Category, Type, PR, Alexa: the order of the CSV header.
QStringList SixFields(const TDDirectory& d)
{
    return {d.Title, d.URL, d.Category(), d.Type(), d.PageRank(), d.AlexaRank()};
}

// A list shorter than six is allowed: value() gives an empty string past the end, which is how
// ListOf passes only a title and an address. The list takes ownership of the new directory.
void AddDirectory(TDDirectories& list, const QStringList& six)
{
    auto d = std::make_unique<TDDirectory>();
    d->Title = six.value(0);
    d->URL = six.value(1);
    d->SetCategory(six.value(2));
    d->SetType(six.value(3));
    d->SetPageRank(six.value(4));
    d->SetAlexaRank(six.value(5));
    list.Add(std::move(d));
}

// The entries share one address, so a test that finds a repeat among them finds it by title.
TDDirectories ListOf(const QStringList& titles)
{
    TDDirectories list;
    for (const QString& title : titles)
        AddDirectory(list, {title, QStringLiteral("http://old.example/")});
    return list;
}

// What one import did. A default-made value, with Read false, also stands for a test file that
// could not be written.
struct TImported
{
    bool Read = false;
    TRows Added;
    QList<TListIssue> Repeats;
    QList<TListIssue> Refused;
};

// Brings the file into the list as the program's import does: the guessed settings, repeats skipped.
TImported ImportCsvFile(const QString& path, TDDirectories& list)
{
    TListImport import(list);
    const TListSource source = TListSource::File(path);
    // Read takes these by reference. Nothing here sets cancel, and the two counters are not looked
    // at afterwards.
    std::atomic<bool> cancel = false;
    std::atomic<qint64> progress = 0, total = 0;
    TImported result;
    result.Read = import.Read(source, GuessListSettings(source), cancel, progress, total);
    result.Repeats = import.Repeats();
    result.Refused = import.Refused();
    // New records are expected at the end of the list, so those from this index on are the
    // imported ones. With two directories before and one added, the loop visits index 2 alone.
    const int before = list.Count();
    import.AddTo(list, false);
    for (int i = before; i < list.Count(); ++i)
        result.Added.append(SixFields(list.Record(i)));
    return result;
}

TImported ImportCsvText(const QString& csv, TDDirectories& list)
{
    // The folder is deleted when this function returns, so the import has to be finished by then;
    // the result carries values, not the path.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    QFile file(path);
    // The size is compared in UTF-8 bytes, since a non-ASCII letter takes more than one byte and
    // the count of characters would not match.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv.toUtf8()) != csv.toUtf8().size())
        return {};
    // Writes out what is still buffered before the import opens the same path; otherwise it could
    // find an empty or shortened file.
    file.close();
    return ImportCsvFile(path, list);
}

} // namespace

class TestCsv : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void writtenFieldsReadBack_data();
    void writtenFieldsReadBack();
    void spreadsheetCellsRoundTrip_data();
    void spreadsheetCellsRoundTrip();
    void importDirectories_data();
    void importDirectories();
    void importOfNoDirectoriesChangesNothing_data();
    void importOfNoDirectoriesChangesNothing();
    void importedDirectoriesSurviveSaveAndLoad();
    void exportReadByPython();
    void exportedListImportsAsItself();
};

// Column names and types here must match the QFETCH lines in parse(). Line numbers count from 1
// and name the line on which a row starts.
void TestCsv::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TRows>("rows");
    QTest::addColumn<TLines>("rowLines");
    QTest::addColumn<TLines>("malformedLines");

    QTest::newRow("CR LF rows") << "a,b\r\nc,d\r\n"
                                << TRows{{"a", "b"}, {"c", "d"}} << TLines{1, 2} << TLines{};
    QTest::newRow("LF rows, no final break")
        << "a,b\nc,d" << TRows{{"a", "b"}, {"c", "d"}} << TLines{1, 2} << TLines{};
    QTest::newRow("lone CR ends a row") << "a\rb" << TRows{{"a"}, {"b"}} << TLines{1, 2} << TLines{};
    // The escape \xBF ends only because T is not a hexadecimal digit; a heading starting with a
    // letter from A to F would be drawn into it.
    QTest::newRow("byte order mark") << "\xEF\xBB\xBFTitle,URL\r\n"
                                     << TRows{{"Title", "URL"}} << TLines{1} << TLines{};
    // Two commas make three empty fields. A line holding just a pair of quotes is a row with one
    // empty field, unlike a line with nothing on it, which gives no row.
    QTest::newRow("empty fields") << ",,\r\n\"\"\r\n"
                                  << TRows{{"", "", ""}, {""}} << TLines{1, 2} << TLines{};
    QTest::newRow("empty lines passed over") << "a\r\n\r\n\nb\r\n"
                                             << TRows{{"a"}, {"b"}} << TLines{1, 4} << TLines{};
    QTest::newRow("quoted comma and doubled quotes")
        << "\"a,1\",\"say \"\"hi\"\"\",\"\"\"\"\r\n"
        << TRows{{"a,1", "say \"hi\"", "\""}} << TLines{1} << TLines{};
    QTest::newRow("line breaks inside quotes keep their form and count as lines")
        << "\"x\r\ny\",\"p\nq\"\r\nnext,row\r\n"
        << TRows{{"x\r\ny", "p\nq"}, {"next", "row"}} << TLines{1, 4} << TLines{};
    QTest::newRow("spaces are part of the field") << " a , b \r\n"
                                                  << TRows{{" a ", " b "}} << TLines{1} << TLines{};
    QTest::newRow("quote never closed costs only its row")
        << "a,b\r\n\"c,d\r\ne,f\r\n"
        << TRows{{"a", "b"}, {"e", "f"}} << TLines{1, 3} << TLines{2};
    QTest::newRow("quote never closed in a later field") << "a,\"b\r\nc\r\nd\r\n"
                                                         << TRows{{"c"}, {"d"}} << TLines{2, 3} << TLines{1};
    QTest::newRow("quote inside an unquoted field") << "a,b\"c\r\nd,e\r\n"
                                                    << TRows{{"d", "e"}} << TLines{2} << TLines{1};
    QTest::newRow("text after a closing quote") << "\"a\"b,c\r\nd\r\n"
                                                << TRows{{"d"}} << TLines{2} << TLines{1};
    QTest::newRow("fault after a multi-line field reports the row's first line")
        << "ok\r\n\"x\ny\"z\r\nlast\r\n"
        << TRows{{"ok"}, {"last"}} << TLines{1, 4} << TLines{2};
}

void TestCsv::parse()
{
    QFETCH(QString, text);
    QFETCH(TRows, rows);
    QFETCH(TLines, rowLines);
    QFETCH(TLines, malformedLines);
    const TCsvTable table = ParseCsv(text);
    QCOMPARE(RowFields(table), rows);
    QCOMPARE(RowLines(table), rowLines);
    TLines malformed;
    for (const TCsvProblem& problem : table.Malformed) {
        malformed.append(problem.Line);
        // The wording of a reason is free, but it may not be empty.
        QVERIFY(!problem.Reason.isEmpty());
    }
    QCOMPARE(malformed, malformedLines);
}

// A field is quoted only if it holds a comma, a quote or a line break. The non-ASCII value is
// quoted for its comma, not for its letters.
void TestCsv::writtenFieldsReadBack_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "abc"
                           << "abc";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("spaces stay unquoted") << " a b "
                                          << " a b ";
    QTest::newRow("comma") << "a,b"
                           << "\"a,b\"";
    QTest::newRow("quote") << "say \"hi\""
                           << "\"say \"\"hi\"\"\"";
    QTest::newRow("CR LF") << "a\r\nb"
                           << "\"a\r\nb\"";
    QTest::newRow("LF") << "a\nb"
                        << "\"a\nb\"";
    QTest::newRow("lone CR") << "a\rb"
                             << "\"a\rb\"";
    QTest::newRow("non-ASCII") << "Grüße, 日本 🙂"
                               << "\"Grüße, 日本 🙂\"";
}

void TestCsv::writtenFieldsReadBack()
{
    QFETCH(QString, value);
    QFETCH(QString, field);
    QCOMPARE(CsvField(value), field);
    // The second field keeps the row visible when the value is empty: CsvField writes that as
    // nothing, and the parser passes over a line with nothing on it.
    const TRows rows{{value, QStringLiteral("after")}};
    const QByteArray content = CsvFileContent(rows);
    // The file must begin with the UTF-8 byte order mark, yet the mark must not turn up in the
    // first field when the content is read back.
    QVERIFY(content.startsWith("\xEF\xBB\xBF"));
    QVERIFY(content.endsWith("after\r\n"));
    QCOMPARE(RowFields(ParseCsv(QString::fromUtf8(content))), rows);
}

// A value starting with =, +, -, @ or a tab gets an apostrophe in front. So does one where such a
// character follows leading apostrophes: '=1 becomes ''=1, because otherwise reading it back would
// strip its own apostrophe and give =1. Other values with apostrophes stay as they are.
void TestCsv::spreadsheetCellsRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("cell");
    QTest::newRow("plain") << "Links"
                           << "Links";
    QTest::newRow("formula") << "=HYPERLINK(\"x\")"
                             << "'=HYPERLINK(\"x\")";
    QTest::newRow("plus") << "+1"
                          << "'+1";
    QTest::newRow("minus") << "- waiting"
                           << "'- waiting";
    QTest::newRow("at") << "@cmd"
                        << "'@cmd";
    QTest::newRow("tab") << "\tx"
                         << "'\tx";
    QTest::newRow("apostrophe before formula") << "'=1"
                                               << "''=1";
    QTest::newRow("apostrophe before text") << "'quoted'"
                                            << "'quoted'";
    QTest::newRow("apostrophes only") << "''"
                                      << "''";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCsv::spreadsheetCellsRoundTrip()
{
    QFETCH(QString, value);
    QFETCH(QString, cell);
    QCOMPARE(SpreadsheetCell(value), cell);
    QCOMPARE(ValueFromSpreadsheetCell(cell), value);
}

void TestCsv::importDirectories_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<TRows>("added");
    QTest::addColumn<TLines>("skippedLines");
    QTest::addColumn<TLines>("refusedLines");

    QTest::newRow("well-formed, columns in any order and case, unknown ignored")
        << QStringList{}
        << "url,TITLE,Alexa,pr,Type,category,Extra\r\n"
           "http://a.example/submit.php,Alpha,1200,4,Free,Arts,x\r\n"
           "https://b.example/,Beta,,,,,\r\n"
        << TRows{{"Alpha", "http://a.example/submit.php", "Arts", "Free", "4", "1200"},
                 {"Beta", "https://b.example/", "", "", "", ""}}
        << TLines{} << TLines{};
    QTest::newRow("header alone") << QStringList{} << "Title,URL\r\n" << TRows{} << TLines{} << TLines{};
    QTest::newRow("quoted values, trimmed")
        << QStringList{}
        << "Title,URL,Category\r\n\"Links, Inc.\",\" http://c.example/?a=1,2 \",\"Say \"\"yes\"\"\"\r\n"
        << TRows{{"Links, Inc.", "http://c.example/?a=1,2", "Say \"yes\"", "", "", ""}} << TLines{}
        << TLines{};
    QTest::newRow("multi-line category kept as one line, multi-line title refused")
        << QStringList{}
        << "Title,URL,Category\r\nGamma,http://g.example/,\"Arts\r\nCrafts\"\r\n"
           "\"Two\nLines\",http://t.example/,x\r\nDelta,http://d.example/,y\r\n"
        << TRows{{"Gamma", "http://g.example/", "Arts$$Crafts", "", "", ""},
                 {"Delta", "http://d.example/", "y", "", "", ""}}
        << TLines{} << TLines{4};
    // The ^ separates the values of a stored record, so inside a value it is kept as %5E.
    QTest::newRow("record separator in values")
        << QStringList{} << "Title,URL,Type\r\nA^B,http://ab.example/x^y,P^Q\r\n"
        << TRows{{"A%5EB", "http://ab.example/x%5Ey", "", "P%5EQ", "", ""}} << TLines{} << TLines{};
    QTest::newRow("duplicates: in the list (any case) and repeated in the file")
        << QStringList{"Alpha", "ÉCOLE"}
        << "Title,URL\r\nALPHA,http://a2.example/\r\nécole,http://e.example/\r\nNew,http://n.example/\r\n"
           "new,http://n2.example/\r\n"
        << TRows{{"New", "http://n.example/", "", "", "", ""}} << TLines{2, 3, 5} << TLines{};
    QTest::newRow("malformed rows refused, the rest kept")
        << QStringList{}
        << "Title,URL\r\nGood,http://good.example/\r\nBad\"Quote,http://bad.example/\r\n"
           "\"Open,http://open.example/\r\nAfter,http://after.example/\r\n"
        << TRows{{"Good", "http://good.example/", "", "", "", ""},
                 {"After", "http://after.example/", "", "", "", ""}}
        << TLines{} << TLines{3, 4};
    QTest::newRow("missing title or address refused, blank rows passed over")
        << QStringList{} << "Title,URL\r\n,http://x.example/\r\nNoAddress,\r\n , \r\nOnlyTitle\r\n"
        << TRows{} << TLines{} << TLines{2, 3, 5};
    QTest::newRow("addresses: no scheme gets http://, other schemes refused")
        << QStringList{}
        << "Title,URL\r\nBare,www.bare.example/add.php\r\nPort,localhost:8080/add\r\nFtp,ftp://f.example/\r\n"
           "Script,javascript:alert(1)\r\nMail,mailto:a@b.example\r\nFile,file:///etc/passwd\r\n"
           "NoHost,http://\r\nUpper,HTTPS://U.example/\r\n"
        << TRows{{"Bare", "http://www.bare.example/add.php", "", "", "", ""},
                 {"Port", "http://localhost:8080/add", "", "", "", ""},
                 {"Upper", "HTTPS://U.example/", "", "", "", ""}}
        << TLines{} << TLines{4, 5, 6, 7, 8};
    // Only surplus values that are not empty cause a refusal: Shifted has a fourth value under
    // three columns, while the two extra values of Trailing are empty and are dropped.
    QTest::newRow("more values than columns refused, fewer accepted")
        << QStringList{}
        << "Title,URL,Type\r\nShifted,http://s.example/,Free,extra\r\nShort,http://h.example/\r\n"
           "Trailing,http://tr.example/,Paid,,\r\n"
        << TRows{{"Short", "http://h.example/", "", "", "", ""},
                 {"Trailing", "http://tr.example/", "", "Paid", "", ""}}
        << TLines{} << TLines{2};
    QTest::newRow("refused rows do not claim their title")
        << QStringList{} << "Title,URL\r\nSame,ftp://x.example/\r\nSame,http://x.example/\r\n"
        << TRows{{"Same", "http://x.example/", "", "", "", ""}} << TLines{} << TLines{2};
}

void TestCsv::importDirectories()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, csv);
    QFETCH(TRows, added);
    QFETCH(TLines, skippedLines);
    QFETCH(TLines, refusedLines);

    TDDirectories list = ListOf(existing);
    const TImported result = ImportCsvText(csv, list);

    QVERIFY(result.Read);
    QCOMPARE(list.Count(), int(existing.size() + added.size()));
    // Each added record must also be filed under the key made from its final title, or look-ups by
    // title would miss it.
    for (int i = int(existing.size()); i < list.Count(); ++i)
        QCOMPARE(list.Key(i), UpperAscii(list.Record(i).Title));
    QCOMPARE(result.Added, added);
    QCOMPARE(IssueLines(result.Repeats), skippedLines);
    QCOMPARE(IssueLines(result.Refused), refusedLines);
    // The line number is the failure message, so a missing reason can be traced to its row.
    for (const TListIssue& issue : result.Repeats + result.Refused)
        QVERIFY2(!issue.Reason.isEmpty(), qPrintable(QString::number(issue.Line)));
}

void TestCsv::importOfNoDirectoriesChangesNothing_data()
{
    QTest::addColumn<QString>("csv");
    QTest::newRow("empty file") << "";
    QTest::newRow("header alone") << "Title,URL\r\n";
}

// The list starts with one directory, so the test would notice both an added record and a lost
// one.
void TestCsv::importOfNoDirectoriesChangesNothing()
{
    QFETCH(QString, csv);
    TDDirectories list = ListOf({QStringLiteral("Kept")});
    const TImported result = ImportCsvText(csv, list);
    QVERIFY(result.Added.isEmpty());
    QCOMPARE(list.Count(), 1);
    QCOMPARE(list.Record(0).Title, QStringLiteral("Kept"));
}

// Imported values are stored as the list's record lines will hold them, so a save and a load give the same
// list and the title (the key records and look-ups use) does not change on the way.
void TestCsv::importedDirectoriesSurviveSaveAndLoad()
{
    // Declared before the lists, so it is destroyed after them.
    TTempProgramDir dir;
    dir.Write(QStringLiteral("list.csv"), "\xEF\xBB\xBFTitle,URL,Category,Alexa\r\n"
                                          "Caret^Title,http://c.example/a^b,\"Two\r\nLines\",'=1+1\r\n"
                                          "Grüße 日本,bücher.example,\"Arts, Crafts\",7\r\n");
    TDDirectories list;
    const TImported result = ImportCsvFile(dir.File(QStringLiteral("list.csv")), list);
    QCOMPARE(result.Added.size(), 2);
    QCOMPARE(list.Record(0).AlexaRank(), QStringLiteral("=1+1"));
    QCOMPARE(list.Record(1).URL, QStringLiteral("http://bücher.example"));
    list.SaveAll();
    TDDirectories loaded;
    loaded.LoadAll();
    QCOMPARE(loaded.Count(), list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        // Compares against the list in memory, not the file's text: the import must already have
        // put values into the form that a save and a load leave alone.
        QCOMPARE(SixFields(loaded.Record(i)), SixFields(list.Record(i)));
        QCOMPARE(loaded.Key(i), list.Key(i));
    }
}

// Reads the export with a CSV reader that shares no code with the program's own, so a mistake made
// alike in writing and parsing cannot hide. Without Python the test is skipped, not failed.
void TestCsv::exportReadByPython()
{
    if (TPythonCsv::Python().isEmpty())
        QSKIP("python3 is not installed");
    const TRows directories{
        {"Plain", "http://plain.example/", "Arts", "Free", "3", "1200"},
        {"Comma, Inc.", "http://c.example/?a=1,2", "Say \"yes\"", "Paid", "", ""},
        {"Lines", "http://l.example/", "one\r\ntwo", "a\nb", "", ""},
        {"Grüße 日本 🙂", "http://bücher.example/", "Ünïcode", "", "", ""},
        {"=SUM(A1)", "http://f.example/", "-", "@x", "+1", ""},
    };
    TDDirectories list;
    for (const QStringList& six : directories)
        AddDirectory(list, six);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    ExportDirectoriesToCsv(path, list);

    const TPythonCsv python(path);
    QVERIFY2(python.Error.isEmpty(), qPrintable(python.Error));
    TRows expected{DirectoryCsvHeader()};
    // Copies each row, because the cells are changed to the form expected in the file; line breaks
    // and quotes must come back unchanged.
    for (QStringList six : directories) {
        for (QString& value : six)
            value = SpreadsheetCell(value);
        expected.append(six);
    }
    QCOMPARE(python.Rows, expected);
    // Row 0 is the header, so row 5 is the fifth directory. The literal text checks the apostrophe
    // without relying on SpreadsheetCell, which also built the expected rows.
    QCOMPARE(python.Rows.at(5).at(0), QStringLiteral("'=SUM(A1)"));
}

// The values =SUM(A1) and - are written with an apostrophe in front, which the import has to take
// off again for the records to match.
void TestCsv::exportedListImportsAsItself()
{
    TDDirectories list;
    AddDirectory(list, {"Comma, Inc.", "http://c.example/", "Say \"yes\"", "Paid", "4", "12"});
    AddDirectory(list, {"=SUM(A1)", "https://f.example/", "-", "", "", ""});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    ExportDirectoriesToCsv(path, list);
    // Starts empty, so no exported title can be skipped as a repeat.
    TDDirectories again;
    const TImported result = ImportCsvFile(path, again);
    // Checked before the loop, which reads a record of the new list for each index of the old one.
    QCOMPARE(result.Added.size(), 2);
    for (int i = 0; i < list.Count(); ++i)
        QCOMPARE(SixFields(again.Record(i)), SixFields(list.Record(i)));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
