/*
 * Turns lists of sites, as delimited text, Markdown or HTML tables, into directory records.
 * GuessListSettings reads a sample and proposes encoding, format, header and column meanings;
 * TListImport::Read then parses the source with such settings. ListedDirectory makes each row a
 * set of values or a reason for refusal, and FindRepeats compares the accepted rows with the
 * existing list and with each other. AddTo moves the records into the store and empties the
 * import, so Repeats, and LeftOutRows with repeats, must be called before it.
 */
#include "store/UListImport.h"

#include "base/UErrors.h"
#include "base/UFiles.h"
#include "base/UText.h"
#include "store/UDirectoryCsv.h"
#include "store/UStores.h"
#include "store/UStringPool.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace {

// A file is read this much at a time: a long list never sits in memory as one text.
constexpr qsizetype BlockBytes = 1024 * 1024;
// A block grows up to this while a quoted field spans it; beyond, it is cut at a line break anyway (a quote
// never closed), and the reader reports the row and goes on.
constexpr qsizetype MaxBlockBytes = 16 * 1024 * 1024;
// How much of a file the guesses and the preview read.
constexpr qsizetype SampleBytes = 256 * 1024;
// Markdown and HTML files are read whole; more than this is no list.
constexpr qint64 MaxWholeFileBytes = 64 * 1024 * 1024;

// The table formats would get a comma too, but ParseListText sends them to their own parsers
// before it asks.
QChar SeparatorOf(TListFormat format)
{
    switch (format) {
    case TListFormat::Semicolon:
        return QLatin1Char(';');
    case TListFormat::Tab:
        return QLatin1Char('\t');
    default:
        return QLatin1Char(',');
    }
}

// These formats are read whole by TListImport::Read and get a larger sample in ReadListSample; the
// others go through TBlockReader.
bool IsTableFormat(TListFormat format)
{
    return format == TListFormat::Markdown || format == TListFormat::Html;
}

bool StartsWithCI(QStringView text, QLatin1StringView prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// The scheme and host of an http or https address in their usual plain form, checked without a full parse:
// most addresses of a long list take this way, the others WebAddress's.
bool IsPlainWebAddress(QStringView text)
{
    qsizetype hostStart = 0;
    if (StartsWithCI(text, QLatin1StringView("http://")))
        hostStart = 7;
    else if (StartsWithCI(text, QLatin1StringView("https://")))
        hostStart = 8;
    else
        return false;
    qsizetype i = hostStart;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == '/' || c == '?' || c == '#')
            break;
        const bool hostChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                              c == '.' || c == '-' || c == ':';
        if (!hostChar)
            return false;
    }
    // After the loop, i stands at the end of the host. An empty host, or one that begins with a
    // port colon or a dot, is not the plain form.
    if (i == hostStart || text[hostStart] == QLatin1Char(':') || text[hostStart] == QLatin1Char('.'))
        return false;
    static constexpr std::string_view refused = "\"<>\\^`{|}";
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // The range test comes first: it leaves 33 to 126, so the cast to char loses nothing.
        if (c <= 32 || c >= 127 || refused.find(char(c)) != std::string_view::npos)
            return false;
    }
    return true;
}

