/*
 * Feeds hand-built brand texts to the reader and compares the record that comes back, then checks
 * the helpers around it, from captions and file names to skin files and the encrypted settings
 * file. Element and JoinBrandLines build the texts, and Read answers the reader's random picks
 * from a script, so the chosen page, banner and links are known beforehand. The reader goes
 * forwards through a text in a fixed order of elements, so the order in which a test joins them
 * matters. The tests share no state; those that need a settings file make their own
 * TTempProgramDir.
 */
#include "brand/UBrandReader.h"
#include "store/UDataFiles.h"
#include "support/TestSupport.h"

#include <QSet>
#include <QTest>
#include <QtEndian>

namespace {

// Adds no line break, so elements joined with + stand on one line. Element("Link1", "A^ua") gives
// <%%Link1%%>A^ua<%%/Link1%%>.
QString Element(const QString& name, const QString& value)
{
    return QStringLiteral("<%%") + name + QStringLiteral("%%>") + value + QStringLiteral("<%%/") + name +
           QStringLiteral("%%>");
}

// Answers the draws from a script and records the list sizes it was asked about.
struct TScriptedDraw
{
    // Taken from the front, one for each draw. Once the script has run out the answer is 0, the
    // first entry of whatever list is being drawn from.
    QList<int> Answers;
    // One size for each draw, in call order, which shows both how many draws were made and over
    // how many entries.
    QList<int> Counts;
    // The returned function holds a pointer to this object, so the object must stay where it is
    // and outlive the function.
    TIndexDraw Draw()
    {
        return [this](int count) {
            Counts.append(count);
            return Answers.isEmpty() ? 0 : Answers.takeFirst();
        };
    }
};

// The script lives here until ReadBrandText has returned, and its recorded counts are dropped with
// it. A test that wants the counts has to keep a TScriptedDraw of its own. Without answers the
// first entry is picked from each list.
TBrandReading Read(const QString& text, QList<int> answers = {})
{
    TScriptedDraw draw{answers, {}};
    return ReadBrandText(text, draw.Draw());
}

QString FullText()
{
    const QStringList lines = {
        Element("ApplicationName", "Acme Submitter"),
        Element("BranderCode", "BR-17"),
        Element("BranderType", "Platinum"),
        Element("AffiliateURL", "https://acme.example/?aff=%%AFFILIATEID%%"),
        Element("AffiliateTYPE", "cpa"),
        Element("AffiliateID", "4711"),
        Element("MasterNewsBaseURL", "https://news.example/master/"),
        Element("PlatinumNewsBaseURL", "https://news.example/platinum/"),
        Element("GoldNewsBaseURL", "https://news.example/gold/"),
        Element("MasterPublID", "M1"),
        Element("PlatinumPublID", "P1"),
        Element("GoldPublID", "G1"),
        Element("MakeMoneyButton", "Earn With Us"),
        Element("AppHelpURL", "https://acme.example/help"),
        Element("CopyrightYears", "2009-2024"),
        Element("CopyrightCompany", "Acme Ltd."),
        "<%%AboutText%%>Line one",
        "Line two<%%/AboutText%%>",
        Element("Welcome1", "<h1>Hello</h1>"),
        Element("Banner1", "top.jpg^https://acme.example/banner"),
        Element("Link1", "Acme home^https://acme.example/"),
        Element("Link2", "Acme blog^https://acme.example/blog"),
    };
    // The joined text ends in CR LF as well, so splitting it again at CR LF leaves one empty piece
    // at the end.
    return JoinBrandLines(lines);
}

// The record's fields by name, so table rows can name the field they check.
QString Field(const TBrandReading& r, const QString& name)
{
    const TBrandSettings& s = r.Settings;
    // MakeMoneyButton is taken from the reading itself, the other names from its Settings.
    const QHash<QString, QString> fields = {
        {"ApplicationName", s.ApplicationName},
        {"BranderCode", s.BranderCode},
        {"BranderType", s.BranderType},
        {"AffiliateURL", s.AffiliateURL},
        {"AffiliateTYPE", s.AffiliateTYPE},
        {"AffiliateID", s.AffiliateID},
        {"MasterNewsBaseURL", s.MasterNewsBaseURL},
        {"PlatinumNewsBaseURL", s.PlatinumNewsBaseURL},
        {"GoldNewsBaseURL", s.GoldNewsBaseURL},
        {"MasterPublID", s.MasterPublID},
        {"PlatinumPublID", s.PlatinumPublID},
        {"GoldPublID", s.GoldPublID},
        {"MakeMoneyButton", r.MakeMoneyButton},
        {"AppHelpURL", s.AppHelpURL},
        {"CopyrightYears", s.CopyrightYears},
        {"CopyrightCompany", s.CopyrightCompany},
        {"AboutText", s.AboutText},
        {"WelcomePage", s.WelcomePage},
        {"BannerImage", s.BannerImage},
        {"BannerURL", s.BannerURL},
        {"Link1Caption", s.Link1Caption},
        {"Link1URL", s.Link1URL},
        {"Link2Caption", s.Link2Caption},
        {"Link2URL", s.Link2URL},
    };
    // value() gives an empty string for an unknown name, which a row that expects an empty field
    // would accept. The assertion makes a mistyped name stop a debug build instead.
    Q_ASSERT(fields.contains(name));
    return fields.value(name);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data fills
// the table for the slot of the same name without that ending, which then runs once for each row,
// so the two names have to be changed together.
class tst_BrandReader : public QObject
{
    Q_OBJECT

private slots:
    void fullFileSetsEveryField_data();
    void fullFileSetsEveryField();
    void element_data();
    void element();
    void lastNewsIdChangesNothing_data();
    void lastNewsIdChangesNothing();
    void numberedLists_data();
    void numberedLists();
    void eachListDrawsAnew();
    void bannerChoice_data();
    void bannerChoice();
    void linkChoice_data();
    void linkChoice();
    void twoLinksShowInBothOrdersAndNeverTwice();
    void joinEndsEveryLineWithCrLf();
    void settingsFileIsReadInMemory();
    void settingsFileWithAnotherPassPhraseReadsEmpty();
    void brandOfTheCopyIsReadFromItsFolder();
    void caption();
    void newsButton_data();
    void newsButton();
    void brandFileName_data();
    void brandFileName();
    void animatedBannerPath_data();
    void animatedBannerPath();
    void skinFile_data();
    void skinFile();
};

// Each row names one field and the value it must have after FullText is read with the first entry
// drawn from each list.
void tst_BrandReader::fullFileSetsEveryField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ApplicationName") << "ApplicationName"
                                     << "Acme Submitter";
    QTest::newRow("BranderCode") << "BranderCode"
                                 << "BR-17";
    QTest::newRow("BranderType") << "BranderType"
                                 << "Platinum";
    // The placeholder in the address is filled with the id 4711, although AffiliateID stands two
    // lines further down in the text.
    QTest::newRow("AffiliateURL") << "AffiliateURL"
                                  << "https://acme.example/?aff=4711";
    QTest::newRow("AffiliateTYPE") << "AffiliateTYPE"
                                   << "cpa";
    QTest::newRow("AffiliateID") << "AffiliateID"
                                 << "4711";
    QTest::newRow("MasterNewsBaseURL") << "MasterNewsBaseURL"
                                       << "https://news.example/master/";
    QTest::newRow("PlatinumNewsBaseURL") << "PlatinumNewsBaseURL"
                                         << "https://news.example/platinum/";
    QTest::newRow("GoldNewsBaseURL") << "GoldNewsBaseURL"
                                     << "https://news.example/gold/";
    QTest::newRow("MasterPublID") << "MasterPublID"
                                  << "M1";
    QTest::newRow("PlatinumPublID") << "PlatinumPublID"
                                    << "P1";
    QTest::newRow("GoldPublID") << "GoldPublID"
                                << "G1";
    QTest::newRow("MakeMoneyButton") << "MakeMoneyButton"
                                     << "Earn With Us";
    QTest::newRow("AppHelpURL") << "AppHelpURL"
                                << "https://acme.example/help";
    QTest::newRow("CopyrightYears") << "CopyrightYears"
                                    << "2009-2024";
    QTest::newRow("CopyrightCompany") << "CopyrightCompany"
                                      << "Acme Ltd.";
    // The about text runs over two lines, and the CR LF between them belongs to the value.
    QTest::newRow("AboutText") << "AboutText"
                               << "Line one\r\nLine two";
    QTest::newRow("WelcomePage") << "WelcomePage"
                                 << "<h1>Hello</h1>";
    QTest::newRow("BannerImage") << "BannerImage"
                                 << "top.jpg";
    QTest::newRow("BannerURL") << "BannerURL"
                               << "https://acme.example/banner";
    QTest::newRow("Link1Caption") << "Link1Caption"
                                  << "Acme home";
    QTest::newRow("Link1URL") << "Link1URL"
                              << "https://acme.example/";
    // With both link draws answered by 0, the first takes Link1 and the second takes the first of
    // what is left, which is Link2.
    QTest::newRow("Link2Caption") << "Link2Caption"
                                  << "Acme blog";
    QTest::newRow("Link2URL") << "Link2URL"
                              << "https://acme.example/blog";
}

void tst_BrandReader::fullFileSetsEveryField()
{
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const TBrandReading reading = Read(FullText());
    QCOMPARE(Field(reading, field), expected);
    // Banners are numbered from 1, so the draw of 0 gives number 1.
    QCOMPARE(reading.BannerNumber, 1);
    // FullText has no element for an icon, and the reading must leave the field empty.
    QVERIFY(reading.Settings.IconFile.isEmpty());
}

void tst_BrandReader::element_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    // The reader looks for ApplicationName before BranderCode and goes on from the place where it
    // found it. With the two swapped, ApplicationName is found and BranderCode then lies behind
    // the reading position.
    const QString outOfOrder = Element("BranderCode", "BR") + Element("ApplicationName", "App");
    QTest::newRow("read before an earlier element") << outOfOrder << "ApplicationName"
                                                    << "App";
    QTest::newRow("stands before one already read") << outOfOrder << "BranderCode"
                                                    << "";
    // Marker names match in either case, unlike the affiliate placeholder further down, which has
    // to match exactly.
    QTest::newRow("markers in lower and upper case") << "<%%applicationname%%>App<%%/APPLICATIONNAME%%>"
                                                     << "ApplicationName"
                                                     << "App";
    QTest::newRow("three lines keep CR LF")
        << JoinBrandLines({"<%%AboutText%%>one", "two", "three<%%/AboutText%%>"}) << "AboutText"
        << "one\r\ntwo\r\nthree";
    QTest::newRow("value untouched") << Element("ApplicationName", "  Acme\t") << "ApplicationName"
                                     << "  Acme\t";
    // A value counts only when its end marker is found; the text after a lone start marker is not
    // taken as the value.
    QTest::newRow("no end marker") << "<%%ApplicationName%%>Acme"
                                   << "ApplicationName"
                                   << "";
    // The failed search for ApplicationName must not move the reading position, or BranderCode
    // would be skipped along with it.
    QTest::newRow("no end marker, the next element still reads")
        << "<%%ApplicationName%%>Acme" + Element("BranderCode", "BR") << "BranderCode"
        << "BR";
    QTest::newRow("outside text ignored") << "junk" + Element("BranderType", "Gold") + "more"
                                          << "BranderType"
                                          << "Gold";
    // Both placeholders in capitals become 77, while the one in small letters stays as text.
    QTest::newRow("affiliate placeholders, exact case")
        << Element("AffiliateURL", "x?a=%%AFFILIATEID%%&b=%%AFFILIATEID%%&c=%%affiliateid%%") +
               Element("AffiliateID", "77")
        << "AffiliateURL"
        << "x?a=77&b=77&c=%%affiliateid%%";
    QTest::newRow("empty affiliate id removes the placeholder")
        << Element("AffiliateURL", "x?a=%%AFFILIATEID%%") << "AffiliateURL"
        << "x?a=";
    // The id is searched for after the address, so one that stands before it is passed over. The
    // placeholder is then filled with an empty id, and x?a= is left.
    QTest::newRow("affiliate id before the address is not found")
        << Element("AffiliateID", "77") + Element("AffiliateURL", "x?a=%%AFFILIATEID%%") << "AffiliateURL"
        << "x?a=";
}

