/*
 * Checks how a table of directories from a file or the clipboard ends up in the user's list. The
 * small steps (guessing columns, format and header, parsing Markdown and HTML, comparing
 * addresses) run on literals, the whole path on fixtures and generated files. On that path
 * GuessListSettings proposes settings, TListImport::Read sorts the rows into new, repeated and
 * refused, and AddTo puts the new ones, with the repeats on request, into the list. The importer
 * is built over a list, so a row can repeat a directory held there. Many expectations name source
 * lines counted from 1, so a line added to a fixture shifts them.
 */
#include "support/PythonCsv.h"
#include "support/TestSupport.h"

#include "base/UCsv.h"
#include "base/UErrors.h"
#include "base/UText.h"
#include "store/UListImport.h"
#include "store/UStores.h"

#include <QtTest>

using TMeanings = QList<TColumnMeaning>;
using TRows = QList<QStringList>;
using TLines = QList<int>;

// QTest keeps the cells of its data tables in QVariants, so a type used with addColumn and QFETCH
// has to be known to Qt's meta-type system. TMeanings needs no declaration of its own: Qt covers a
// QList of a declared type.
Q_DECLARE_METATYPE(TColumnMeaning)
Q_DECLARE_METATYPE(TListFormat)

namespace {

QString Fixture(const char* name)
{
    // The macro is a string literal that the compiler joins with "/lists/", so it has to come from
    // the build with its quotes. The name is read as Latin-1, which suits plain ASCII file names.
    return QStringLiteral(QUILLON_TEST_DATA_DIR "/lists/") + QLatin1String(name);
}

QByteArray ReadFixture(const QString& path)
{
    QFile file(path);
    // A fixture that can't be opened reads as empty bytes, so its absence shows as failed
    // comparisons in the test and not as a message here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TListRow Row(const QStringList& cells)
{
    return {0, cells, {}, false};
}

QList<TListRow> Rows(const TRows& cells)
{
    QList<TListRow> rows;
    for (const QStringList& row : cells)
        rows.append(Row(row));
    return rows;
}

TRows CellsOf(const QList<TListRow>& rows)
{
    TRows cells;
    for (const TListRow& row : rows)
        cells.append(row.Cells);
    return cells;
}

// Only title and address are set; the other fields stay as a new record has them. The list takes
// over ownership of the record.
void AddDirectory(TDDirectories& list, const QString& title, const QString& url)
{
    auto d = std::make_unique<TDDirectory>();
    d->Title = title;
    d->URL = url;
    list.Add(std::move(d));
}

// The three directories a user already has.
TDDirectories StandardList()
{
    TDDirectories list;
    // The three records take the indexes 0 to 2, so an import's first addition is Record(3) and
    // the tests read titles from 3 on. The title "Alpha Links" is also quoted in a repeat's reason
    // that publicListRepeatsAndRefusals expects, so a change here has to be made there too.
    AddDirectory(list, QStringLiteral("Alpha Links"), QStringLiteral("http://alpha.example/add"));
    AddDirectory(list, QStringLiteral("Beta Web"), QStringLiteral("http://beta.example/"));
    AddDirectory(list, QStringLiteral("Gamma"), QStringLiteral("http://gamma.example/business/"));
    return list;
}

// Carries the guessed settings out together with the result, so a test can check the guess and the
// import from one read.
struct TRead
{
    bool Done = false;
    TListImportSettings Settings;
};

// Runs the user's path without any correction between the steps: the settings guessed from the
// source go straight into Read. The rows stay in the import, which the caller goes on to question.
TRead ReadAll(TListImport& import, const TListSource& source)
{
    TRead read;
    read.Settings = GuessListSettings(source);
    std::atomic<bool> cancel = false;
    std::atomic<qint64> progress = 0, total = 0;
    read.Done = import.Read(source, read.Settings, cancel, progress, total);
    // A finished read should have counted up to its total. A mismatch only prints a warning and
    // the test goes on, since QCOMPARE leaves its function with a bare return and so can't stand
    // in one that returns a value.
    if (read.Done && progress != total)
        qWarning("progress %lld of %lld", qint64(progress), qint64(total));
    return read;
}

// Keeps the order of the issues, so a comparison with a list of lines checks their order as well
// as their presence.
TLines LinesOf(const QList<TListIssue>& issues)
{
    TLines lines;
    for (const TListIssue& issue : issues)
        lines.append(issue.Line);
    return lines;
}

// With from at the count the list had before an import, the result holds just what the import
// added, in the order it was added.
QStringList Titles(const TDDirectories& list, int from = 0)
{
    QStringList titles;
    for (int i = from; i < list.Count(); ++i)
        titles.append(list.Record(i).Title);
    return titles;
}

} // namespace

class TestListImport : public QObject
{
    Q_OBJECT

private slots:
    void guessColumns_data();
    void guessColumns();
    void guessFormatAndHeader_data();
    void guessFormatAndHeader();
    void markdownTables();
    void htmlTables_data();
    void htmlTables();
    void htmlIsBounded();
    void siteAddressKey_data();
    void siteAddressKey();
    void publicListRepeatsAndRefusals_data();
    void publicListRepeatsAndRefusals();
    void clipboardSpreadsheet();
    void clipboardWebPage();
    void mappingDecidesTheFields();
    void windows1252();
    void blocksReadAsOneText();
    void cancelledReadHoldsNothing();
    void leftOutRowsReadByPython();
    void unreadableFileThrows();
};

void TestListImport::guessColumns_data()
{
    QTest::addColumn<TRows>("rows");
    QTest::addColumn<bool>("header");
    QTest::addColumn<TMeanings>("meanings");
    using M = TColumnMeaning;
    // "Website" can name a title or an address. Here the value below it is "A" and the URL column
    // holds the address, so it is the title; the table's last case has the same word over
    // addresses and expects the opposite.
    QTest::newRow("a public list's header")
        << TRows{{"Website", "Score", "URL", "Pricing"}, {"A", "40", "https://a.example/", "Free"}} << true
        << TMeanings{M::Title, M::Score, M::Address, M::Type};
    // There is no row below the header, so the names alone have to settle the meanings.
    QTest::newRow("the program's own export")
        << TRows{{"Title", "URL", "Category", "Type", "PR", "Alexa"}} << true
        << TMeanings{M::Title, M::Address, M::Category, M::Type, M::PageRank, M::Alexa};
    QTest::newRow("other words, other case")
        << TRows{{"DIRECTORY", "Submit URL", "Niche", "Cost", "PageRank", "Traffic", "DA"}} << true
        << TMeanings{M::Title, M::Address, M::Category, M::Type, M::PageRank, M::Alexa, M::Score};
    // A bare "Rank" means Alexa, while "PageRank" in the case above has a meaning of its own. Both
    // "DA" and "Domain Authority" lead to the score.
    QTest::newRow("name, link, topic, price, rank, authority")
        << TRows{{"Name", "Link", "Topic", "Price", "Rank", "Domain Authority"}} << true
        << TMeanings{M::Title, M::Address, M::Category, M::Type, M::Alexa, M::Score};
    // A meaning is given out once and the leftmost column gets it: "DR" takes the score, so
    // "Score" is ignored, and "Address" takes the address, so "URL" is ignored.
    QTest::newRow("site, address, dr; the second of a meaning is ignored")
        << TRows{{"Site", "Address", "DR", "Score", "URL"}} << true
        << TMeanings{M::Title, M::Address, M::Score, M::Ignored, M::Ignored};
    // "Submission page URL" must come out as the address although it holds the word "page", and
    // "Moz authority" as the score without the word "Domain".
    QTest::newRow("words inside longer headers")
        << TRows{{"Directory name", "Submission page URL", "Main category", "Moz authority"}} << true
        << TMeanings{M::Title, M::Address, M::Category, M::Score};
    QTest::newRow("unknown header, values decide: addresses, free and paid, words")
        << TRows{{"Col1", "Col2", "Col3", "Col4"},
                 {"12", "Alpha", "alpha.example", "Free"},
                 {"13", "Beta", "https://beta.example/x", "Paid"},
                 {"14", "Gamma", "www.gamma.example", "free"}}
        << true << TMeanings{M::Ignored, M::Title, M::Address, M::Type};
    // With header false the first row is data like the others, so its values take part in the
    // guess.
    QTest::newRow("no header: values alone")
        << TRows{{"Alpha", "https://a.example/", "Paid"}, {"Beta", "https://b.example/", "Free"}} << false
        << TMeanings{M::Title, M::Address, M::Type};
    // Values overrule the name: "Website" stands over a full address, so it becomes the address
    // and "Name" is free to be the title.
    QTest::newRow("a Website column of addresses is the address")
        << TRows{{"Website", "Name", "Pricing"}, {"https://a.example/", "Alpha", "Free"}} << true
        << TMeanings{M::Address, M::Title, M::Type};
}

void TestListImport::guessColumns()
{
    QFETCH(TRows, rows);
    QFETCH(bool, header);
    QFETCH(TMeanings, meanings);
    // The result has one meaning per column, in column order, so the comparison also catches a
    // column too many or too few.
    QCOMPARE(GuessColumnMeanings(Rows(rows), header), meanings);
}

void TestListImport::guessFormatAndHeader_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TListFormat>("format");
    QTest::addColumn<bool>("header");
    // "Title" and "URL" are known names, which makes the first row a header.
    QTest::newRow("CSV with header") << "list.csv"
                                     << "Title,URL\r\nA,http://a.example/\r\n"
                                     << TListFormat::Comma << true;
    // The first row holds an address itself, so it is a directory. Taking it for a header would
    // lose "Alpha" from the import.
    QTest::newRow("CSV without header") << "list.csv"
                                        << "Alpha,http://a.example/\r\nBeta,http://b.example/\r\n"
                                        << TListFormat::Comma << false;
    // Two commas stand inside quotes and two semicolons outside. Counting them all would give a
    // tie of 2 to 2; counting only those outside quotes gives 0 to 2.
    QTest::newRow("commas inside quotes do not count") << "list.txt"
                                                       << "\"a,b,c\";\"d\";e\r\n"
                                                       << TListFormat::Semicolon << false;
    QTest::newRow("tabs") << "list.txt"
                          << "Name\tLink\nA\thttp://a.example/\n"
                          << TListFormat::Tab << true;
    // The name wins over the content: the text has a comma and no tab, and still the format is
    // Tab.
    QTest::newRow(".tsv by name") << "list.tsv"
                                  << "a,b\n"
                                  << TListFormat::Tab << false;
    // The name has no extension to go by and the table starts only on the fifth line, so the guess
    // has to look past the heading and the prose.
    QTest::newRow("a README's table after prose")
        << "README"
        << "# List\n\nSome words.\n\n| Website | URL |\n|---|---|\n| A | http://a.example/ |\n"
        << TListFormat::Markdown << true;
    // Neither name is known, but the second column holds an address in the second row and none in
    // the first. That difference marks the first row as a header; in "CSV without header" both
    // rows hold an address.
    QTest::newRow("a header row of words without known names, addresses below")
        << "list.csv"
        << "Foo,Bar\r\nA,http://a.example/\r\n"
        << TListFormat::Comma << true;
}