bool LooksLikeAddress(QStringView value)
{
    static const QRegularExpression domain(
        QStringLiteral(
            "^(https?://)?(www\\.)?[a-z0-9-]+(\\.[a-z0-9-]+)*\\.[a-z]{2,24}(:[0-9]+)?([/?#]\\S*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    return StartsWithCI(value, QLatin1StringView("http://")) ||
           StartsWithCI(value, QLatin1StringView("https://")) || domain.match(value).hasMatch();
}

// A list's site is on the web: its host has a dot (a word like "go" or "URL" is no address), or it is the
// machine itself.
bool HasSiteHost(const QString& address)
{
    // QUrl gives the host without its port, so a colon in it means an IPv6 address.
    const QString host = QUrl(address).host();
    return host.contains(QLatin1Char('.')) || host == QLatin1String("localhost") ||
           host.contains(QLatin1Char(':'));
}

// An address cell may say more than its address ("https://a.example/ (the submit page)"), or show words
// over a link.
QString AddressInCell(const QString& value, const QString& link)
{
    // A value of one word is kept, unless the cell has a link and WebAddress can make nothing of
    // the word; an empty cell thus gives its link.
    if (!value.contains(QLatin1Char(' ')) && !value.contains(QLatin1Char('\t')))
        return !link.isEmpty() && WebAddress(value).isEmpty() ? link : value;
    // The first word that looks like an address wins: "Visit a.example now" gives "a.example".
    // Without one the link is used, or else the whole value, which ListedDirectory then judges.
    for (const QString& word : value.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (LooksLikeAddress(word))
            return word;
    return link.isEmpty() ? value : link;
}

QString ListAddress(const QString& text)
{
    return IsPlainWebAddress(text) ? text : WebAddress(text);
}

// "Free listing", "PAID" and "$49" count by how they begin, while "reciprocal" must be the whole
// value.
bool LooksLikeType(QStringView value)
{
    const QString lower = value.toString().toLower();
    return lower.startsWith(QLatin1String("free")) || lower.startsWith(QLatin1String("paid")) ||
           lower == QLatin1String("reciprocal") || lower.startsWith(QLatin1Char('$'));
}

// Ranks and scores such as "1,204", "3.5" and "45/100" count; a sign, a percent sign or a letter
// makes the value no number.
bool LooksLikeNumber(QStringView value)
{
    return !value.isEmpty() && std::all_of(value.begin(), value.end(), [](QChar c) {
        return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('/');
    });
}

// A header's words: small letters and digits, anything else one space.
QString HeaderWords(QStringView header)
{
    // "Free / Paid?" becomes "free paid". The space is written just before the next word, so none
    // is left at either end.
    QString words;
    bool space = false;
    for (const QChar c : header) {
        if (c.isLetterOrNumber()) {
            if (space && !words.isEmpty())
                words += QLatin1Char(' ');
            words += c.toLower();
            space = false;
        } else {
            space = true;
        }
    }
    return words;
}

struct THeaderWord
{
    // Must be written the way HeaderWords writes a header, in small letters with single spaces, or
    // it can never match.
    const char* Words;
    TColumnMeaning Meaning;
};

// Compared with the whole header. A phrase listed here takes precedence over the single words of
// HeaderPartTable.
constexpr THeaderWord HeaderTable[] = {
    {"website", TColumnMeaning::Title},
    {"name", TColumnMeaning::Title},
    {"site", TColumnMeaning::Title},
    {"directory", TColumnMeaning::Title},
    {"title", TColumnMeaning::Title},
    {"site name", TColumnMeaning::Title},
    {"website name", TColumnMeaning::Title},
    {"directory name", TColumnMeaning::Title},
    {"url", TColumnMeaning::Address},
    {"urls", TColumnMeaning::Address},
    {"link", TColumnMeaning::Address},
    {"links", TColumnMeaning::Address},
    {"address", TColumnMeaning::Address},
    {"web address", TColumnMeaning::Address},
    {"submit url", TColumnMeaning::Address},
    {"submission url", TColumnMeaning::Address},
    {"submit link", TColumnMeaning::Address},
    {"submission link", TColumnMeaning::Address},
    {"website url", TColumnMeaning::Address},
    {"site url", TColumnMeaning::Address},
    {"directory url", TColumnMeaning::Address},
    {"homepage", TColumnMeaning::Address},
    {"category", TColumnMeaning::Category},
    {"categories", TColumnMeaning::Category},
    {"niche", TColumnMeaning::Category},
    {"topic", TColumnMeaning::Category},
    {"topics", TColumnMeaning::Category},
    {"section", TColumnMeaning::Category},
    {"pricing", TColumnMeaning::Type},
    {"price", TColumnMeaning::Type},
    {"cost", TColumnMeaning::Type},
    {"type", TColumnMeaning::Type},
    {"free paid", TColumnMeaning::Type},
    {"paid free", TColumnMeaning::Type},
    {"free or paid", TColumnMeaning::Type},
    {"pr", TColumnMeaning::PageRank},
    {"pagerank", TColumnMeaning::PageRank},
    {"page rank", TColumnMeaning::PageRank},
    {"google pr", TColumnMeaning::PageRank},
    {"alexa", TColumnMeaning::Alexa},
    {"alexa rank", TColumnMeaning::Alexa},
    {"rank", TColumnMeaning::Alexa},
    {"ranking", TColumnMeaning::Alexa},
    {"traffic", TColumnMeaning::Alexa},
    {"da", TColumnMeaning::Score},
    {"dr", TColumnMeaning::Score},
    {"score", TColumnMeaning::Score},
    {"authority", TColumnMeaning::Score},
    {"domain authority", TColumnMeaning::Score},
    {"domain rating", TColumnMeaning::Score},
    {"moz da", TColumnMeaning::Score},
    {"ahrefs dr", TColumnMeaning::Score},
};

// Words that name a meaning inside a longer header ("Submission page URL", "Moz Domain Authority").
constexpr THeaderWord HeaderPartTable[] = {
    {"url", TColumnMeaning::Address},       {"link", TColumnMeaning::Address},
    {"category", TColumnMeaning::Category}, {"niche", TColumnMeaning::Category},
    {"pricing", TColumnMeaning::Type},      {"price", TColumnMeaning::Type},
    {"pagerank", TColumnMeaning::PageRank}, {"alexa", TColumnMeaning::Alexa},
    {"traffic", TColumnMeaning::Alexa},     {"authority", TColumnMeaning::Score},
    {"rating", TColumnMeaning::Score},      {"score", TColumnMeaning::Score},
    {"name", TColumnMeaning::Title},        {"title", TColumnMeaning::Title},
};

TColumnMeaning MeaningOfHeader(QStringView header)
{
    const QString words = HeaderWords(header);
    if (words.isEmpty())
        return TColumnMeaning::Ignored;
    for (const THeaderWord& entry : HeaderTable)
        if (words == QLatin1String(entry.Words))
            return entry.Meaning;
    // Whole words are compared, so "linked" is not "link". Where several words match, the order of
    // HeaderPartTable decides and not their order in the header: "Link title" is an address,
    // because "link" stands before "title" in the table.
    const QStringList parts = words.split(QLatin1Char(' '));
    for (const THeaderWord& entry : HeaderPartTable)
        if (parts.contains(QLatin1String(entry.Words)))
            return entry.Meaning;
    return TColumnMeaning::Ignored;
}

// A quoted CSV field can hold line breaks, which a record line cannot.
bool SpansLines(const QString& value)
{
    return value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'));
}

// From 0 this tests the whole row; from the header's width it tests just the surplus cells. A
// start at or past the end counts as blank.
bool BlankFrom(const QStringList& cells, qsizetype from)
{
    for (qsizetype i = from; i < cells.size(); ++i)
        if (!IsBlankLine(cells[i]))
            return false;
    return true;
}

// Looks for the characters that FieldForLine replaces, so that values without them need no call.
// The two must be kept in step.
bool NeedsLineEscape(const QString& value)
{
    for (const QChar c : value)
        if (c == QLatin1Char('^') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return true;
    return false;
}

// HTML ------------------------------------------------------------------------------------------------

QString DecodeEntities(QStringView text)
{
    // One pass, and its output is not decoded again: "&amp;lt;" becomes "&lt;" and not "<".
    if (!text.contains(QLatin1Char('&')))
        return text.toString();
    static const QHash<QString, QChar> named = {
        {QStringLiteral("amp"), QLatin1Char('&')},   {QStringLiteral("lt"), QLatin1Char('<')},
        {QStringLiteral("gt"), QLatin1Char('>')},    {QStringLiteral("quot"), QLatin1Char('"')},
        {QStringLiteral("apos"), QLatin1Char('\'')}, {QStringLiteral("nbsp"), QChar(0xA0)},
        {QStringLiteral("ndash"), QChar(0x2013)},    {QStringLiteral("mdash"), QChar(0x2014)},
        {QStringLiteral("hellip"), QChar(0x2026)},   {QStringLiteral("copy"), QChar(0xA9)},
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            out += text[i];
            continue;
        }
        const qsizetype end = text.indexOf(QLatin1Char(';'), i + 1);
        // A name can have at most 11 characters before its semicolon. Beyond that the "&" is taken
        // as plain text, as in "Arts & Crafts" with a semicolon far behind it.
        if (end < 0 || end - i > 12) {
            out += text[i];
            continue;
        }
        const QStringView name = text.sliced(i + 1, end - i - 1);
        bool ok = false;
        char32_t code = 0;
        if (name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive))
            code = name.sliced(2).toUInt(&ok, 16);
        else if (name.startsWith(QLatin1Char('#')))
            code = name.sliced(1).toUInt(&ok, 10);
        // Zero, the surrogates D800 to DFFF and numbers above 10FFFF are no characters; such an
        // entity stays as it was written. "&#65;" gives "A".
        if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
            out += QString::fromUcs4(&code, 1);
            i = end;
        } else if (const auto found = named.constFind(name.toString().toLower()); found != named.cend()) {
            out += found.value();
            i = end;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Runs of white space (a non-breaking space too) as one space, none at either end.
QString CollapseSpaces(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool space = false;
    for (const QChar c : text) {
        if (c.isSpace() || c == QChar(0xA0)) {
            space = true;
            continue;
        }
        if (space && !out.isEmpty())
            out += QLatin1Char(' ');
        space = false;
        out += c;
    }
    return out;
}

// A tag at text[pos] == '<': its name in small letters, whether it closes, and its href when it has one.
struct THtmlTag
{
    QString Name;
    bool Closing = false;
    QString Href;
    qsizetype End = 0; // just after the '>'
};

// False when no letter or digit follows "<" or "</", as in "a < b" or a doctype; the caller then
// treats the "<" as text. On false, tag.End is not usable.
bool ReadTag(QStringView html, qsizetype pos, THtmlTag& tag)
{
    qsizetype i = pos + 1;
    tag = {};
    if (i < html.size() && html[i] == QLatin1Char('/')) {
        tag.Closing = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < html.size() && (html[i].isLetterOrNumber()))
        ++i;
    if (i == nameStart)
        return false;
    tag.Name = html.sliced(nameStart, i - nameStart).toString().toLower();
    // The attributes, to the '>' that is not inside quotes.
    const qsizetype attributesStart = i;
    // A ">" inside a quoted attribute, such as title="a > b", does not end the tag. A quote left
    // open runs to the end of the text.
    QChar quote;
    for (; i < html.size(); ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            break;
        }
    }
    // Without a closing ">" the loop stops at the end of the text, and End is held there so that
    // the caller cannot step outside it.
    tag.End = std::min(html.size(), i + 1);
    if (tag.Name == QLatin1String("a") && !tag.Closing) {
        static const QRegularExpression href(
            QStringLiteral("\\bhref\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
            QRegularExpression::CaseInsensitiveOption);
        const auto match = href.match(html.sliced(attributesStart, i - attributesStart));
        if (match.hasMatch()) {
            // Groups 2 to 4 are the value in double quotes, in single quotes and without quotes;
            // at most one of them holds text.
            for (int group = 2; group <= 4 && tag.Href.isEmpty(); ++group)
                tag.Href = match.captured(group);
            tag.Href = DecodeEntities(TrimControl(tag.Href));
        }
    }
    return true;
}

// Walks the text once from tag to tag and collects the rows of the outermost tables. A cell or row
// is closed by its end tag, by the next one that opens or by the end of its table, since HTML lets
// these end tags be left out. Tables inside a cell add their words to that cell. Read does not
// reset the state, so an object serves one text.
class THtmlTableReader
{
public:
    explicit THtmlTableReader(int maxRows) : FMaxRows(maxRows) {}

    QList<TListRow> Read(QStringView html)
    {
        html = html.first(std::min(html.size(), MaxHtmlChars));
        qsizetype pos = 0;
        while (pos < html.size() && FRows.size() < FMaxRows) {
            const qsizetype lt = html.indexOf(QLatin1Char('<'), pos);
            const qsizetype textEnd = lt < 0 ? html.size() : lt;
            // Text between tags counts just inside a cell; captions and page prose are dropped.
            if (FInCell && textEnd > pos)
                AppendText(html.sliced(pos, textEnd - pos));
            if (lt < 0)
                break;
            pos = Tag(html, lt);
        }
        // Keeps a last row that the text, cut off or careless, never closed.
        EndRow();
        return FRows;
    }

private:
    int FMaxRows;
    // How many tables are open. Rows and cells are taken at depth 1 alone.
    int FDepth = 0;
    bool FInRow = false;
    bool FInCell = false;
    // Set at the start of each row and cleared by its first "td": a row counts as a header when
    // its cells are all "th".
    bool FAllHeaderCells = true;
    QString FText;
    QString FLink;
    TListRow FRow;
    QList<TListRow> FRows;

    qsizetype Tag(QStringView html, qsizetype lt)
    {
        if (html.sliced(lt).startsWith(QLatin1String("<!--"))) {
            // Skipped as a whole, since tags inside a comment would be read as real ones. A
            // comment without an end takes the rest of the text with it.
            const qsizetype end = html.indexOf(QLatin1String("-->"), lt + 4);
            return end < 0 ? html.size() : end + 3;
        }
        THtmlTag tag;
        if (!ReadTag(html, lt, tag)) {
            // A lone "<" belongs to the cell's text; the reader moves on by one character and goes
            // on looking for tags.
            if (FInCell)
                AppendText(html.sliced(lt, 1));
            return lt + 1;
        }
        const QString& name = tag.Name;
        // What these hold is never a cell's text.
        if (!tag.Closing && (name == QLatin1String("script") || name == QLatin1String("style") ||
                             name == QLatin1String("template") || name == QLatin1String("head"))) {
            // Jumps to the end tag without reading tags on the way, because a script may hold "<"
            // and even table markup in its strings.
            const qsizetype end = html.indexOf(QLatin1String("</") + name, tag.End, Qt::CaseInsensitive);
            if (end < 0)
                return html.size();
            const qsizetype close = html.indexOf(QLatin1Char('>'), end);
            return close < 0 ? html.size() : close + 1;
        }
        // The cells of a table inside a cell are words of the outer cell.
        if (FInCell && FDepth > 1 &&
            (name == QLatin1String("td") || name == QLatin1String("th") || name == QLatin1String("tr")))
            AppendText(u" ");
        if (name == QLatin1String("table")) {
            if (FInCell)
                AppendText(u" ");
            if (tag.Closing) {
                // The end of the outermost table alone closes the row; the end of an inner one
                // leaves the outer cell open. A stray end tag cannot take the depth below 0.
                if (FDepth == 1)
                    EndRow();
                FDepth = std::max(0, FDepth - 1);
            } else {
                ++FDepth;
            }
        } else if (FDepth == 1 && name == QLatin1String("tr")) {
            // Runs for the opening tag as well, so a row without "</tr>" ends where the next one
            // begins.
            EndRow();
            if (!tag.Closing) {
                FInRow = true;
                // HTML rows are numbered by their place among the rows kept, from 1, and not by
                // the line of the source.
                FRow = {int(FRows.size()) + 1, {}, {}, false};
                FAllHeaderCells = true;
            }
        } else if (FDepth == 1 && (name == QLatin1String("td") || name == QLatin1String("th"))) {
            EndCell();
            if (!tag.Closing) {
                // A cell without a "tr" before it opens its own row.
                if (!FInRow) {
                    FInRow = true;
                    FRow = {int(FRows.size()) + 1, {}, {}, false};
                    FAllHeaderCells = true;
                }
                // Past MaxListColumns the cell is not entered, so its text and links are passed
                // over.
                FInCell = FRow.Cells.size() < MaxListColumns;
                if (name == QLatin1String("td"))
                    FAllHeaderCells = false;
            }
        } else if (FInCell && !tag.Closing && name == QLatin1String("a") && FLink.isEmpty()) {
            const QString address = WebAddress(tag.Href);
            if (!address.isEmpty() && (StartsWithCI(tag.Href, QLatin1StringView("http")) ||
                                       tag.Href.startsWith(QLatin1String("//"))))
                FLink = address;
        } else if (FInCell && (name == QLatin1String("br") || name == QLatin1String("p") ||
                               name == QLatin1String("div") || name == QLatin1String("li"))) {
            // Keeps words apart that only a tag divides: "a<br>b" becomes "a b".
            AppendText(u" ");
        }
        return tag.End;
    }

    void AppendText(QStringView text)
    {
        // Twice the final limit is collected, since decoding entities and joining spaces shorten
        // the text; EndCell then cuts it to MaxCellChars. The cap keeps an unclosed cell from
        // growing with the whole page.
        if (FText.size() < MaxCellChars * 2)
            FText += text.first(std::min(text.size(), MaxCellChars * 2 - FText.size()));
    }

    void EndCell()
    {
        if (!FInCell)
            return;
        FInCell = false;
        // Entities are decoded after the tags are gone, so "&lt;b&gt;" stays in the cell as the
        // text "<b>".
        QString text = CollapseSpaces(DecodeEntities(FText));
        text.truncate(MaxCellChars);
        FRow.Cells.append(text);
        if (!FLink.isEmpty()) {
            // Links is filled up with empty entries so that a link has the same index as its cell:
            // with a link in the third cell alone it holds two empty texts and then the link. It
            // may stay shorter than Cells, so readers take entries with value().
            while (FRow.Links.size() < FRow.Cells.size() - 1)
                FRow.Links.append(QString());
            FRow.Links.append(FLink);
        }
        FText.clear();
        FLink.clear();
    }

    void EndRow()
    {
        EndCell();
        if (!FInRow)
            return;
        FInRow = false;
        // An empty row is dropped and its number goes to the next row.
        if (FRow.Cells.isEmpty())
            return;
        FRow.Header = FAllHeaderCells;
        FRows.append(std::move(FRow));
        FRow = {};
    }
};

// Markdown ---------------------------------------------------------------------------------------------

bool IsMarkdownSeparatorRow(QStringView line)
{
    // Each column needs at least two dashes, with a colon allowed at either end. A plain "---"
    // rule across a page matches too, so callers also look at the line above it.
    static const QRegularExpression separator(
        QStringLiteral("^\\s*\\|?\\s*:?-{2,}:?\\s*(\\|\\s*:?-{2,}:?\\s*)*\\|?\\s*$"));
    return separator.match(line).hasMatch();
}

bool IsMarkdownTableRow(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    return trimmed.startsWith(QLatin1Char('|')) || (trimmed.contains(QLatin1Char('|')) && !trimmed.isEmpty());
}

// The cells between unescaped pipes; the outer pipes are optional.
QStringList MarkdownCells(QStringView line)
{
    QStringView trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char('|')))
        trimmed = trimmed.sliced(1);
    // A final "\|" is an escaped pipe that belongs to the last cell, so it is not taken off as the
    // outer pipe.
    if (trimmed.endsWith(QLatin1Char('|')) && !trimmed.endsWith(QLatin1String("\\|")))
        trimmed.chop(1);
    QStringList cells;
    QString cell;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        // "a\|b" is one cell, "a|b". A backslash before any other character stays.
        if (c == QLatin1Char('\\') && i + 1 < trimmed.size() && trimmed[i + 1] == QLatin1Char('|')) {
            cell += QLatin1Char('|');
            ++i;
        } else if (c == QLatin1Char('|')) {
            cells.append(cell);
            cell.clear();
        } else {
            cell += c;
        }
        if (cells.size() >= MaxListColumns)
            break;
    }
    // The text after the last pipe is a cell too, unless the column limit has stopped the loop.
    if (cells.size() < MaxListColumns)
        cells.append(cell);
    return cells;
}

// A cell's text without its Markdown: [text](address) becomes text (the address kept as the link),
// <address> its address, images and emphasis go.
QString MarkdownCellText(const QString& cell, QString& link)
{
    static const QRegularExpression image(QStringLiteral("!\\[[^\\]]*\\]\\([^)]*\\)"));
    static const QRegularExpression anchor(
        QStringLiteral("\\[([^\\]]*)\\]\\(\\s*<?([^)\\s>]*)>?(\\s+\"[^\"]*\")?\\s*\\)"));
    static const QRegularExpression autolink(QStringLiteral("<(https?://[^>\\s]+)>"));
    static const QRegularExpression emphasis(QStringLiteral("(\\*\\*|__|`|~~)"));
    static const QRegularExpression htmlTag(QStringLiteral("<[^>]*>"));
    QString text = cell;
    // Images go first: the part of "![logo](x.png)" after the "!" has the form of a link and would
    // be taken for the cell's address.
    text.remove(image);
    auto match = anchor.match(text);
    while (match.hasMatch()) {
        // The first address found stays the cell's link; later ones lose their address and keep
        // their words.
        if (link.isEmpty())
            link = WebAddress(match.captured(2));
        text.replace(match.capturedStart(), match.capturedLength(), match.captured(1));
        match = anchor.match(text, match.capturedStart() + match.captured(1).size());
    }
    if (const auto auto_ = autolink.match(text); auto_.hasMatch()) {
        if (link.isEmpty())
            link = WebAddress(auto_.captured(1));
        text.replace(auto_.capturedStart(), auto_.capturedLength(), auto_.captured(1));
    }
    text.remove(emphasis);
    text.remove(htmlTag);
    return CollapseSpaces(DecodeEntities(text)).left(MaxCellChars);
}

// Files ------------------------------------------------------------------------------------------------

QString DecodeBlock(QByteArrayView bytes, TListEncoding encoding)
{
    // The UTF-8 byte order mark is dropped under either encoding, or it would stick to the first
    // cell and spoil its header name.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    return encoding == TListEncoding::Utf8 ? QString::fromUtf8(bytes)
                                           : DecodeWindows1252(bytes.toByteArray());
}

// Where the bytes can be cut after a whole row: after the last line break outside quotes (a CR at the very
// end may be half of a CR LF, so it does not count). -1 when there is none.
qsizetype RowCut(QByteArrayView bytes, bool quotes)
{
    // The bytes must begin outside quotes, at the start of a row. In a,"x⏎y"⏎b, with ⏎ for a line
    // feed, the first break is inside quotes and the second one is the cut, so "b" waits for the
    // next block. A doubled quote flips the state twice and changes nothing.
    bool inQuotes = false;
    qsizetype cut = -1;
    const char* data = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = data[i];
        if (c == '"' && quotes)
            inQuotes = !inQuotes;
        else if (!inQuotes && c == '\n')
            cut = i + 1;
        else if (!inQuotes && c == '\r' && i + 1 < bytes.size() && data[i + 1] != '\n')
            cut = i + 1;
    }
    return cut;
}