void tst_BrandReader::element()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QCOMPARE(Field(Read(text), field), expected);
}

// The indexes refer to the lines of FullText: 5 puts the news element just before AffiliateID, 19
// between Welcome1 and Banner1, and -1 puts it after the last line.
void tst_BrandReader::lastNewsIdChangesNothing_data()
{
    QTest::addColumn<int>("lineIndex");
    QTest::newRow("first line") << 0;
    QTest::newRow("between header elements") << 5;
    QTest::newRow("inside the about text") << 17;
    QTest::newRow("between the lists") << 19;
    QTest::newRow("last line") << -1;
}

void tst_BrandReader::lastNewsIdChangesNothing()
{
    QFETCH(int, lineIndex);
    QStringList lines = FullText().split(QStringLiteral("\r\n"));
    // Drops the empty piece that split leaves after the final CR LF. JoinBrandLines would
    // otherwise turn it into an extra blank line, and the appended element would come after that.
    lines.removeLast();
    const QString news = Element("LastNewsId", "123");
    if (lineIndex < 0)
        lines.append(news);
    else if (lineIndex == 17)
        lines[lineIndex].prepend(news);
    else
        lines.insert(lineIndex, news);
    const TBrandReading plain = Read(FullText());
    const TBrandReading withNews = Read(JoinBrandLines(lines));
    // AboutText is left out of this list because it is compared on its own below.
    for (const char* field : {"ApplicationName", "BranderCode",  "BranderType",       "AffiliateURL",
                              "AffiliateTYPE",   "AffiliateID",  "MasterNewsBaseURL", "PlatinumNewsBaseURL",
                              "GoldNewsBaseURL", "MasterPublID", "PlatinumPublID",    "GoldPublID",
                              "MakeMoneyButton", "AppHelpURL",   "CopyrightYears",    "CopyrightCompany",
                              "WelcomePage",     "BannerImage",  "BannerURL",         "Link1Caption",
                              "Link1URL",        "Link2Caption", "Link2URL"})
        QCOMPARE(Field(withNews, field), Field(plain, field));
    // With index 17 the news element stands within the about text itself, so this row makes no
    // claim about AboutText. It still checks that the elements after it are read as before.
    if (lineIndex != 17)
        QCOMPARE(withNews.Settings.AboutText, plain.Settings.AboutText);
}

