/*
 * Pins down the small text helpers that other code builds on: splitting and encoding fields,
 * finding tags, decoding bytes of unknown encoding and ordering table cells. The tests are mostly
 * tables, in which a _data slot lists inputs with exact results and the slot of the same name
 * calls one helper and compares. They use no files and share no state, so their order does not
 * matter. The rows for odd input are the real specification here, since they fix what happens to
 * empty, cut or malformed text.
 */
#include "base/UText.h"
#include "store/USortStyles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTest>

class TestUtils : public QObject
{
    Q_OBJECT

private slots:
    void splitByChar_data();
    void splitByChar();
    void splitByCharClearsTarget();
    void encodeMultiline_data();
    void encodeMultiline();
    void decodeHexEscapes_data();
    void decodeHexEscapes();
    void extractTagValueConsumesText();
    void extractTagValueWithoutEndMarker();
    void extractTagValueMissingStartLeavesText();
    void windows1252FallbackForInvalidUtf8();
    void encodingIsDecidedPerLine_data();
    void encodingIsDecidedPerLine();
    void splitLinesAcceptsEveryLineEnd();
    void trimControl();
    void sortStyles_data();
    void sortStyles();
    void numericOrder_data();
    void numericOrder();
};

// A separator ends a piece, so one at the very end adds no empty piece after it: "a^" gives one
// piece and "^" gives one empty piece. The record form begins with a separator, which is why its
// first piece is empty and the real fields start at index 1.
void TestUtils::splitByChar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("two pieces") << "a^b" << QStringList{"a", "b"};
    QTest::newRow("record form") << "^a^b^" << QStringList{"", "a", "b"};
    QTest::newRow("empty middle") << "a^^b" << QStringList{"a", "", "b"};
    QTest::newRow("separator alone") << "^" << QStringList{""};
    QTest::newRow("trailing separator") << "a^" << QStringList{"a"};
    QTest::newRow("empty text") << "" << QStringList{};
    QTest::newRow("no separator") << "abc" << QStringList{"abc"};
}

void TestUtils::splitByChar()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    QStringList target;
    SplitByChar(QLatin1Char('^'), text, target);
    QCOMPARE(target, pieces);
}

// The target is an output only. A caller may reuse one list for many lines without clearing it
// first.
void TestUtils::splitByCharClearsTarget()
{
    QStringList target{"old", "items"};
    SplitByChar(QLatin1Char('^'), QStringLiteral("x^y"), target);
    QCOMPARE(target, (QStringList{"x", "y"}));
}

// Each CR LF pair becomes "$$", except that a single one at the end is dropped. With "one\r\n\r\n"
// the last break goes and the other stays, giving "one$$". Text that is just one break therefore
// comes out the same as empty text.
void TestUtils::encodeMultiline_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("three lines") << "one\r\ntwo\r\nthree\r\n"
                                 << "one$$two$$three";
    QTest::newRow("two trailing breaks") << "one\r\n\r\n"
                                         << "one$$";
    QTest::newRow("only a break") << "\r\n"
                                  << "";
    QTest::newRow("no break") << "plain"
                              << "plain";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("lone CR and LF stay") << "a\rb\nc"
                                         << "a\rb\nc";
}

void TestUtils::encodeMultiline()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(EncodeMultiline(text), encoded);
}

// A dollar sign takes up to two hexadecimal digits. One digit is enough at the end of the text,
// while anything that is not a digit makes the whole result empty, so "abc$z" does not even keep
// "abc".
void TestUtils::decodeHexEscapes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("decoded");
    QTest::newRow("no escape") << QByteArray("plain text") << QByteArray("plain text");
    QTest::newRow("upper and lower hex") << QByteArray("$41$4a") << QByteArray("AJ");
    // Decoding goes through the text once: "$24" gives a dollar sign and the "10" after it stays
    // plain, so the new dollar sign does not start another escape.
    QTest::newRow("dollar travels as $24") << QByteArray("cost $2410") << QByteArray("cost $10");
    QTest::newRow("one digit at the end") << QByteArray("x$4") << QByteArray("x\x04");
    QTest::newRow("high byte") << QByteArray("$AF") << QByteArray("\xAF");
    QTest::newRow("not hex") << QByteArray("abc$G1def") << QByteArray();
    QTest::newRow("space after dollar") << QByteArray("abc$ 1") << QByteArray();
    QTest::newRow("dollar last") << QByteArray("abc$") << QByteArray();
    QTest::newRow("one non-hex at the end") << QByteArray("abc$z") << QByteArray();
}