// Takes no notice of quotes, unlike RowCut. The result is the number of bytes to keep, break
// included; a CR as the very last byte does not count, as its LF may follow.
qsizetype LastLineBreak(QByteArrayView bytes)
{
    for (qsizetype i = bytes.size() - 1; i >= 0; --i)
        if (bytes[i] == '\n' || (bytes[i] == '\r' && i + 1 < bytes.size()))
            return i + 1;
    return -1;
}

int LineBreaks(QByteArrayView bytes)
{
    // CR LF counts once, at its LF, and a CR at the very end counts as a break: "a⏎b⏎" gives 2 in
    // any of the three styles. TBlockReader adds this up to number the rows of later blocks.
    int count = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
            ++count;
    return count;
}

QList<TListRow> RowsOfCsv(const TCsvTable& table)
{
    QList<TListRow> rows;
    rows.reserve(table.Rows.size());
    // CSV knows neither links nor marked headers; whether the first row is a header is left to the
    // settings.
    for (const TCsvRow& row : table.Rows)
        rows.append({row.Line, row.Fields, {}, false});
    return rows;
}

// The row limit is passed on to the HTML parser alone, so a caller that needs it for other formats
// cuts the result itself. Just the delimited formats can add to malformed, which may be null.
QList<TListRow> ParseListText(QStringView text, TListFormat format, int firstLine,
                              QList<TCsvProblem>* malformed, int maxRows)
{
    switch (format) {
    case TListFormat::Markdown:
        return ParseMarkdownTables(text, firstLine);
    case TListFormat::Html:
        return ParseHtmlTables(text, maxRows);
    default: {
        TCsvTable table = ParseCsv(text, SeparatorOf(format), firstLine);
        if (malformed)
            *malformed += table.Malformed;
        return RowsOfCsv(table);
    }
    }
}