void tst_BrandReader::numberedLists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("welcome");
    QTest::addColumn<QStringList>("banners");
    QTest::addColumn<QStringList>("links");

    // Numbering has to run on without a gap. Welcome2 is missing, so the list ends after Welcome1.
    QTest::newRow("Welcome3 after a gap is never read")
        << Element("Welcome1", "one") + Element("Welcome3", "three") << QStringList{"one"} << QStringList{}
        << QStringList{};
    // An empty value ends a list just as a missing number does, so Banner2 is not reached even
    // though it is well formed.
    QTest::newRow("empty first entry ends the list") << Element("Banner1", "") + Element("Banner2", "b^u")
                                                     << QStringList{} << QStringList{} << QStringList{};
    QString seventeen;
    QStringList sixteen;
    // The text holds Link1 to Link17, but the expected list stops at c16^u. This pins the limit of
    // sixteen entries from above and below.
    for (int i = 1; i <= 17; ++i) {
        seventeen += Element(QStringLiteral("Link%1").arg(i), QStringLiteral("c%1^u").arg(i));
        if (i <= 16)
            sixteen.append(QStringLiteral("c%1^u").arg(i));
    }
    QTest::newRow("at most sixteen") << seventeen << QStringList{} << QStringList{} << sixteen;
    QTest::newRow("welcome, banners, links in turn")
        << Element("Welcome1", "w") + Element("Banner1", "b^u") + Element("Link1", "l^u") << QStringList{"w"}
        << QStringList{"b^u"} << QStringList{"l^u"};
    // The reader looks for Welcome1 first and moves past Banner1 in doing so. The search for
    // banners then starts too late to find it.
    QTest::newRow("banner before the welcome pages is lost")
        << Element("Banner1", "b^u") + Element("Welcome1", "w") << QStringList{"w"} << QStringList{}
        << QStringList{};
}

