/*
 * Converts between bytes and text, and does the ASCII-only case, trimming, splitting and marker
 * work on strings, keeping no state between calls. A file's content is tried as UTF-8 in one go;
 * only after an error is it decoded line by line, and a line that fails again falls back to
 * Windows-1252. The table for that fallback also serves the encoder, which searches it backwards,
 * from character to byte.
 */
#include "base/UText.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace {

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned codes map to themselves.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString DecodeLine(QByteArrayView line)
{
    // Stateless makes a sequence cut off at the end of the line an error instead of something kept
    // for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens while the result is turned into a QString, so hasError() means
    // something only after this line.
    QString text = utf8.decode(line);
    return utf8.hasError() ? DecodeWindows1252(line.toByteArray()) : text;
}

} // namespace

// Changes single code units and never the length; IndexOfAsciiCI relies on that when it indexes
// the upper-cased needle by the original's size.
QString UpperAscii(const QString& text)
{
    // Most keys are upper case already: they share the text's buffer.
    if (std::none_of(text.cbegin(), text.cend(),
                     [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); }))
        return text;
    QString result = text;
    for (QChar& c : result)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return result;
}

QString LowerAscii(const QString& text)
{
    QString result = text;
    for (QChar& c : result)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return result;
}

// Unlike QString::trimmed(), this keeps a no-break space (160) and removes control characters such
// as code 1. When nothing else is left, begin meets end and the result is empty.
QString TrimControl(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

bool IsBlankLine(QStringView text)
{
    // An empty text counts as blank, since all_of holds for an empty range.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 32; });
}

qsizetype IndexOfAsciiCI(const QString& haystack, const QString& needle, qsizetype from)
{
    if (needle.isEmpty())
        return from <= haystack.size() ? from : -1;
    const QString upperNeedle = UpperAscii(needle);
    // The last position where the needle still fits: 10 characters and a needle of 3 give 7. A
    // longer needle makes it negative and the loop never runs. The caller must pass a from of 0 or
    // more, as it is used as an index.
    const qsizetype last = haystack.size() - needle.size();
    for (qsizetype i = from; i <= last; ++i) {
        qsizetype k = 0;
        for (; k < needle.size(); ++k) {
            QChar c = haystack.at(i + k);
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                c = QChar(c.unicode() - 32);
            if (c != upperNeedle.at(k))
                break;
        }
        if (k == needle.size())
            return i;
    }
    return -1;
}

// With ";" as separator, "a;;b;" gives "a", "" and "b". The text must not be an element of target,
// which is emptied before the text is read.
void SplitByChar(QChar separator, const QString& text, QStringList& target)
{
    // Every separator ends a piece (empty ones too); the text after the last separator is a piece only
    // when it is not empty.
    target.clear();
    qsizetype begin = 0;
    for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, begin)) {
        target.append(text.mid(begin, at - begin));
        begin = at + 1;
    }
    if (begin < text.size())
        target.append(text.mid(begin));
}

QString EncodeMultiline(const QString& text)
{
    QString result = text;
    // Only one final CR LF is dropped: "a\r\nb\r\n\r\n" becomes "a$$b$$". A lone LF is left as it
    // is.
    if (result.endsWith(QLatin1String("\r\n")))
        result.chop(2);
    result.replace(QLatin1String("\r\n"), QLatin1String("$$"));
    return result;
}

QString DecodeMultiline(const QString& text)
{
    QString result = text;
    result.replace(QLatin1String("$$"), QLatin1String("\r\n"));
    return result;
}

// Turns "$" and its hex digits into one byte: "x$41y" becomes "xAy", as 4 * 16 + 1 is 65. One
// malformed escape makes the whole result empty, not just that part.
QByteArray DecodeHexEscapes(const QByteArray& text)
{
    QByteArray result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text.at(i) != '$') {
            result.append(text.at(i));
            ++i;
            continue;
        }
        // An escape at the very end may have a single digit: a final "$4" gives byte 4, while a
        // final "$" alone is malformed.
        const qsizetype digits = std::min<qsizetype>(2, text.size() - i - 1);
        if (digits == 0)
            return {};
        int value = 0;
        for (qsizetype k = 1; k <= digits; ++k) {
            const int digit = HexDigitValue(text.at(i + k));
            if (digit < 0)
                return {};
            value = value * 16 + digit;
        }
        result.append(char(value));
        i += digits + 1;
    }
    return result;
}