QByteArray ReadHead(const QString& path, qsizetype bytes, bool& whole)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QCoreApplication::translate("UListImport", "Cannot open \"%1\": %2")
                             .arg(path, file.errorString()));
    QByteArray head = file.read(bytes);
    // Tells the caller whether the last line of the head is complete or may have been cut.
    whole = file.atEnd();
    return head;
}

// Reads a delimited file a block of whole rows at a time.
class TBlockReader
{
public:
    TBlockReader(const QString& path, TListFormat format, TListEncoding encoding)
        : FFile(path), FFormat(format), FEncoding(encoding)
    {
        if (!FFile.open(QIODevice::ReadOnly))
            throw EFileError(QCoreApplication::translate("UListImport", "Cannot open \"%1\": %2")
                                 .arg(path, FFile.errorString()));
    }

    qint64 Size() const { return FFile.size(); }
    // Counts the bytes handed out as rows, without those read ahead into FCarry, so it reaches
    // Size when the last block is out.
    qint64 Position() const { return FConsumed; }

    // The next block's rows; false once the file is read.
    bool Next(QList<TListRow>& rows, QList<TCsvProblem>& malformed)
    {
        if (FDone)
            return false;
        qsizetype cut = -1;
        // Reads on until FCarry holds the end of a row. At the end of the file everything left is
        // taken, even without a final line break.
        while (cut < 0) {
            const QByteArray more = FFile.read(BlockBytes);
            // An empty read means either the end or a failure; without this test a read error
            // would pass for the end of the list.
            if (more.isEmpty() && FFile.error() != QFileDevice::NoError)
                throw EFileError(QCoreApplication::translate("UListImport", "Cannot read \"%1\": %2")
                                     .arg(FFile.fileName(), FFile.errorString()));
            FCarry += more;
            if (more.isEmpty() || FFile.atEnd()) {
                FDone = true;
                cut = FCarry.size();
            } else {
                cut = RowCut(FCarry, true);
                // RowCut finds nothing while a quote is open. Once 16 MiB have gathered, any line
                // break will do; if there is none either, cut stays -1 and reading goes on.
                if (cut < 0 && FCarry.size() >= MaxBlockBytes)
                    cut = LastLineBreak(FCarry);
            }
        }
        // A view into FCarry: it has to be used up, by LineBreaks too, before the remove below
        // shifts the bytes. The cut follows a line break or the end of the file, so it splits no
        // UTF-8 character between two blocks.
        const QByteArrayView part = QByteArrayView(FCarry).first(cut);
        const QString text = DecodeBlock(part, FEncoding);
        TCsvTable table = ParseCsv(text, SeparatorOf(FFormat), FLine);
        // Problems pile up over the blocks, while rows holds the current block alone.
        malformed += table.Malformed;
        rows = RowsOfCsv(table);
        FLine += LineBreaks(part);
        FConsumed += cut;
        FCarry.remove(0, cut);
        return true;
    }

private:
    QFile FFile;
    TListFormat FFormat;
    TListEncoding FEncoding;
    // Bytes read but not yet handed out; they begin at the start of a line, and FLine is that
    // line's number.
    QByteArray FCarry;
    qint64 FConsumed = 0;
    int FLine = 1;
    bool FDone = false;
};

// The position among a directory's file fields (see TDDirectory::FileField) that a column fills; 0 for none.
int FieldOf(TColumnMeaning meaning, TScoreTarget scores)
{
    switch (meaning) {
    case TColumnMeaning::Title:
        return TitleField;
    case TColumnMeaning::Address:
        return AddressField;
    case TColumnMeaning::Category:
        return CategoryField;
    case TColumnMeaning::Type:
        return TypeField;
    case TColumnMeaning::PageRank:
        return PageRankField;
    case TColumnMeaning::Alexa:
        return AlexaField;
    case TColumnMeaning::Score:
        // A score has no field of its own: it goes where the settings send it, or nowhere.
        return scores == TScoreTarget::PageRank ? PageRankField
               : scores == TScoreTarget::Alexa  ? AlexaField
                                                : 0;
    case TColumnMeaning::Ignored:
        break;
    }
    return 0;
}