void tst_BrandReader::numberedLists()
{
    QFETCH(QString, text);
    QFETCH(QStringList, welcome);
    QFETCH(QStringList, banners);
    QFETCH(QStringList, links);
    // The lists hold what the text offers, so they must come out the same whichever entry is
    // drawn.
    for (int draw = 0; draw < 3; ++draw) {
        // Four answers cover a full reading: welcome page, banner, first link and second link.
        const TBrandReading reading = Read(text, {draw, draw, draw, draw});
        QCOMPARE(reading.WelcomeList, welcome);
        QCOMPARE(reading.BannerList, banners);
        QCOMPARE(reading.LinkList, links);
        // The welcome lists in this table have at most one page, so that page must be shown
        // whatever the draw says. For an empty list, value(0) gives an empty string.
        QCOMPARE(reading.Settings.WelcomePage, welcome.value(0));
    }
}

// Gives the three lists different lengths, so the recorded counts tell which list each draw was
// for.
void tst_BrandReader::eachListDrawsAnew()
{
    QString text;
    for (int i = 1; i <= 3; ++i)
        text += Element(QStringLiteral("Welcome%1").arg(i), QStringLiteral("w%1").arg(i));
    for (int i = 1; i <= 2; ++i)
        text += Element(QStringLiteral("Banner%1").arg(i), QStringLiteral("b%1.png^u%1").arg(i));
    for (int i = 1; i <= 4; ++i)
        text += Element(QStringLiteral("Link%1").arg(i), QStringLiteral("l%1^u%1").arg(i));
    // Answer 2 picks w3 of three pages, 1 picks b2.png of two banners and 3 picks l4 of four
    // links. The last draw is over the three links left, l1 to l3, where 0 picks l1.
    TScriptedDraw draw{{2, 1, 3, 0}, {}};
    const TBrandReading reading = ReadBrandText(text, draw.Draw());
    // The final 3 is the second link draw: the link already taken is no longer among the choices.
    QCOMPARE(draw.Counts, (QList<int>{3, 2, 4, 3}));
    QCOMPARE(reading.Settings.WelcomePage, QStringLiteral("w3"));
    QCOMPARE(reading.Settings.BannerImage, QStringLiteral("b2.png"));
    QCOMPARE(reading.Settings.Link1Caption, QStringLiteral("l4"));
    QCOMPARE(reading.Settings.Link2Caption, QStringLiteral("l1"));
}