void TestListImport::guessFormatAndHeader()
{
    QFETCH(QString, fileName);
    QFETCH(QString, text);
    QFETCH(TListFormat, format);
    QFETCH(bool, header);
    // The text goes through a real file because the file's name takes part in the guess, as the
    // .tsv case shows. The directory object has to outlive the call that reads from it.
    TTempProgramDir dir;
    dir.Write(fileName, text.toUtf8());
    const TListImportSettings settings = GuessListSettings(TListSource::File(dir.File(fileName)));
    QCOMPARE(settings.Format, format);
    QCOMPARE(settings.Header, header);
}

void TestListImport::markdownTables()
{
    // The first line has a pipe but no row of dashes below it, so it is prose. The second table is
    // written without outer pipes, which is allowed too.
    const QString text = QStringLiteral(
        "Intro | with a pipe\n\n| Website | URL |\n| :--- | ---: |\n| [Alpha](https://a.example/) | |\n"
        "| **Beta \\| Co** | <https://b.example/> |\n| `Gamma` ![i](https://i.example/i.png) | g.example |\n"
        "\nText between.\n\nName | Link\n--- | ---\nDelta | https://d.example/\n");
    const QList<TListRow> rows = ParseMarkdownTables(text);
    // Cells come out cleaned: a link leaves its text, bold and code marks go, an escaped pipe is a
    // plain one and an image leaves nothing. Both tables land in one list, and the rows of dashes
    // give no entry.
    QCOMPARE(CellsOf(rows), (TRows{{"Website", "URL"},
                                   {"Alpha", ""},
                                   {"Beta | Co", "https://b.example/"},
                                   {"Gamma", "g.example"},
                                   {"Name", "Link"},
                                   {"Delta", "https://d.example/"}}));
    QCOMPARE(rows[0].Line, 3);
    QVERIFY(rows[0].Header && rows[4].Header && !rows[1].Header);
    // Links run parallel to the cells and end at the last cell that has one. Alpha's link is in
    // its first cell, so the list has one entry for two cells; the next row's link is in its
    // second cell, so an empty string holds the first place.
    QCOMPARE(rows[1].Links, QStringList{"https://a.example/"});
    QCOMPARE(rows[2].Links, (QStringList{"", "https://b.example/"}));
    QCOMPARE(rows[5].Line, 13);

    // Under headings, each row says which one (the heading cleaned of its marks), its table's width kept.
    const QList<TListRow> sectioned =
        ParseMarkdownTables(QStringLiteral("# Lists\n## **Free** ones\n| Name | URL |\n|---|---|\n| A "
                                           "|\n\n### Paid #\n| Name | URL |\n| -- | -- |\n"
                                           "| B | b.example |\n"));
    // The row "| A |" has one cell under two names. It is filled up with an empty one first, so
    // that the section lands in the third column and not under URL. The nearest heading counts,
    // "Free ones" and not "Lists", and the closing "#" after "Paid" is dropped.
    QCOMPARE(CellsOf(sectioned), (TRows{{"Name", "URL", "Section"},
                                        {"A", "", "Free ones"},
                                        {"Name", "URL", "Section"},
                                        {"B", "b.example", "Paid"}}));
}