QStringList SixColumns(const TDDirectory& d)
{
    // Must keep the order of DirectoryCsvHeader, because LeftOutRows sets these cells under that
    // header.
    return {d.Title, d.URL, d.Category(), d.Type(), d.PageRank(), d.AlexaRank()};
}

} // namespace

QString ColumnMeaningCaption(TColumnMeaning meaning)
{
    // Indexed by the value of the enum, so the captions must follow the order of TColumnMeaning,
    // and a new meaning needs an entry here.
    static const char* const captions[] = {
        QT_TRANSLATE_NOOP("UListImport", "(ignored)"), QT_TRANSLATE_NOOP("UListImport", "Title"),
        QT_TRANSLATE_NOOP("UListImport", "Address"),   QT_TRANSLATE_NOOP("UListImport", "Category"),
        QT_TRANSLATE_NOOP("UListImport", "Type"),      QT_TRANSLATE_NOOP("UListImport", "PR"),
        QT_TRANSLATE_NOOP("UListImport", "Alexa"),     QT_TRANSLATE_NOOP("UListImport", "Score (DA, DR)"),
    };
    return QCoreApplication::translate("UListImport", captions[int(meaning)]);
}

TListEncoding GuessListEncoding(QByteArrayView head)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        return TListEncoding::Utf8;
    // A head cut in the middle of a character is not wrong UTF-8: only whole lines are looked at.
    const qsizetype cut = LastLineBreak(head);
    if (cut > 0)
        head = head.first(cut);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so it has to stand before hasError is
    // asked.
    const QString decoded = utf8.decode(head);
    // One invalid sequence is enough to choose Windows-1252; plain ASCII passes as UTF-8.
    return utf8.hasError() ? TListEncoding::Windows1252 : TListEncoding::Utf8;
}

// Tries the file name, then Markdown, then HTML, and at last counts separators. A name that says
// nothing certain, such as "list.csv" or "list.txt", leaves the choice to the content; pasted text
// comes with an empty name.
TListFormat GuessListFormat(const QString& fileName, QStringView head)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("tsv") || suffix == QLatin1String("tab"))
        return TListFormat::Tab;
    if (suffix == QLatin1String("md") || suffix == QLatin1String("markdown"))
        return TListFormat::Markdown;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return TListFormat::Html;
    const QStringList lines = head.left(64 * 1024).toString().split(QLatin1Char('\n'));
    bool previousWasRow = false;
    for (const QString& line : lines) {
        // The dashes count only directly below a line with pipes, so a rule between paragraphs
        // does not make a file Markdown.
        if (previousWasRow && IsMarkdownSeparatorRow(line))
            return TListFormat::Markdown;
        previousWasRow = line.trimmed().startsWith(QLatin1Char('|')) || line.count(QLatin1Char('|')) >= 2;
    }
    if (head.left(64 * 1024).contains(QLatin1String("<table"), Qt::CaseInsensitive))
        return TListFormat::Html;
    QString first;
    for (const QString& line : lines)
        if (!IsBlankLine(line)) {
            first = line;
            break;
        }
    // Separators outside quotes in the first line.
    int tabs = 0, commas = 0, semicolons = 0;
    // Separators inside quotes are part of a value. Tabs win a tie with commas, semicolons need
    // more than the commas: "a;b;c,d" has 2 against 1 and is read with semicolons. A line with no
    // separator at all counts as comma.
    bool quoted = false;
    for (const QChar c : std::as_const(first)) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('\t'))
            ++tabs;
        else if (!quoted && c == QLatin1Char(','))
            ++commas;
        else if (!quoted && c == QLatin1Char(';'))
            ++semicolons;
    }
    if (tabs > 0 && tabs >= commas)
        return TListFormat::Tab;
    if (semicolons > commas)
        return TListFormat::Semicolon;
    return TListFormat::Comma;
}

// Takes the surest sign first: a row marked as a header, then a cell with a known header name, and
// at last an address in the second row where the first has none. The last sign needs two rows.
bool GuessHeaderRow(const QList<TListRow>& rows)
{
    if (rows.isEmpty())
        return false;
    if (rows.first().Header)
        return true;
    const QStringList& first = rows.first().Cells;
    if (std::any_of(first.cbegin(), first.cend(),
                    [](const QString& cell) { return MeaningOfHeader(cell) != TColumnMeaning::Ignored; }))
        return true;
    if (rows.size() < 2)
        return false;
    const auto hasAddress = [](const QStringList& cells) {
        return std::any_of(cells.cbegin(), cells.cend(),
                           [](const QString& cell) { return LooksLikeAddress(TrimControl(cell)); });
    };
    return !hasAddress(first) && hasAddress(rows[1].Cells);
}

// Header names are tried first, then the values fill in an address, type or title column still
// missing. The order matters: the title is chosen from columns that the other two steps have left.
QList<TColumnMeaning> GuessColumnMeanings(const QList<TListRow>& rows, bool header)
{
    qsizetype columns = 0;
    for (const TListRow& row : rows)
        columns = std::max(columns, row.Cells.size());
    columns = std::min<qsizetype>(columns, MaxListColumns);
    QList<TColumnMeaning> meanings(columns, TColumnMeaning::Ignored);
    const auto used = [&meanings](TColumnMeaning meaning) { return meanings.contains(meaning); };
    if (header && !rows.isEmpty())
        for (qsizetype c = 0; c < rows.first().Cells.size() && c < columns; ++c) {
            const TColumnMeaning meaning = MeaningOfHeader(rows.first().Cells[c]);
            // The first column with a meaning keeps it; a second "URL" column stays ignored.
            if (!used(meaning))
                meanings[c] = meaning;
        }

    // What the values say: a column of addresses, of "Free" and "Paid", of numbers, of names.
    struct TValueShape
    {
        int Values = 0, Addresses = 0, Types = 0, Numbers = 0, Links = 0;
    };
    QList<TValueShape> shapes(columns);
    // Header cells say nothing about the values, so the first row is skipped when it is a header,
    // as are the marked headers of further tables.
    for (qsizetype r = header ? 1 : 0; r < rows.size(); ++r) {
        const TListRow& row = rows[r];
        if (row.Header)
            continue;
        for (qsizetype c = 0; c < row.Cells.size() && c < columns; ++c) {
            const QString value = TrimControl(row.Cells[c]);
            // Counted before the test for empty text, as a cell may hold a link without words.
            if (!row.Links.value(c).isEmpty())
                ++shapes[c].Links;
            if (value.isEmpty())
                continue;
            ++shapes[c].Values;
            shapes[c].Addresses += LooksLikeAddress(value);
            shapes[c].Types += LooksLikeType(value);
            shapes[c].Numbers += LooksLikeNumber(value);
        }
    }
    // At least 60 percent: 6 of 10 passes with 60 against 60, 5 of 9 fails with 50 against 54. A
    // column without values never passes.
    const auto mostly = [](int part, int whole) { return whole > 0 && part * 10 >= whole * 6; };
    if (!used(TColumnMeaning::Address))
        for (qsizetype c = 0; c < columns; ++c)
            if (mostly(shapes[c].Addresses, shapes[c].Values) &&
                (meanings[c] == TColumnMeaning::Ignored || meanings[c] == TColumnMeaning::Title)) {
                // A title column may be taken over: "Website" as a header reads as a title, but
                // when its cells are addresses the column is the address, and the title is looked
                // for again below.
                meanings[c] = TColumnMeaning::Address;
                break;
            }
    if (!used(TColumnMeaning::Type))
        for (qsizetype c = 0; c < columns; ++c)
            if (meanings[c] == TColumnMeaning::Ignored && mostly(shapes[c].Types, shapes[c].Values)) {
                meanings[c] = TColumnMeaning::Type;
                break;
            }
    if (!used(TColumnMeaning::Title)) {
        // A column of links names its sites best; else the first column of words.
        for (qsizetype c = 0; c < columns && !used(TColumnMeaning::Title); ++c)
            if (meanings[c] == TColumnMeaning::Ignored && mostly(shapes[c].Links, shapes[c].Values))
                meanings[c] = TColumnMeaning::Title;
        for (qsizetype c = 0; c < columns && !used(TColumnMeaning::Title); ++c)
            if (meanings[c] == TColumnMeaning::Ignored && shapes[c].Values > 0 &&
                !mostly(shapes[c].Numbers + shapes[c].Addresses + shapes[c].Types, shapes[c].Values))
                meanings[c] = TColumnMeaning::Title;
    }
    return meanings;
}