// The rows vary the third banner entry, which is cut at its carets: the first piece is the image,
// the second the address, and what follows is dropped.
void tst_BrandReader::bannerChoice_data()
{
    QTest::addColumn<QString>("entry3");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("url");
    QTest::newRow("image and address") << "c.gif^https://c.example/"
                                       << "c.gif"
                                       << "https://c.example/";
    QTest::newRow("further pieces ignored") << "c.gif^u^extra"
                                            << "c.gif"
                                            << "u";
    QTest::newRow("no caret: empty address") << "c.gif"
                                             << "c.gif"
                                             << "";
    QTest::newRow("nothing after the caret") << "c.gif^"
                                             << "c.gif"
                                             << "";
    // An entry without an image is still an entry, because its text is not empty. Only a wholly
    // empty value ends the list.
    QTest::newRow("no image") << "^u"
                              << ""
                              << "u";
}

void tst_BrandReader::bannerChoice()
{
    QFETCH(QString, entry3);
    QFETCH(QString, image);
    QFETCH(QString, url);
    const QString text =
        Element("Banner1", "a.jpg^ua") + Element("Banner2", "b.jpg^ub") + Element("Banner3", entry3);
    // Draw 2 picks the third entry, and the number and file name derived from it count from 1:
    // banner3.dat.
    const TBrandReading reading = Read(text, {2});
    QCOMPARE(reading.BannerNumber, 3);
    QCOMPARE(BannerFileName(reading.BannerNumber), QStringLiteral("banner3.dat"));
    QCOMPARE(reading.Settings.BannerImage, image);
    QCOMPARE(reading.Settings.BannerURL, url);
}

void tst_BrandReader::linkChoice_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QList<int>>("draws");
    QTest::addColumn<QStringList>("expected"); // caption 1, address 1, caption 2, address 2

    // With one link there is nothing left for the second place, so its caption and address stay
    // empty.
    QTest::newRow("one link") << QStringList{"A^ua"} << QList<int>{0} << QStringList{"A", "ua", "", ""};
    QTest::newRow("two links, first drawn first")
        << QStringList{"A^ua", "B^ub"} << QList<int>{0, 0} << QStringList{"A", "ua", "B", "ub"};
    QTest::newRow("two links, second drawn first")
        << QStringList{"A^ua", "B^ub"} << QList<int>{1, 0} << QStringList{"B", "ub", "A", "ua"};
    // The first draw of 1 takes B and leaves A and C, so the second draw of 1 takes C. If the
    // second draw were over the full list, it would give B again.
    QTest::newRow("second draw is over what is left")
        << QStringList{"A^ua", "B^ub", "C^uc"} << QList<int>{1, 1} << QStringList{"B", "ub", "C", "uc"};
    // A missing caret and a caret with nothing behind it both give an empty address.
    QTest::newRow("missing address reads empty")
        << QStringList{"A", "B^"} << QList<int>{0, 0} << QStringList{"A", "", "B", ""};
}