void TestUtils::decodeHexEscapes()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, decoded);
    QCOMPARE(DecodeHexEscapes(text), decoded);
}

// The text is used up as values are read. The start marker is found whatever its case, and
// everything up to the end of the value is removed, including the "x" in front. The end marker
// itself stays, so a second call finds no start marker and changes nothing.
void TestUtils::extractTagValueConsumesText()
{
    QString text = QStringLiteral("x<%%a%%>1<%%/A%%>y");
    QCOMPARE(ExtractTagValue("<%%A%%>", "<%%/A%%>", text), QStringLiteral("1"));
    QCOMPARE(text, QStringLiteral("<%%/A%%>y"));
    QCOMPARE(ExtractTagValue("<%%A%%>", "<%%/A%%>", text), QString());
    QCOMPARE(text, QStringLiteral("<%%/A%%>y"));
}

// Without an end marker there is no value, yet the text is still consumed through the start
// marker. The two empty results are told apart by what is left of the text.
void TestUtils::extractTagValueWithoutEndMarker()
{
    QString text = QStringLiteral("head<%%A%%>tail");
    QCOMPARE(ExtractTagValue("<%%A%%>", "<%%/A%%>", text), QString());
    QCOMPARE(text, QStringLiteral("tail"));
}

// When the start is missing the text stays whole, so fields can be tried in turn. The value is
// returned untrimmed, as "x " shows.
void TestUtils::extractTagValueMissingStartLeavesText()
{
    QString text = QStringLiteral("Name :x ; ID :y");
    QCOMPARE(ExtractTagValue("Missing :", ";", text), QString());
    QCOMPARE(text, QStringLiteral("Name :x ; ID :y"));
    QCOMPARE(ExtractTagValue("name :", ";", text), QStringLiteral("x "));
    QCOMPARE(text, QStringLiteral("; ID :y"));
}

void TestUtils::windows1252FallbackForInvalidUtf8()
{
    QCOMPARE(DecodeText(QByteArray("caf\xC3\xA9")), QStringLiteral("caf\u00E9"));
    // The byte E9 followed by a space is not valid UTF-8, so the line is read as Windows-1252,
    // where 80 is the euro sign and 93 and 94 are curly quotes.
    QCOMPARE(DecodeText(QByteArray("caf\xE9 \x80 \x93x\x94")),
             QStringLiteral("caf\u00E9 \u20AC \u201Cx\u201D"));
    QCOMPARE(EncodeWindows1252(QStringLiteral("\u20AC\u00E9")), QByteArray("\x80\xE9"));
}

// The choice between UTF-8 and Windows-1252 is made anew for each line, so one bad byte spoils its
// own line and not the whole file. CR, LF and CR LF all end a line and are kept as they came.
void TestUtils::encodingIsDecidedPerLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("one stray byte keeps the UTF-8 lines")
        << QByteArray("M\xC3\xBCnchen\r\nZ\xFCrich\r\nGen\xC3\xA8ve\r\n")
        << QStringLiteral("M\u00FCnchen\r\nZ\u00FCrich\r\nGen\u00E8ve\r\n");
    QTest::newRow("lone CR and LF end lines too")
        << QByteArray("\x80 \xE9\rcaf\xC3\xA9\n\x93q\x94")
        << QStringLiteral("\u20AC \u00E9\rcaf\u00E9\n\u201Cq\u201D");
    // C3 announces a second byte, but the line ends first. The sequence must not reach across the
    // line end, so this line falls back and the next, with a complete C3 A9, is UTF-8.
    QTest::newRow("a cut sequence at the end of a line")
        << QByteArray("ok \xC3\r\n\xC3\xA9") << QStringLiteral("ok \u00C3\r\n\u00E9");
    // The mark is dropped from the text and does not force UTF-8 on later lines. The literal is in
    // two parts because the "a" would otherwise be read as a further digit of the escape before
    // it.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                   "a\r\n\xE9")
                                     << QStringLiteral("a\r\n\u00E9");
    QTest::newRow("empty lines kept")
        << QByteArray("\r\n\r\n\xFF\r\n") << QStringLiteral("\r\n\r\n\u00FF\r\n");
}

void TestUtils::encodingIsDecidedPerLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DecodeText(bytes), text);
}

// CR LF counts as one line end, not two. An empty line in the middle is kept, but the end of the
// last line adds no empty one, and empty text has no lines at all.
void TestUtils::splitLinesAcceptsEveryLineEnd()
{
    QCOMPARE(SplitLines(QStringLiteral("a\r\nb\rc\nd")), (QStringList{"a", "b", "c", "d"}));
    QCOMPARE(SplitLines(QStringLiteral("a\r\n\r\nb\r\n")), (QStringList{"a", "", "b"}));
    QCOMPARE(SplitLines(QString()), QStringList());
}