QString ExtractTagValue(const QString& startMarker, const QString& endMarker, QString& text)
{
    const qsizetype start = IndexOfAsciiCI(text, startMarker);
    if (start < 0)
        return {};
    // The text is consumed up to here even when the end marker then turns out to be missing;
    // without a start marker it stays untouched.
    text.remove(0, start + startMarker.size());
    const qsizetype end = IndexOfAsciiCI(text, endMarker);
    if (end < 0)
        return {};
    const QString value = text.left(end);
    // The end marker stays at the front of the text: "x<a>1</a>y" returns "1" and leaves "</a>y"
    // for the next call.
    text.remove(0, end);
    return value;
}

QString DecodeWindows1252(const QByteArray& bytes)
{
    // Each byte gives exactly one code unit, so the loop fills the whole uninitialized buffer.
    QString result(bytes.size(), Qt::Uninitialized);
    QChar* out = result.data();
    for (const char b : bytes) {
        // A plain char may be signed; without the cast, bytes from 0x80 up could turn negative and
        // miss the table.
        const auto u = static_cast<unsigned char>(b);
        *out++ = (u >= 0x80 && u <= 0x9F) ? QChar(Cp1252High[u - 0x80]) : QChar(u);
    }
    return result;
}

QByteArray EncodeWindows1252(const QString& text)
{
    QByteArray result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Codes 0x80 to 0x9F are left to the table, because most of those bytes stand for other
        // characters there. The euro sign, 0x20AC, is entry 0 and becomes byte 0x80.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            result.append(char(u));
            continue;
        }
        char mapped = '?';
        for (int k = 0; k < 32; ++k)
            if (Cp1252High[k] == u)
                mapped = char(0x80 + k);
        result.append(mapped);
    }
    return result;
}

QString DecodeTextLine(QByteArrayView line)
{
    QString text;
    DecodeTextLineInto(line, text);
    return text;
}

void DecodeTextLineInto(QByteArrayView line, QString& text)
{
    // ASCII bytes read the same in both encodings, so only a line with a byte of 0x80 or more
    // needs the decoder.
    const bool ascii = std::all_of(line.cbegin(), line.cend(), [](char c) { return uchar(c) < 0x80; });
    if (ascii)
        text = QLatin1StringView(line.data(), line.size());
    else
        text = DecodeLine(line);
}

QString DecodeText(const QByteArray& bytes)
{
    QByteArrayView rest(bytes);
    // Removed before any decoding, or a first line that falls back to Windows-1252 would begin
    // with three stray characters.
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    QStringDecoder whole(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = whole.decode(rest);
    if (!whole.hasError())
        return text;
    // Line ends are single bytes below 0x80, never part of a UTF-8 sequence: each line is decided alone.
    text.clear();
    // Enough for either encoding, as no byte yields more than one code unit.
    text.reserve(rest.size());
    qsizetype begin = 0;
    while (begin < rest.size()) {
        qsizetype end = begin;
        while (end < rest.size() && rest[end] != '\r' && rest[end] != '\n')
            ++end;
        text += DecodeLine(rest.sliced(begin, end - begin));
        // Copies the line ends unchanged, blank lines included, so the text keeps its mix of CR
        // and LF.
        for (; end < rest.size() && (rest[end] == '\r' || rest[end] == '\n'); ++end)
            text += QLatin1Char(rest[end]);
        begin = end;
    }
    return text;
}

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype begin = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(begin, i - begin));
        // Steps over the LF of a CR LF pair, which would otherwise add an empty line.
        // "a\r\n\r\nb\n" gives "a", "" and "b".
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        begin = i + 1;
    }
    if (begin < n)
        lines.append(text.mid(begin));
    return lines;
}

// The last line is ended too, so SplitLines gives back the same list, trailing empty lines
// included, as long as no line itself holds a CR or LF.
QByteArray EncodeTextLines(const QStringList& lines)
{
    QByteArray content;
    for (const QString& line : lines) {
        content += line.toUtf8();
        content += "\r\n";
    }
    return content;
}