// Goes line by line and needs three things in a row for a table: a line with pipes, a separator
// row, then further lines with pipes. The first other line ends the table.
QList<TListRow> ParseMarkdownTables(QStringView text, int firstLine)
{
    static const QRegularExpression headingLine(QStringLiteral("^\\s{0,3}#{1,6}\\s+(.*?)\\s*#*\\s*$"));
    QList<TListRow> rows;
    QStringList headings; // of each row: the heading above its table
    // A line with pipes outside a table is prose until a "---" row follows it and makes it a header.
    std::optional<TListRow> candidate;
    bool inTable = false;
    QString heading;
    qsizetype begin = 0;
    for (int line = firstLine; begin < text.size(); ++line) {
        qsizetype end = begin;
        while (end < text.size() && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        const QStringView current = text.sliced(begin, end - begin);
        const bool separator = IsMarkdownSeparatorRow(current);
        // The line kept as candidate turns out to be the header. A separator row without a
        // candidate matches no branch and is skipped, inside a table as well.
        if (separator && candidate) {
            candidate->Header = true;
            rows.append(std::move(*candidate));
            headings.append(heading);
            candidate.reset();
            inTable = true;
        } else if (!separator && IsMarkdownTableRow(current)) {
            TListRow row;
            row.Line = line;
            for (const QString& cell : MarkdownCells(current)) {
                QString link;
                row.Cells.append(MarkdownCellText(cell, link));
                if (!link.isEmpty()) {
                    // Fills the gap before a linked cell, so that Links and Cells share their
                    // index.
                    while (row.Links.size() < row.Cells.size() - 1)
                        row.Links.append(QString());
                    row.Links.append(link);
                }
            }
            if (inTable) {
                rows.append(std::move(row));
                headings.append(heading);
            } else {
                candidate = std::move(row);
            }
        } else if (!separator) {
            inTable = false;
            // The header must stand directly above its separator row, so any other line between
            // them discards the candidate.
            candidate.reset();
            if (const auto match = headingLine.match(current); match.hasMatch()) {
                QString link;
                heading = MarkdownCellText(match.captured(1), link);
            }
        }
        // CR LF is one break, which keeps the line number in step with the file.
        if (end + 1 < text.size() && text[end] == QLatin1Char('\r') && text[end + 1] == QLatin1Char('\n'))
            ++end;
        begin = end + 1;
    }
    // A README groups its tables under headings: where the first table has one above it, every row gets the
    // heading above its table as a last column, "Section", after as many cells as its table's header has.
    if (rows.isEmpty() || headings.first().isEmpty())
        return rows;
    // Follows the header of the table at hand. With a header of 3 cells, a row of 2 gets an empty
    // third cell and its heading at index 3; a row of 5 gets it at index 3 too, before its surplus
    // cells. "Section" is a category in HeaderTable, so the headings can become the categories.
    qsizetype width = rows.first().Cells.size();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        TListRow& row = rows[r];
        if (row.Header)
            width = row.Cells.size();
        while (row.Cells.size() < width)
            row.Cells.append(QString());
        row.Cells.insert(std::min(width, qsizetype(MaxListColumns - 1)),
                         row.Header ? QStringLiteral("Section") : headings[r]);
    }
    return rows;
}

QList<TListRow> ParseHtmlTables(QStringView html, int maxRows)
{
    // A new reader for each text, since Read starts from the state the object is in.
    return THtmlTableReader(maxRows).Read(html);
}

TListSample ReadListSample(const TListSource& source, const TListImportSettings& settings, int maxRows)
{
    TListSample sample;
    QString text;
    if (source.IsFile()) {
        bool whole = false;
        // A README's table may come after pages of prose.
        const QByteArray head =
            ReadHead(source.Path, IsTableFormat(settings.Format) ? 8 * SampleBytes : SampleBytes, whole);
        // Unless the whole file was read, the half line at the end is dropped. A head without any
        // line break leaves an empty sample.
        const qsizetype cut = whole ? head.size() : LastLineBreak(head);
        text = DecodeBlock(QByteArrayView(head).first(std::max<qsizetype>(0, cut)), settings.Encoding);
    } else {
        text = source.Text;
    }
    sample.Rows = ParseListText(text, settings.Format, 1, &sample.Malformed, maxRows);
    // The Markdown and delimited parsers return all rows of the text, so the limit is applied
    // here.
    if (sample.Rows.size() > maxRows)
        sample.Rows.resize(maxRows);
    return sample;
}

// Each guess rests on the one before it: the encoding is needed to decode the head, the format to
// parse the sample, and the header to tell names from values in the columns.
TListImportSettings GuessListSettings(const TListSource& source)
{
    TListImportSettings settings;
    if (source.IsFile()) {
        bool whole = false;
        const QByteArray head = ReadHead(source.Path, SampleBytes, whole);
        settings.Encoding = GuessListEncoding(head);
        settings.Format = GuessListFormat(source.Path, DecodeBlock(head, settings.Encoding));
    } else if (source.TextIsHtml && source.Text.contains(QLatin1String("<table"), Qt::CaseInsensitive)) {
        settings.Format = TListFormat::Html;
    } else {
        settings.Format = GuessListFormat({}, source.Text);
        // Pasted text that is not marked as HTML may still contain "<table"; it is read as
        // delimited text then, with tabs.
        if (settings.Format == TListFormat::Html)
            settings.Format = TListFormat::Tab;
    }
    const TListSample sample = ReadListSample(source, settings);
    settings.Header = GuessHeaderRow(sample.Rows);
    settings.Columns = GuessColumnMeanings(sample.Rows, settings.Header);
    return settings;
}

QString SiteAddressKey(QStringView address)
{
    address = address.trimmed();
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (StartsWithCI(address, QLatin1StringView("http://")))
        address = address.sliced(7);
    else if (StartsWithCI(address, QLatin1StringView("https://")))
        address = address.sliced(8);
    else if (address.startsWith(QLatin1String("//")))
        address = address.sliced(2);
    else if (const auto match = scheme.match(address); match.hasMatch())
        address = address.sliced(match.capturedLength());
    // Cut before the host is looked for, since a "#" may follow it directly, with no slash
    // between.
    if (const qsizetype hash = address.indexOf(QLatin1Char('#')); hash >= 0)
        address = address.first(hash);
    qsizetype hostEnd = 0;
    while (hostEnd < address.size() && address[hostEnd] != QLatin1Char('/') &&
           address[hostEnd] != QLatin1Char('?'))
        ++hostEnd;
    QStringView host = address.first(hostEnd);
    if (const qsizetype at = host.lastIndexOf(QLatin1Char('@')); at >= 0)
        host = host.sliced(at + 1);
    // Both default ports are dropped whatever the scheme was, because the scheme is no longer
    // known here. ":8080" stays. The port goes before the final dot is looked for, as in
    // "a.example.:80".
    if (host.endsWith(QLatin1String(":80")))
        host.chop(3);
    else if (host.endsWith(QLatin1String(":443")))
        host.chop(4);
    if (host.endsWith(QLatin1Char(':')))
        host.chop(1);
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (StartsWithCI(host, QLatin1StringView("www.")))
        host = host.sliced(4);
    QStringView rest = address.sliced(hostEnd);
    const qsizetype query = rest.indexOf(QLatin1Char('?'));
    QStringView path = query < 0 ? rest : rest.first(query);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // The host is lowered, the path and query are not: their letter case can lead to different
    // pages.
    QString key = host.toString().toLower();
    key += path;
    if (query >= 0 && query + 1 < rest.size())
        key += rest.sliced(query);
    return key;
}