void TestListImport::htmlTables_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<TRows>("cells");
    QTest::addColumn<TRows>("links");
    // A line break and runs of spaces shrink to one space, and the ends are trimmed. Entities are
    // decoded by name, in decimal (62 is ">") and in hexadecimal (0x41 is "A"). A decoded "<" is
    // text and must not open a tag.
    QTest::newRow("cells, entities, spaces")
        << "<table><tr><td> A &amp;\n B </td><td>x&lt;y&#62;&#x41;</td></tr></table>"
        << TRows{{"A & B", "x<y>A"}} << TRows{{}};
    // The script holds a closing and an opening cell tag within a string, and the comment a whole
    // cell. Reading either as markup would give more than two cells.
    QTest::newRow("script, style and comments are no text")
        << "<style>td{}</style><table><tr><td>a<script>var s='</td><td>'</script></td><!-- <td>c</td> "
           "--><td>b</td></tr></table>"
        << TRows{{"a", "b"}} << TRows{{}};
    // A refused link still leaves its text in the cell. The javascript one leaves an empty string
    // as its place holder, and the relative one, being last, leaves no entry, so three cells have
    // two link entries. Entities in an href are decoded as in text.
    QTest::newRow("links: only http and https")
        << "<table><tr><td><a href=\"javascript:x()\">j</a></td><td><a "
           "href='https://a.example/?a=1&amp;b=2'>"
           "a</a></td><td><a href=/relative>r</a></td></tr></table>"
        << TRows{{"j", "a", "r"}} << TRows{{"", "https://a.example/?a=1&b=2"}};
    // The inner closing tags must not end the outer cell or row. The inner text joins the outer
    // with a space between, and "next" stays the second cell.
    QTest::newRow("a nested table is part of its cell")
        << "<table><tr><td>out<table><tr><td>in</td></tr></table></td><td>next</td></tr></table>"
        << TRows{{"out in", "next"}} << TRows{{}};
    // The last cell, its row and the table are ended by the end of the text.
    QTest::newRow("unclosed cells and rows end where the next begins")
        << "<table><tr><td>a<td>b<tr><td>c" << TRows{{"a", "b"}, {"c"}} << TRows{{}, {}};
    QTest::newRow("text outside tables is passed over")
        << "<p>before</p><table><tr><td>a</td></tr></table><p>after</p>" << TRows{{"a"}} << TRows{{}};
}