void tst_BrandReader::linkChoice()
{
    QFETCH(QStringList, entries);
    QFETCH(QList<int>, draws);
    QFETCH(QStringList, expected);
    QString text;
    // Element names start at Link1 while the list index starts at 0. Starting at Link0 would leave
    // the text without a first link.
    for (int i = 0; i < entries.size(); ++i)
        text += Element(QStringLiteral("Link%1").arg(i + 1), entries.at(i));
    const TBrandSettings s = Read(text, draws).Settings;
    // The four fields are compared as one list, so a failure in a caption or address also shows if
    // the pairs were swapped.
    QCOMPARE((QStringList{s.Link1Caption, s.Link1URL, s.Link2Caption, s.Link2URL}), expected);
}

// Uses the real random draw instead of a script, so it can only watch for both orders to turn up
// over many runs.
void tst_BrandReader::twoLinksShowInBothOrdersAndNeverTwice()
{
    const QString text = Element("Link1", "A^ua") + Element("Link2", "B^ub");
    QSet<QString> orders;
    // Stops as soon as both orders have been seen. If either order is equally likely, 200 runs in
    // a row with the same one are practically impossible, so a failure points at the draw.
    for (int run = 0; run < 200 && orders.size() < 2; ++run) {
        const TBrandSettings s = ReadBrandText(text, SystemIndexDraw()).Settings;
        QVERIFY(s.Link1Caption != s.Link2Caption);
        // The addresses are the captions in small letters after a u, as in A and ua. This shows
        // that a caption and its address came from the same entry.
        QCOMPARE(s.Link1URL, QStringLiteral("u") + s.Link1Caption.toLower());
        QCOMPARE(s.Link2URL, QStringLiteral("u") + s.Link2Caption.toLower());
        orders.insert(s.Link1Caption + s.Link2Caption);
    }
    QCOMPARE(orders, (QSet<QString>{"AB", "BA"}));
}

void tst_BrandReader::joinEndsEveryLineWithCrLf()
{
    QCOMPARE(JoinBrandLines({}), QString());
    // An empty line is kept, and the last line gets its CR LF too, so three lines give three line
    // ends.
    QCOMPARE(JoinBrandLines({"a", "", "b"}), QStringLiteral("a\r\n\r\nb\r\n"));
}

void tst_BrandReader::settingsFileIsReadInMemory()
{
    TTempProgramDir dir;
    // The text mixes a bare LF and a bare CR and has no line end after Last. The reading must
    // bring all three lines to CR LF.
    dir.Write("plain.txt", "<%%ApplicationName%%>Acme\nTwo<%%/ApplicationName%%>\rLast");
    EncryptDataFile(dir.File("plain.txt"), dir.File(BrandSettingsFileName));
    QCOMPARE(ReadBrandSettingsText(),
             QStringLiteral("<%%ApplicationName%%>Acme\r\nTwo<%%/ApplicationName%%>\r\nLast\r\n"));
    // Reading must leave no plain twin behind in the folder, and the encrypted file must still be
    // there afterwards.
    QCOMPARE(dir.PlainTwins(), QStringList());
    QVERIFY(dir.Exists(BrandSettingsFileName));
}

// A file that was encrypted under a different pass phrase gives an empty text, the same result a
// caller gets when there is nothing to read.
void tst_BrandReader::settingsFileWithAnotherPassPhraseReadsEmpty()
{
    TTempProgramDir dir;
    dir.Write("plain.txt", "<%%ApplicationName%%>Acme<%%/ApplicationName%%>");
    EncryptDataFileWith(dir.File("plain.txt"), dir.File(BrandSettingsFileName),
                        "not the program's pass phrase");
    QCOMPARE(ReadBrandSettingsText(), QString());
    QCOMPARE(dir.PlainTwins(), QStringList());
}