// Control characters go from both ends along with spaces, while a space inside the text stays.
void TestUtils::trimControl()
{
    QCOMPARE(TrimControl(QStringLiteral(" \t\r\nname\x01 ")), QStringLiteral("name"));
    QCOMPARE(TrimControl(QStringLiteral("   ")), QString());
    QCOMPARE(TrimControl(QStringLiteral("a b")), QStringLiteral("a b"));
}

// The column number selects the style, with -1 for the title, and the sign is that of left
// compared with right. Several pairs are chosen so that text order gives the opposite answer: as
// text "10" comes before "9" and "1200000" before "350000".
void TestUtils::sortStyles_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("sign");
    QTest::newRow("title is case-sensitive") << -1 << "b"
                                             << "B" << 1;
    QTest::newRow("title plain order") << -1 << "Alpha"
                                       << "Beta" << -1;
    QTest::newRow("category ignores case") << 0 << "news"
                                           << "NEWS" << 0;
    QTest::newRow("type ignores case") << 1 << "free"
                                       << "Paid" << -1;
    QTest::newRow("PR numeric, not text") << 2 << "10"
                                          << "9" << 1;
    QTest::newRow("PR empty counts as 0") << 2 << ""
                                          << "1" << -1;
    QTest::newRow("PR empty equals 0") << 2 << ""
                                       << "0" << 0;
    QTest::newRow("Alexa non-number after numbers") << 3 << "n/a"
                                                    << "5" << 1;
    QTest::newRow("Alexa non-numbers in text order") << 3 << "N/A"
                                                     << "unknown" << -1;
    QTest::newRow("Alexa large numbers") << 3 << "1200000"
                                         << "350000" << 1;
}

void TestUtils::sortStyles()
{
    QFETCH(int, column);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(int, sign);
    const int result = CompareCells(SortStyleOfColumn(column), left, right);
    // A comparison promises a sign and not a size, so the result is reduced to -1, 0 or 1 first: a
    // result of 5 gives 1 - 0 = 1.
    QCOMPARE((result > 0) - (result < 0), sign);
}

// Cells that are not numbers follow all numbers and are ordered as text among themselves, capitals
// first. An empty cell counts as 0 and so leads the first row. No row holds both an empty cell and
// "0", because the two compare as equal and std::sort would be free to place them either way.
void TestUtils::numericOrder_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("ascending");
    QTest::newRow("N/A among ranks") << QStringList{"N/A", "12", "3", "N/A", "", "250"}
                                     << QStringList{"", "3", "12", "250", "N/A", "N/A"};
    QTest::newRow("texts after numbers, in text order")
        << QStringList{"pending", "7", "N/A", "-1", "none", "2.5"}
        << QStringList{"-1", "2.5", "7", "N/A", "none", "pending"};
    // Number parsers commonly accept these two words. A real nan compares false with everything,
    // which would break the consistent order that std::sort requires.
    QTest::newRow("nan and inf are texts")
        << QStringList{"inf", "5", "nan", "0"} << QStringList{"0", "5", "inf", "nan"};
    QTest::newRow("only texts") << QStringList{"n/a", "N/A", "-"} << QStringList{"-", "N/A", "n/a"};
}

void TestUtils::numericOrder()
{
    QFETCH(QStringList, cells);
    QFETCH(QStringList, ascending);
    const auto less = [](const QString& a, const QString& b) {
        return CompareCells(TSortStyle::Numeric, a, b) < 0;
    };
    // Sorting the cells as given and also reversed shows that the result does not depend on where
    // they started.
    for (QStringList order : {cells, QStringList(cells.rbegin(), cells.rend())}) {
        std::sort(order.begin(), order.end(), less);
        QCOMPARE(order, ascending);
    }
    // Descending is the ascending order reversed as a whole.
    QStringList descending = cells;
    // Swapping the arguments turns the order round and keeps it strict; negating the result would
    // call equal cells less than each other, which std::sort does not allow.
    std::sort(descending.begin(), descending.end(),
              [&](const QString& a, const QString& b) { return less(b, a); });
    QCOMPARE(descending, QStringList(ascending.rbegin(), ascending.rend()));
}

// The helpers work on plain strings and bytes, so no graphical application is needed.
QTEST_GUILESS_MAIN(TestUtils)
#include "tst_utils.moc"