void TestListImport::htmlTables()
{
    QFETCH(QString, html);
    QFETCH(TRows, cells);
    QFETCH(TRows, links);
    const QList<TListRow> rows = ParseHtmlTables(html);
    QCOMPARE(CellsOf(rows), cells);
    // The value() call gives an empty list for an index past the end, so a row without links
    // passes whether or not the data names it.
    for (qsizetype i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i].Links, links.value(i));
}

// A pasted page can be anything: rows, columns and cell text are capped, and unclosed markup ends
// cleanly.
void TestListImport::htmlIsBounded()
{
    QString html = QStringLiteral("<table>");
    for (int i = 0; i < 3000; ++i)
        html += QStringLiteral("<tr><td>%1</td></tr>").arg(i);
    // The second argument caps the rows: 3000 are offered and 1000 kept, without an error.
    QCOMPARE(ParseHtmlTables(html, 1000).size(), 1000);
    QString wide = QStringLiteral("<table><tr>");
    for (int i = 0; i < MaxListColumns + 50; ++i)
        wide += QStringLiteral("<td>c</td>");
    // The 50 cells beyond the limit are dropped from the row; they do not start another one.
    QCOMPARE(ParseHtmlTables(wide).first().Cells.size(), MaxListColumns);
    const QString longCell = QStringLiteral("<table><tr><td>") + QString(MaxCellChars * 3, QLatin1Char('x'));
    // The cell is three times too long and never closed. It is cut to exactly MaxCellChars
    // characters, and the row still counts.
    QCOMPARE(ParseHtmlTables(longCell).first().Cells.first().size(), MaxCellChars);
    // The text ends within an attribute's quotes. The row opened before that is still delivered,
    // while the lone script tag below opens no row and gives none.
    QCOMPARE(ParseHtmlTables(QStringLiteral("<table><tr><td><a href=\"never closed")).size(), 1);
    QCOMPARE(ParseHtmlTables(QStringLiteral("<script>")).size(), 0);
}