QString TitleRepeatKey(QStringView title)
{
    title = title.trimmed();
    // Room for the whole title without filling it first; out writes each place as the loop goes,
    // so key is complete when the loop ends.
    QString key(title.size(), Qt::Uninitialized);
    QChar* out = key.data();
    for (qsizetype i = 0; i < title.size(); ++i) {
        const char16_t c = title[i].unicode();
        if (c < 0x80) {
            *out++ = QChar(c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c);
            continue;
        }
        // Past ASCII, the whole title is folded by code point.
        key.truncate(out - key.data());
        // The part before i is lowered already, so folding begins at the first character past
        // ASCII. Code points are used because a surrogate pair has to be folded as one character.
        for (const char32_t u : title.sliced(i).toUcs4())
            key += QChar::fromUcs4(QChar::toCaseFolded(u));
        return key;
    }
    return key;
}

QString ListedDirectory(const TListRow& row, const TListImportSettings& settings, int headerColumns,
                        TListedValues& values)
{
    // TitleField is the first position, so the title is values[0] and the other fields follow in
    // file order.
    const auto at = [&values](int field) -> QString& { return values[size_t(field - TitleField)]; };
    QString& title = at(TitleField);
    QString& url = at(AddressField);
    bool addressColumn = false;
    QString titleLink;
    for (qsizetype c = 0; c < row.Cells.size() && c < settings.Columns.size(); ++c) {
        const TColumnMeaning meaning = settings.Columns[c];
        addressColumn = addressColumn || meaning == TColumnMeaning::Address;
        const int field = FieldOf(meaning, settings.Scores);
        // Several columns may fill one field, such as two scores sent to PR; the first with a
        // value wins and the later ones are passed over.
        if (field == 0 || !at(field).isEmpty())
            continue;
        QString value = TrimControl(ValueFromSpreadsheetCell(row.Cells[c]));
        const QString link = row.Links.value(c);
        if (meaning == TColumnMeaning::Address)
            value = AddressInCell(value, link);
        if (meaning == TColumnMeaning::Title)
            titleLink = link;
        at(field) = std::move(value);
    }
    // The loop ends with the row's last cell, so for a short row the settings are asked whether an
    // address column exists at all. If so, the title's link must not stand in for the missing
    // address.
    addressColumn = addressColumn || settings.Columns.contains(TColumnMeaning::Address);
    // A list without an address column may give each title its link (a Markdown or web page table).
    if (!addressColumn && url.isEmpty()) {
        url = titleLink;
        for (qsizetype c = 0; c < row.Links.size() && url.isEmpty(); ++c)
            url = row.Links[c];
    }
    // Checked after the values are filled, so the report can show them, and before the other
    // tests, since a stray separator shifts the cells and would cause misleading reasons. Blank
    // surplus cells are accepted; 0 means there is no header to compare with.
    if (headerColumns > 0 && !BlankFrom(row.Cells, headerColumns))
        return TListImport::tr(
            "It has more values than the header has columns (a separator outside quotes?).");
    if (title.isEmpty())
        return TListImport::tr("It has no title.");
    if (url.isEmpty())
        return TListImport::tr("It has no address.");
    if (SpansLines(title))
        return TListImport::tr("Its title spans more than one line.");
    // A line break in the address gives an empty result and so the same refusal as a wrong scheme.
    // The title and the address may not span lines; other fields may, and are escaped below.
    const QString address = SpansLines(url) ? QString() : ListAddress(url);
    if (address.isEmpty() || !HasSiteHost(address))
        return TListImport::tr("\"%1\" is not a web address (http or https).").arg(url);
    // Replaced after the refusal above, which quotes the text as the list has it.
    url = address;
    // Done last, so the checks see the real line breaks. The records then hold the text a saved
    // and reloaded file would give.
    for (QString& value : values)
        if (NeedsLineEscape(value))
            value = FieldForLine(value);
    return {};
}

// TListImport ------------------------------------------------------------------------------------------

struct TListImport::TKeys
{
    // Index i in both lists is record i of the existing store; FindRepeats counts on that.
    QStringList Titles;
    QStringList Addresses;
};

// Takes the titles and addresses as they are now; FindRepeats does not see later changes of the
// store.
TListImport::TListImport(const TDDirectories& existing) : FExisting(std::make_unique<TKeys>())
{
    FExisting->Titles.reserve(existing.Count());
    FExisting->Addresses.reserve(existing.Count());
    for (int i = 0; i < existing.Count(); ++i) {
        FExisting->Titles.append(existing.Record(i).Title);
        FExisting->Addresses.append(existing.Record(i).URL);
    }
}

// Defined here, where TKeys is complete, because the unique_ptr needs its full type to delete it.
TListImport::~TListImport() = default;

// Returns false only when cancelled, with no records, lines or refusals left; file errors are
// thrown. Progress and total are bytes for a delimited file and characters for tables and pasted
// text.
bool TListImport::Read(const TListSource& source, const TListImportSettings& settings,
                       const std::atomic<bool>& cancel, std::atomic<qint64>& progress,
                       std::atomic<qint64>& total)
{
    FDirectories.clear();
    FLines.clear();
    FRefused.clear();
    FHeader.clear();
    // Without a header it starts out as taken, so the first row is read as data. It lives outside
    // take, because the header comes in the first block alone.
    bool headerTaken = !settings.Header;
    int headerColumns = 0;
    TColumnPools<4> pools;
    TDirectoryAttributesPool shared;
    const auto take = [&](QList<TListRow>& rows) {
        for (TListRow& row : rows) {
            if (!headerTaken) {
                headerTaken = true;
                FHeader = row.Cells;
                headerColumns = int(row.Cells.size());
                continue;
            }
            // Further marked headers come from later tables of the same page. They and blank rows
            // are passed over without being reported.
            if (row.Header || BlankFrom(row.Cells, 0))
                continue;
            TListedValues values;
            const QString refusal = ListedDirectory(row, settings, headerColumns, values);
            if (!refusal.isEmpty()) {
                // The values read so far go with the refusal, in field order, so LeftOutRows can
                // list them beside the reason.
                FRefused.append({row.Line, values[0], refusal, QStringList(values.cbegin(), values.cend())});
                continue;
            }
            auto directory = std::make_unique<TDDirectory>();
            directory->Title = std::move(values[TitleField - 1]);
            directory->URL = std::move(values[AddressField - 1]);
            TDirectoryAttributes attributes;
            attributes.Category = std::move(values[CategoryField - 1]);
            attributes.Type = std::move(values[TypeField - 1]);
            attributes.PageRank = std::move(values[PageRankField - 1]);
            attributes.AlexaRank = std::move(values[AlexaField - 1]);
            // Each column keeps its own pool number, and the single texts are shared before the
            // attributes are shared as one set.
            pools.Share(0, attributes.Category);
            pools.Share(1, attributes.Type);
            pools.Share(2, attributes.PageRank);
            pools.Share(3, attributes.AlexaRank);
            directory->SetAttributes(shared.Share(std::move(attributes)));
            FDirectories.push_back(std::move(directory));
            // Pushed together with the record: FLines[k] is the source line of FDirectories[k],
            // which Repeats relies on.
            FLines.push_back(row.Line);
        }
        rows.clear();
    };
    const auto malformedRows = [this](const QList<TCsvProblem>& problems) {
        for (const TCsvProblem& problem : problems)
            FRefused.append({problem.Line, {}, tr("The row is malformed: %1.").arg(problem.Reason), {}});
    };

    QList<TListRow> rows;
    QList<TCsvProblem> malformed;
    // A table cannot be parsed in blocks, as its rows depend on what stands before them, so this
    // way is for delimited files.
    if (source.IsFile() && !IsTableFormat(settings.Format)) {
        TBlockReader reader(source.Path, settings.Format, settings.Encoding);
        total = reader.Size();
        while (reader.Next(rows, malformed)) {
            // Asked once per block, before its rows are taken. What earlier blocks left is
            // cleared, so no partial import remains.
            if (cancel) {
                FDirectories.clear();
                FLines.clear();
                FRefused.clear();
                return false;
            }
            take(rows);
            progress = reader.Position();
        }
    } else {
        QString text = source.Text;
        if (source.IsFile()) {
            QFile file(source.Path);
            // The size is tested before the file is loaded into memory.
            if (file.exists() && file.size() > MaxWholeFileBytes)
                throw EFileError(tr("\"%1\" is too large for a table (more than %2 MiB).")
                                     .arg(source.Path)
                                     .arg(MaxWholeFileBytes / (1024 * 1024)));
            text = DecodeBlock(ReadFileBytes(source.Path), settings.Encoding);
        }
        total = text.size();
        rows = ParseListText(text, settings.Format, 1, &malformed, 1000000);
        // Nothing has been taken yet, so there is nothing to clear.
        if (cancel)
            return false;
        take(rows);
        progress = text.size();
    }
    // Added after all the rows; the sort below puts them in line order among the other refusals,
    // and being stable it keeps the order of refusals on the same line.
    malformedRows(malformed);
    if (cancel) {
        FDirectories.clear();
        FLines.clear();
        FRefused.clear();
        return false;
    }
    std::stable_sort(FRefused.begin(), FRefused.end(),
                     [](const TListIssue& a, const TListIssue& b) { return a.Line < b.Line; });
    FindRepeats();
    return true;
}