// The window and the updater read the brand the same way: nothing without a brand file, else its reading.
void tst_BrandReader::brandOfTheCopyIsReadFromItsFolder()
{
    TTempProgramDir dir;
    QCOMPARE(BrandSettingsPath(), dir.File(BrandSettingsFileName));
    // Has to come before the file is written: it checks that a folder without a settings file
    // gives no reading at all, rather than a reading with empty fields.
    QVERIFY(!ReadBrandSettings());

    dir.Write("plain.txt", "<%%ApplicationName%%>Acme<%%/ApplicationName%%><%%Link1%%>A^ua<%%/Link1%%>");
    EncryptDataFile(dir.File("plain.txt"), dir.File(BrandSettingsFileName));
    const std::optional<TBrandReading> reading = ReadBrandSettings();
    // QVERIFY leaves the test when it fails, so the lines below do not reach into an empty
    // optional.
    QVERIFY(reading);
    QCOMPARE(reading->Settings.ApplicationName, QStringLiteral("Acme"));
    QCOMPARE(reading->Settings.Link1URL, QStringLiteral("ua"));
}

void tst_BrandReader::caption()
{
    QCOMPARE(BrandCaption(QStringLiteral("Quillon")), QStringLiteral("Quillon v2.0"));
    // The version is appended with its blank even when the name is empty; there is no fallback
    // name here, whereas MakeMoneyCaption falls back to Make Money.
    QCOMPARE(BrandCaption(QString()), QStringLiteral(" v2.0"));
    QCOMPARE(MakeMoneyCaption(QString()), QStringLiteral("Make Money"));
    QCOMPARE(MakeMoneyCaption(QStringLiteral("Earn")), QStringLiteral("Earn"));
}

// The button needs both the id and the address of the tier that the type stands for. Each row
// varies the type, the Master id and the Gold address, and newsButton fills in the rest.
void tst_BrandReader::newsButton_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("masterId");
    QTest::addColumn<QString>("goldUrl");
    QTest::addColumn<bool>("visible");
    // Master and Platinum tier fields are set in every row but the ones that clear masterId.
    QTest::newRow("Master") << "Master"
                            << "M"
                            << "" << true;
    // Types are compared in exact case, so master names no tier although the Master fields are
    // filled.
    QTest::newRow("master in lower case") << "master"
                                          << "M"
                                          << "" << false;
    QTest::newRow("Master without its id") << "Master"
                                           << ""
                                           << "" << false;
    QTest::newRow("Free reads the Master tier") << "Free"
                                                << "M"
                                                << "" << true;
    QTest::newRow("Free without the Master id") << "Free"
                                                << ""
                                                << "" << false;
    // The Master id is empty here, which shows that a Platinum brand depends on its own tier's
    // fields and not on Master's.
    QTest::newRow("Platinum") << "Platinum"
                              << ""
                              << "" << true;
    QTest::newRow("Gold without its address") << "Gold"
                                              << "M"
                                              << "" << false;
    QTest::newRow("Gold") << "Gold"
                          << "M"
                          << "https://g/" << true;
    // All three tiers are complete in this row, yet without a type the button stays hidden.
    QTest::newRow("no type") << ""
                             << "M"
                             << "https://g/" << false;
}

void tst_BrandReader::newsButton()
{
    QFETCH(QString, type);
    QFETCH(QString, masterId);
    QFETCH(QString, goldUrl);
    QFETCH(bool, visible);
    TBrandSettings s;
    s.BranderType = type;
    s.MasterPublID = masterId;
    s.MasterNewsBaseURL = QStringLiteral("https://m/");
    s.PlatinumPublID = QStringLiteral("P");
    s.PlatinumNewsBaseURL = QStringLiteral("https://p/");
    s.GoldPublID = QStringLiteral("G");
    // The Gold id is always set, so the Gold rows turn on the address alone, just as the Master
    // rows turn on the id alone.
    s.GoldNewsBaseURL = goldUrl;
    QCOMPARE(NewsButtonVisible(s), visible);
}