void TestListImport::siteAddressKey_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    // Four differences at once that must all vanish from the key, so a site listed under an old
    // http address is recognized under its https one.
    QTest::newRow("scheme, www, trailing slash, host case") << "http://www.Example.COM/submit/"
                                                            << "https://example.com/submit" << true;
    QTest::newRow("no scheme") << "example.com"
                               << "https://www.example.com/" << true;
    // Each address names the default port of its own scheme, 80 for http and 443 for https. Both
    // ports drop out, and the scheme does not count, so the keys agree.
    QTest::newRow("default ports") << "http://example.com:80/a"
                                   << "https://example.com:443/a" << true;
    QTest::newRow("fragment") << "http://example.com/a#top"
                              << "http://example.com/a" << true;
    QTest::newRow("another path") << "http://example.com/a"
                                  << "http://example.com/b" << false;
    // Only the host is free of case; paths are case-sensitive by the URL standard, so "/Add" and
    // "/add" stay two addresses.
    QTest::newRow("path case counts") << "http://example.com/Add"
                                      << "http://example.com/add" << false;
    QTest::newRow("another query") << "http://example.com/a?c=1"
                                   << "http://example.com/a?c=2" << false;
    QTest::newRow("another port") << "http://example.com:8080/"
                                  << "http://example.com/" << false;
    QTest::newRow("a subdomain is another site") << "http://dir.example.com/"
                                                 << "http://example.com/" << false;
}

void TestListImport::siteAddressKey()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    // The keys are compared with each other and not with a literal, so the form of a key can
    // change as long as the same addresses still meet.
    QCOMPARE(SiteAddressKey(a) == SiteAddressKey(b), same);
}

// The same public list as CSV, TSV and a README's Markdown: repeats by address (the same row again, the
// same site under another title or scheme) and by title, rows without a usable address, and rows the
// user's list holds already.
void TestListImport::publicListRepeatsAndRefusals_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<TLines>("newLines");
    QTest::addColumn<TLines>("repeatLines");
    QTest::addColumn<TLines>("refusedLines");
    QTest::newRow("CSV") << Fixture("public-list.csv") << TLines{2, 3, 4, 5, 10, 12, 15}
                         << TLines{6, 7, 8, 9, 11, 16, 17} << TLines{13, 14};
    QTest::newRow("TSV") << Fixture("public-list.tsv") << TLines{2, 3, 4, 5, 10, 12, 15}
                         << TLines{6, 7, 8, 9, 11, 16, 17} << TLines{13, 14};
    QTest::newRow("Markdown") << Fixture("public-list.md") << TLines{9, 10, 11, 12, 22, 24, 27}
                              << TLines{13, 14, 15, 16, 23, 28, 29} << TLines{25, 26};
}