// Finds the rows that repeat a listed record or an earlier row, once by address and once by title.
// Entries hold just a hash and an index; after sorting, equal hashes stand together, and the keys
// are built again for those groups alone, so a long list does not keep all its keys in memory.
void TListImport::FindRepeats()
{
    // Both sources share one index range: with 3 listed records, 0 to 2 are listed and 5 is the
    // row read at index 2.
    const int listed = int(FExisting->Titles.size());
    const int read = int(FDirectories.size());
    FRepeatKinds.assign(size_t(read), TRepeatKind::None);
    FRepeatOf.assign(size_t(read), -1);
    struct TEntry
    {
        size_t Hash;
        int Index; // below listed: a listed record; from listed on: a row read
    };
    std::vector<TEntry> entries;
    for (const bool byAddress : {true, false}) {
        const auto keyOf = [&](int index) {
            const QString& value = index < listed
                                       ? (byAddress ? FExisting->Addresses : FExisting->Titles)[index]
                                       : (byAddress ? FDirectories[size_t(index - listed)]->URL
                                                    : FDirectories[size_t(index - listed)]->Title);
            return byAddress ? SiteAddressKey(value) : TitleRepeatKey(value);
        };
        entries.clear();
        entries.reserve(size_t(listed + read));
        for (int i = 0; i < listed + read; ++i) {
            const QString key = keyOf(i);
            // An empty key says nothing about a site, so such entries repeat nothing.
            if (!key.isEmpty())
                entries.push_back({qHash(key), i});
        }
        // Within a hash the lower index comes first, so listed records stand before rows read and
        // earlier rows before later ones. The first of a key is therefore the one the others
        // repeat.
        std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
            return a.Hash != b.Hash ? a.Hash < b.Hash : a.Index < b.Index;
        });
        for (size_t begin = 0; begin < entries.size();) {
            size_t end = begin + 1;
            while (end < entries.size() && entries[end].Hash == entries[begin].Hash)
                ++end;
            if (end - begin > 1) {
                // The first of each distinct key in the group; the later ones repeat it.
                QList<std::pair<QString, int>> firsts;
                for (size_t e = begin; e < end; ++e) {
                    const int index = entries[e].Index;
                    const QString key = keyOf(index);
                    // Equal hashes do not prove equal keys, so the texts are compared; two
                    // different keys in one group each get their own first entry.
                    const auto first = std::find_if(firsts.cbegin(), firsts.cend(),
                                                    [&key](const auto& f) { return f.first == key; });
                    if (first == firsts.cend()) {
                        firsts.append({key, index});
                        continue;
                    }
                    // Records already listed can be repeated but are not marked as repeats
                    // themselves, even of each other.
                    if (index < listed)
                        continue;
                    const bool ofListed = first->second < listed;
                    const TRepeatKind kind =
                        byAddress ? (ofListed ? TRepeatKind::ListedAddress : TRepeatKind::EarlierAddress)
                                  : (ofListed ? TRepeatKind::ListedTitle : TRepeatKind::EarlierTitle);
                    const size_t row = size_t(index - listed);
                    // A row can be a repeat by address and by title; the kind with the lower enum
                    // value is kept, so the order of TRepeatKind sets the precedence.
                    if (FRepeatKinds[row] == TRepeatKind::None || kind < FRepeatKinds[row]) {
                        FRepeatKinds[row] = kind;
                        // With 3 listed records, a first entry of 1 is stored as listed record 1,
                        // and a first entry of 4 as row 1. The kind tells which of the two is
                        // meant.
                        FRepeatOf[row] = ofListed ? first->second : first->second - listed;
                    }
                }
            }
            begin = end;
        }
    }
    entries = {};
    FRepeatCount = 0;
    FRepeatsByAddress = 0;
    for (const TRepeatKind kind : FRepeatKinds) {
        FRepeatCount += kind != TRepeatKind::None;
        FRepeatsByAddress += kind == TRepeatKind::ListedAddress || kind == TRepeatKind::EarlierAddress;
    }
}

// Builds the reasons from the kinds that FindRepeats left, in the order of the rows. The records
// must still be here: after AddTo the result is empty.
QList<TListIssue> TListImport::Repeats() const
{
    QList<TListIssue> repeats;
    repeats.reserve(FRepeatCount);
    for (size_t row = 0; row < FDirectories.size(); ++row) {
        const TRepeatKind kind = FRepeatKinds[row];
        if (kind == TRepeatKind::None)
            continue;
        // An index into FExisting for the listed kinds, into FLines for the earlier ones.
        const int of = FRepeatOf[row];
        QString reason;
        switch (kind) {
        case TRepeatKind::ListedAddress:
            reason = tr("The list has this site already, as \"%1\".").arg(FExisting->Titles.value(of));
            break;
        case TRepeatKind::ListedTitle:
            reason = tr("The list has this title already.");
            break;
        case TRepeatKind::EarlierAddress:
            reason = tr("The site repeats line %1.").arg(FLines[size_t(of)]);
            break;
        case TRepeatKind::EarlierTitle:
            reason = tr("The title repeats line %1.").arg(FLines[size_t(of)]);
            break;
        case TRepeatKind::None:
            break;
        }
        repeats.append({FLines[row], FDirectories[row]->Title, reason, SixColumns(*FDirectories[row])});
    }
    return repeats;
}

int TListImport::AddTo(TDDirectories& list, bool addRepeats)
{
    // Counted first, as the containers behind the count are cleared below.
    const int adding = addRepeats ? RowCount() : NewCount();
    list.Reserve(list.Count() + adding);
    for (size_t row = 0; row < FDirectories.size(); ++row)
        if (addRepeats || FRepeatKinds[row] == TRepeatKind::None)
            list.Add(std::move(FDirectories[row]));
    // Repeats that were not added are destroyed here. FRefused is kept, so the refused rows can
    // still be reported afterwards.
    FDirectories.clear();
    FLines.clear();
    FRepeatKinds.clear();
    FRepeatOf.clear();
    FRepeatCount = FRepeatsByAddress = 0;
    return adding;
}

QList<QStringList> TListImport::LeftOutRows(bool repeatsSkipped) const
{
    QList<TListIssue> issues = FRefused;
    if (repeatsSkipped)
        issues += Repeats();
    // The sort is stable and the refusals were put in first, so on the same line they stand before
    // repeats.
    std::stable_sort(issues.begin(), issues.end(),
                     [](const TListIssue& a, const TListIssue& b) { return a.Line < b.Line; });
    QList<QStringList> rows{QStringList{QStringLiteral("Line"), QStringLiteral("Reason")} +
                            DirectoryCsvHeader()};
    rows.reserve(issues.size() + 1);
    for (const TListIssue& issue : std::as_const(issues)) {
        QStringList row{QString::number(issue.Line), issue.Reason};
        // Cells come from the list and may hold anything, so they pass through SpreadsheetCell as
        // in the export. A malformed row has no cells and ends after its reason.
        for (const QString& cell : issue.Cells)
            row.append(SpreadsheetCell(cell));
        rows.append(row);
    }
    return rows;
}