// The name is what follows the last slash, backslash or drive colon, with its case kept.
// Backslashes and drive letters count on every platform the test runs on.
void tst_BrandReader::brandFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bare name") << "top.jpg"
                               << "top.jpg";
    QTest::newRow("drive and folders") << "C:\\Brand\\Art\\Promo.GIF"
                                       << "Promo.GIF";
    QTest::newRow("drive only") << "D:promo.png"
                                << "promo.png";
    QTest::newRow("slashes") << "../../etc/passwd"
                             << "passwd";
    // As a last piece, .. and . stand for folders and not for files, so they give an empty name,
    // like a path that ends in a separator.
    QTest::newRow("parent folder") << ".."
                                   << "";
    QTest::newRow("ends in parent folder") << "C:\\art\\.."
                                           << "";
    QTest::newRow("current folder") << "a/."
                                    << "";
    QTest::newRow("ends in a separator") << "C:\\art\\"
                                         << "";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_BrandReader::brandFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(BrandFileName(name), expected);
}

void tst_BrandReader::animatedBannerPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("animated");
    QTest::newRow("gif") << "/opt/q/anim.gif" << true;
    QTest::newRow("GIF in capitals") << "/opt/q/Promo.GIF" << true;
    // The test looks for .gif anywhere in the path and not just at its end, so x.gif.png counts as
    // animated, while gif.png without the dot in front does not.
    QTest::newRow("gif inside the name") << "/opt/q/x.gif.png" << true;
    QTest::newRow("jpeg") << "/opt/q/top.jpg" << false;
    QTest::newRow("no dot before gif") << "/opt/q/gif.png" << false;
}

void tst_BrandReader::animatedBannerPath()
{
    QFETCH(QString, path);
    QFETCH(bool, animated);
    QCOMPARE(IsAnimatedBannerPath(path), animated);
    // The format name comes out in small letters and without the dot; a name without an extension
    // gives an empty format. These two checks do not depend on the row.
    QCOMPARE(ImageFormatOfName(QStringLiteral("Promo.GIF")), QByteArray("gif"));
    QCOMPARE(ImageFormatOfName(QStringLiteral("noext")), QByteArray());
}

void tst_BrandReader::skinFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    // The accented letter takes two bytes in UTF-8, so the round trip also shows that the text is
    // encoded and decoded the same way.
    const QString sheet = QStringLiteral("QWidget { color: #123456; } /* \u00e9 */");
    QTest::newRow("compressed style sheet") << SkinToFileContent(sheet) << sheet;
    QTest::newRow("plain text") << sheet.toUtf8() << "";
    // Unpacks without an error, so the refusal must come from the check of the text and not from
    // the decompression.
    QTest::newRow("compressed bytes that are not UTF-8")
        << qCompress(QByteArray("QWidget { \xff\xfe }")) << "";
    QTest::newRow("compressed blank") << qCompress(QByteArray("  \r\n")) << "";
    QTest::newRow("empty file") << QByteArray() << "";
    // The first four bytes give the unpacked size: beyond the cap, or not the true size, and it is refused.
    const QByteArray atCap = QByteArray("QWidget { color: red; }").leftJustified(MaxSkinBytes, ' ');
    QTest::newRow("unpacks to exactly the cap") << qCompress(atCap) << QString::fromUtf8(atCap);
    QTest::newRow("unpacks to one byte more") << qCompress(atCap + ' ') << "";
    const QByteArray packed = SkinToFileContent(sheet);
    // Overwrites the big-endian size that qCompress puts in front and keeps the compressed data
    // behind it. Calling data() on the copy detaches it, so packed stays intact for the next row.
    const auto withSize = [&packed](quint32 size) {
        QByteArray bomb = packed;
        qToBigEndian(size, bomb.data());
        return bomb;
    };
    const quint32 trueSize = qFromBigEndian<quint32>(packed.constData());
    QTest::newRow("says it unpacks to 1 GiB") << withSize(1u << 30) << "";
    // One byte below and one byte above the true size are both refused, so the stated size has to
    // match the unpacked length exactly.
    QTest::newRow("says less than it unpacks to") << withSize(trueSize - 1) << "";
    QTest::newRow("says more than it unpacks to") << withSize(trueSize + 1) << "";
}

void tst_BrandReader::skinFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QCOMPARE(SkinFromFileContent(content), expected);
}

// Starts the tests with a QCoreApplication and no GUI. The .moc file included next is needed
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_BrandReader)
#include "tst_brandreader.moc"