void TestListImport::publicListRepeatsAndRefusals()
{
    QFETCH(QString, file);
    QFETCH(TLines, newLines);
    QFETCH(TLines, repeatLines);
    QFETCH(TLines, refusedLines);
    TDDirectories list = StandardList();
    // The list is filled before the importer is made over it; two of the expected results depend
    // on its directories, the repeat of "Alpha Links" and the titles that start at index 3.
    TListImport import(list);
    const TRead read = ReadAll(import, TListSource::File(file));
    QVERIFY(read.Done);
    // The README's tables stand under headings: a Section column, read as the category.
    const bool sections = file.endsWith(QLatin1String(".md"));
    TMeanings columns{TColumnMeaning::Title, TColumnMeaning::Score, TColumnMeaning::Address,
                      TColumnMeaning::Type};
    QStringList header{"Website", "Score", "URL", "Pricing"};
    if (sections) {
        columns.append(TColumnMeaning::Category);
        header.append(QStringLiteral("Section"));
    }
    QCOMPARE(read.Settings.Columns, columns);
    QCOMPARE(import.SourceHeader(), header);
    QCOMPARE(import.NewCount(), newLines.size());
    QCOMPARE(import.RepeatCount(), repeatLines.size());
    // Six of the seven repeat an address. The seventh, repeats[4], repeats only a title.
    QCOMPARE(import.RepeatsByAddress(), 6);
    const QList<TListIssue> repeats = import.Repeats();
    QCOMPARE(LinesOf(repeats), repeatLines);
    QCOMPARE(LinesOf(import.Refused()), refusedLines);
    // Why each repeat is one: the earlier row or the listed directory it repeats.
    QCOMPARE(repeats[0].Reason, QStringLiteral("The site repeats line %1.").arg(newLines[0]));
    QCOMPARE(repeats[2].Reason, QStringLiteral("The site repeats line %1.").arg(newLines[1]));
    QCOMPARE(repeats[4].Reason, QStringLiteral("The title repeats line %1.").arg(newLines[4]));
    // A repeat of the user's own list has no line to point to, so the reason quotes the title
    // under which the list holds the site.
    QCOMPARE(repeats[5].Reason, QStringLiteral("The list has this site already, as \"Alpha Links\"."));
    QCOMPARE(repeats[6].Title, QStringLiteral("Side Door"));

    // False leaves the repeats out, so the number added equals the number of new rows.
    const int added = import.AddTo(list, false);
    QCOMPARE(added, newLines.size());
    QCOMPARE(Titles(list, 3), (QStringList{"Launch Board", "Product Meadow", "SaaS Harbor", "Startup Stack",
                                           "Tool Finder", "Beta, Lists & Co", "Indie Corner"}));
    // The guessed settings send scores to PageRank; mappingDecidesTheFields sends the same 72 to
    // Alexa.
    QCOMPARE(list.Record(3).PageRank(), QStringLiteral("72"));
    QCOMPARE(list.Record(6).Type(), QStringLiteral("Free, Paid"));
    QCOMPARE(list.Record(4).URL, QStringLiteral("https://www.productmeadow.example/"));
    // Record 3 comes from the first table and record 9 from a later one, so each has to carry the
    // heading of its own table. CSV and TSV have no headings, and there the category stays empty.
    QCOMPARE(list.Record(3).Category(), sections ? QStringLiteral("General launch sites") : QString());
    QCOMPARE(list.Record(9).Category(), sections ? QStringLiteral("Tools and more") : QString());
}

void TestListImport::clipboardSpreadsheet()
{
    TDDirectories list = StandardList();
    TListImport import(list);
    // The flag says whether the clipboard text is HTML. With false the tabs decide the format, as
    // they do for a file.
    const TListSource source =
        TListSource::Clipboard(QString::fromUtf8(ReadFixture(Fixture("clipboard-spreadsheet.tsv"))), false);
    const TRead read = ReadAll(import, source);
    QCOMPARE(read.Settings.Format, TListFormat::Tab);
    QVERIFY(read.Settings.Header);
    QCOMPARE(read.Settings.Columns, (TMeanings{TColumnMeaning::Title, TColumnMeaning::Address,
                                               TColumnMeaning::Category, TColumnMeaning::Score}));
    QCOMPARE(import.NewCount(), 3);
    QCOMPARE(LinesOf(import.Repeats()), TLines{6});
    import.AddTo(list, true);
    // True adds the repeat as well, and it comes last. Its title differs from the first one only
    // in case, which shows that titles are compared without regard to case.
    QCOMPARE(Titles(list, 3), (QStringList{"Grow Lists", "Maker Shelf", "Quiet Index", "grow lists"}));
    QCOMPARE(list.Record(4).URL, QStringLiteral("http://www.makershelf.example/submit"));
    QCOMPARE(list.Record(4).Category(), QStringLiteral("Hardware$$and making"));
    QCOMPARE(list.Record(3).PageRank(), QStringLiteral("41"));
}

void TestListImport::clipboardWebPage()
{
    TDDirectories list = StandardList();
    TListImport import(list);
    // The same call with true: the text is taken as a page and its tables are read.
    const TListSource source =
        TListSource::Clipboard(QString::fromUtf8(ReadFixture(Fixture("clipboard-page.html"))), true);
    const TRead read = ReadAll(import, source);
    QCOMPARE(read.Settings.Format, TListFormat::Html);
    QVERIFY(read.Settings.Header);
    QCOMPARE(read.Settings.Columns, (TMeanings{TColumnMeaning::Title, TColumnMeaning::Address,
                                               TColumnMeaning::Category, TColumnMeaning::Type}));
    // The refused row leaves no gap: the four titles below follow directly on the user's three.
    QCOMPARE(LinesOf(import.Refused()), TLines{4});
    import.AddTo(list, false);
    // The "&", the angle brackets and the characters beyond ASCII have to survive both the HTML
    // reading and the import.
    QCOMPARE(Titles(list, 3), (QStringList{"List Nest & Co", "Page <One>", "Nested", "Café ☕ Lists"}));
    QCOMPARE(list.Record(3).URL, QStringLiteral("https://listnest.example/submit"));
    QCOMPARE(list.Record(4).Category(), QStringLiteral("News Media"));
    QCOMPARE(list.Record(5).URL, QStringLiteral("https://nested.example/"));
    QCOMPARE(list.Record(5).Type(), QStringLiteral("Free"));
}

// The user's choices win over the guesses: a column ignored, another given a meaning, scores to Alexa.
void TestListImport::mappingDecidesTheFields()
{
    TDDirectories list;
    TListImport import(list);
    const TListSource source = TListSource::File(Fixture("public-list.csv"));
    TListImportSettings settings = GuessListSettings(source);
    settings.Columns = {TColumnMeaning::Title, TColumnMeaning::Score, TColumnMeaning::Address,
                        TColumnMeaning::Category};
    settings.Scores = TScoreTarget::Alexa;
    std::atomic<bool> cancel = false;
    std::atomic<qint64> progress = 0, total = 0;
    QVERIFY(import.Read(source, settings, cancel, progress, total));
    import.AddTo(list, true);
    // Of the fixture's 16 rows the two without an address are refused, and true lets the repeats
    // in, so 14 are added whatever counts as a repeat.
    QCOMPARE(list.Count(), 14);
    // The score went to the chosen target and only there; PageRank stays empty. In the same way
    // the fourth column's "Free" is now the category, and no type is set.
    QCOMPARE(list.Record(0).AlexaRank(), QStringLiteral("72"));
    QCOMPARE(list.Record(0).PageRank(), QString());
    QCOMPARE(list.Record(0).Category(), QStringLiteral("Free"));
    QCOMPARE(list.Record(0).Type(), QString());

    // The first row read as a directory, not as the header: it has no address, so it is refused.
    TListImport again(list);
    settings.Header = false;
    QVERIFY(again.Read(source, settings, cancel, progress, total));
    QCOMPARE(again.Refused().first().Line, 1);
    // With no header row there are no source names to show.
    QCOMPARE(again.SourceHeader(), QStringList());
}

void TestListImport::windows1252()
{
    TDDirectories list;
    TListImport import(list);
    const TRead read = ReadAll(import, TListSource::File(Fixture("windows-1252.csv")));
    // The read relies on this guess. In Windows-1252 the euro sign is the single byte 0x80, which
    // is not valid UTF-8 on its own and is a control character in Latin-1, so a wrong choice would
    // spoil the category below.
    QCOMPARE(read.Settings.Encoding, TListEncoding::Windows1252);
    import.AddTo(list, false);
    QCOMPARE(list.Record(0).Title, QStringLiteral("Café Verzeichnis"));
    QCOMPARE(list.Record(0).Category(), QStringLiteral("Grüße € Euro"));
}

// A file of many blocks reads as the same text read at once: quoted fields with line breaks, CR LF and
// lone CR line ends, and malformed rows on the way, with their lines.
void TestListImport::blocksReadAsOneText()
{
    QByteArray text = "Title,URL,Category\r\n";
    for (int i = 0; text.size() < 3 * 1024 * 1024 + 100; ++i) {
        // The quoted title holds a comma and the quoted category a line break, so neither can be
        // split on sight. The filler of 0 to 49 characters varies the row length, so the ends of
        // blocks fall at different places within a row.
        text += "\"Dir " + QByteArray::number(i) + ", Inc.\",http://d" + QByteArray::number(i) +
                ".example/,\"one\r\ntwo " + QByteArray(i % 50, 'x') + "\"";
        text += i % 3 ? "\r\n" : (i % 3 == 1 ? "\n" : "\r");
        if (i % 7919 == 0)
            text += "Bad\"Quote,http://bad.example/\r\n";
    }
    TTempProgramDir dir;
    dir.Write(QStringLiteral("big.csv"), text);
    TDDirectories list;
    TListImport import(list);
    const TRead read = ReadAll(import, TListSource::File(dir.File(QStringLiteral("big.csv"))));
    QVERIFY(read.Done);
    // Parsing the text in one piece is the measure for the blockwise read.
    const TCsvTable whole = ParseCsv(QString::fromUtf8(text));
    // The header is one of ParseCsv's rows but not one of the importer's, hence the 1 less.
    // Malformed rows are compared apart, as refused ones.
    QCOMPARE(import.RowCount(), int(whole.Rows.size()) - 1);
    QCOMPARE(import.Refused().size(), whole.Malformed.size());
    for (qsizetype i = 0; i < whole.Malformed.size(); ++i)
        QCOMPARE(import.Refused()[i].Line, whole.Malformed[i].Line);
    // The number in each title and host makes them unique. Without repeats, Record(i) corresponds
    // to row i + 1 of the whole table, which the loop below relies on.
    const QList<TListIssue> none = import.Repeats();
    QVERIFY(none.isEmpty());
    import.AddTo(list, false);
    // A step of 997 samples the whole length of the file without comparing tens of thousands of
    // records.
    for (int i = 0; i < list.Count(); i += 997) {
        QCOMPARE(list.Record(i).Title, whole.Rows[i + 1].Fields[0]);
        // The category holds a line break, and the import stores it in its one-line form, so the
        // expected text has to pass through the same two functions.
        QCOMPARE(list.Record(i).Category(), FieldForLine(TrimControl(whole.Rows[i + 1].Fields[2])));
    }
}

void TestListImport::cancelledReadHoldsNothing()
{
    TTempProgramDir dir;
    QByteArray text = "Title,URL\r\n";
    for (int i = 0; i < 100000; ++i)
        text += "D" + QByteArray::number(i) + ",http://d" + QByteArray::number(i) + ".example/\r\n";
    dir.Write(QStringLiteral("big.csv"), text);
    TDDirectories list = StandardList();
    TListImport import(list);
    // Set before the read starts, so the outcome does not depend on how fast the file is read.
    std::atomic<bool> cancel = true;
    std::atomic<qint64> progress = 0, total = 0;
    TListImportSettings settings = GuessListSettings(TListSource::File(dir.File(QStringLiteral("big.csv"))));
    QVERIFY(!import.Read(TListSource::File(dir.File(QStringLiteral("big.csv"))), settings, cancel, progress,
                         total));
    QCOMPARE(import.RowCount(), 0);
    // Even with repeats wanted there is nothing to add, and the user's three directories stay as
    // they were.
    QCOMPARE(import.AddTo(list, true), 0);
    QCOMPARE(list.Count(), 3);
}

void TestListImport::leftOutRowsReadByPython()
{
    if (TPythonCsv::Python().isEmpty())
        QSKIP("python3 is not installed");
    TDDirectories list = StandardList();
    TListImport import(list);
    ReadAll(import, TListSource::File(Fixture("public-list.csv")));
    TTempProgramDir dir;
    const QString path = dir.File(QStringLiteral("left-out.csv"));
    // The file is written by the program and read back by Python's parser, so an error shared by
    // the program's own writer and reader would still show.
    WriteCsvFile(path, import.LeftOutRows(true));
    const TPythonCsv python(path);
    QVERIFY2(python.Error.isEmpty(), qPrintable(python.Error));
    // One header row, seven repeats and two refused rows.
    QCOMPARE(python.Rows.size(), 1 + 7 + 2);
    QCOMPARE(python.Rows[0],
             (QStringList{"Line", "Reason", "Title", "URL", "Category", "Type", "PR", "Alexa"}));
    QCOMPARE(python.Rows[1].mid(0, 4), (QStringList{"6", "The site repeats line 2.", "Launch Board",
                                                    "https://launchboard.example/submit"}));
    QCOMPARE(python.Rows[6][0], QStringLiteral("13"));
    QCOMPARE(python.Rows[6][1], QStringLiteral("It has no address."));
    // False keeps the header and the two refused rows and leaves out the repeats.
    QCOMPARE(import.LeftOutRows(false).size(), 1 + 2);
}

void TestListImport::unreadableFileThrows()
{
    TTempProgramDir dir;
    QVERIFY_THROWS_EXCEPTION(EFileError,
                             GuessListSettings(TListSource::File(dir.File(QStringLiteral("none")))));
    TDDirectories list;
    TListImport import(list);
    std::atomic<bool> cancel = false;
    std::atomic<qint64> progress = 0, total = 0;
    // Read gets default settings because there can be no guess for a file that isn't there. It has
    // to throw by itself, as a file may vanish between the guess and the read.
    QVERIFY_THROWS_EXCEPTION(EFileError, import.Read(TListSource::File(dir.File(QStringLiteral("none"))), {},
                                                     cancel, progress, total));
}

// Runs with a QCoreApplication, so no display is needed. The .moc file has to be included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestListImport)
#include "tst_listimport.moc"
