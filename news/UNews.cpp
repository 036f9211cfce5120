/*
 * Builds the multipart requests of the news service, interprets its byte replies and keeps the
 * last news id in an encrypted settings file. A caller picks a tier with ActiveNewsTier, sends
 * through PostNewsRequest, and after Finished passes NewsReplyBytes to the Read function matching
 * the request kind. Each of those trims the reply first, since both the success test and the error
 * table work on trimmed bytes. The stored id takes a separate path: the file is decrypted, one
 * element in its lines is read or replaced, and on a write the whole text is encrypted again.
 */
#include "news/UNews.h"

#include "base/UDataDir.h"
#include "base/UErrors.h"
#include "base/UFiles.h"
#include "base/UText.h"
#include "brand/UBrandReader.h"
#include "store/UDataFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <limits>

namespace {

const QByteArray SuccessMarker = QByteArrayLiteral("OK");
// Built from SuccessMarker during start-up, so it must stay below it: globals of one source file
// are initialised in the order they are defined.
const QByteArray SeparatorAndMarker = QByteArray(1, NewsSeparator) + SuccessMarker;

// What a failed reply shows (translated), by request kind. The whole trimmed reply is compared exactly; a
// reply that matches no row shows nothing. The last-news request is quiet and never looks here.
struct TNewsErrorRow
{
    const char* Reply;
    // Null when this kind of request shows nothing for the reply; NewsErrorMessage turns that into
    // an empty string.
    const char* ListMessage;
    const char* DetailsMessage;
};

// The texts are only marked for translation here and looked up when shown, so the context "UNews"
// must match the one NewsErrorMessage passes to translate. The row with the empty reply also
// serves every transport failure, because NewsReplyBytes reports those as empty.
constexpr TNewsErrorRow NewsErrors[] = {
    {"", QT_TRANSLATE_NOOP("UNews", "There is a trouble accessing the news site. Contact your provider."),
     QT_TRANSLATE_NOOP("UNews", "There is a trouble accessing the news site. Contact your provider.")},
    {"CONNECTIONFAIL",
     QT_TRANSLATE_NOOP("UNews", "There is a trouble in the settings file on the news site."),
     QT_TRANSLATE_NOOP("UNews", "There is a trouble in the settings file on the news site.")},
    {"INVALIDUSER",
     QT_TRANSLATE_NOOP("UNews", "There is a trouble with the Publisher Id. Contact your provider."),
     QT_TRANSLATE_NOOP("UNews", "There is a trouble with the Publisher Id. Contact your provider.")},
    {"INVALIDPRODUCT",
     QT_TRANSLATE_NOOP("UNews", "There is a trouble with the product validation. Contact your provider."),
     QT_TRANSLATE_NOOP("UNews", "There is a trouble with the product validation. Contact your provider.")},
    {"INVALIDNEWS", nullptr,
     QT_TRANSLATE_NOOP("UNews", "There is a trouble with this news. Contact your provider.")},
};

// Cuts bytes the way SplitByChar cuts text: every separator ends a piece, a trailing piece only when
// it is not empty.
QList<QByteArray> SplitBytesByChar(char separator, const QByteArray& bytes)
{
    QList<QByteArray> pieces;
    QByteArray piece;
    for (const char b : bytes) {
        if (b == separator) {
            pieces.append(piece);
            piece.clear();
        } else {
            piece.append(b);
        }
    }
    // With ";" as separator, "a;;b" gives "a", "" and "b", while "a;" gives just "a".
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces;
}

QByteArray WithoutSeparatorAndMarker(const QByteArray& reply)
{
    QByteArray rest = reply;
    // Removes every occurrence of the pair, not just the one at the end.
    rest.replace(SeparatorAndMarker, QByteArray());
    return rest;
}

// The service reads and writes Windows-1252; a character it cannot hold goes out as "?".
THttpField Field(const char* name, const QString& value)
{
    return {QByteArray(name), EncodeWindows1252(value)};
}

} // namespace

std::optional<TNewsTier> ActiveNewsTier(const TBrandSettings& brand)
{
    for (const TNewsTierRow& row : NewsTiers) {
        if (brand.BranderType != QLatin1String(row.BranderType))
            continue;
        const QString& publId = brand.*row.PublId;
        // The first row with a matching type decides: without a publisher id there is no tier at
        // all, and no other row is tried.
        if (publId.isEmpty())
            return std::nullopt;
        return TNewsTier{publId, QString::fromLatin1(row.TierCode)};
    }
    return std::nullopt;
}

QString NewsBaseUrlOfTier(const TBrandSettings& brand, const QString& tierCode)
{
    for (const TNewsTierRow& row : NewsTiers)
        if (tierCode == QLatin1String(row.TierCode))
            return brand.*row.NewsBaseURL;
    return {};
}

QString JoinNewsUrl(const QString& baseUrl, const QString& script)
{
    if (baseUrl.endsWith(QLatin1Char('/')))
        return baseUrl + script;
    return baseUrl + QLatin1Char('/') + script;
}

QString NewsScript(TNewsRequestKind kind)
{
    // List and LastNews share one script; the conttype field set in NewsRequestFields tells them
    // apart.
    return kind == TNewsRequestKind::Details ? QStringLiteral("getnewsdetails.php")
                                             : QStringLiteral("getlastnews.php");
}

QList<THttpField> NewsRequestFields(TNewsRequestKind kind, const TNewsQuery& query, const QString& newsId)
{
    // Only the fourth field depends on the kind, and newsId is used for Details alone.
    THttpField fourth;
    switch (kind) {
    case TNewsRequestKind::List:
        fourth = Field("conttype", QStringLiteral("all"));
        break;
    case TNewsRequestKind::LastNews:
        fourth = Field("conttype", QStringLiteral("lastcode"));
        break;
    case TNewsRequestKind::Details:
        fourth = Field("newsid", newsId);
        break;
    }
    return {
        Field("memusername", query.PublId),    Field("prodcode", query.BranderCode),
        Field("prodtype", query.TierCode),     fourth,
        Field("newstarget", query.NewsTarget), Field("something", QString()),
    };
}

QByteArray TrimNewsReply(const QByteArray& reply)
{
    qsizetype begin = 0;
    qsizetype end = reply.size();
    // The cast matters where char is signed: the separator byte 0xAF would then be -81, count as
    // below 32 and be stripped from the ends. As unsigned it is 175 and stays.
    while (begin < end && static_cast<unsigned char>(reply.at(begin)) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(reply.at(end - 1)) <= 32)
        --end;
    return reply.mid(begin, end - begin);
}

bool IsNewsSuccess(const QByteArray& trimmedReply)
{
    return trimmedReply.contains(SuccessMarker);
}

QString NewsErrorMessage(TNewsRequestKind kind, const QByteArray& trimmedReply)
{
    // Success is tested before the table, so a reply containing the marker never yields a message.
    if (kind == TNewsRequestKind::LastNews || IsNewsSuccess(trimmedReply))
        return {};
    for (const TNewsErrorRow& row : NewsErrors) {
        if (trimmedReply != QByteArray(row.Reply))
            continue;
        const char* message = kind == TNewsRequestKind::List ? row.ListMessage : row.DetailsMessage;
        return message ? QCoreApplication::translate("UNews", message) : QString();
    }
    return {};
}

TNewsListResult ReadNewsListReply(const QByteArray& reply)
{
    TNewsListResult result;
    const QByteArray trimmed = TrimNewsReply(reply);
    result.Ok = IsNewsSuccess(trimmed);
    if (!result.Ok) {
        result.Message = NewsErrorMessage(TNewsRequestKind::List, trimmed);
        return result;
    }
    // Cutting happens on the raw bytes, before decoding, because the separator is defined as a
    // byte. A reply of "a", 0xAF, "b", 0xAF, "OK" gives the records "a" and "b"; empty pieces and
    // pieces equal to the marker are dropped.
    for (const QByteArray& piece : SplitBytesByChar(NewsSeparator, trimmed))
        if (!piece.isEmpty() && piece != SuccessMarker)
            result.Records.append(DecodeWindows1252(piece));
    return result;
}

TLastNewsResult ReadLastNewsReply(const QByteArray& reply)
{
    TLastNewsResult result;
    const QByteArray trimmed = TrimNewsReply(reply);
    result.Ok = IsNewsSuccess(trimmed);
    if (!result.Ok)
        return result;
    const QByteArray rest = WithoutSeparatorAndMarker(trimmed);
    // A bare "OK" has no separator before it, so the marker is still there: the request succeeded,
    // but there is no news and the id stays empty.
    if (rest == SuccessMarker)
        return result;
    QStringList pieces;
    SplitByChar(QLatin1Char('^'), DecodeWindows1252(rest), pieces);
    // "57^Sale" gives the id "57" and the title "Sale". value() returns an empty string for a
    // missing piece, so a reply without "^" leaves the title empty.
    result.NewsId = pieces.value(0);
    result.Title = pieces.value(1);
    return result;
}

TNewsDetailsResult ReadNewsDetailsReply(const QByteArray& reply)
{
    TNewsDetailsResult result;
    const QByteArray trimmed = TrimNewsReply(reply);
    result.Ok = IsNewsSuccess(trimmed);
    if (!result.Ok) {
        result.Message = NewsErrorMessage(TNewsRequestKind::Details, trimmed);
        return result;
    }
    // The order counts: the marker goes first, so an equal byte sequence produced by unescaping
    // stays in the body, and escapes are resolved to bytes before those are read as Windows-1252.
    result.Body = DecodeWindows1252(DecodeHexEscapes(WithoutSeparatorAndMarker(trimmed)));
    return result;
}

THttpReply* PostNewsRequest(THttpClient& http, const TBrandSettings& brand, TNewsRequestKind kind,
                            const TNewsQuery& query, const QString& newsId)
{
    // The query's tier code chooses the base URL here and is also sent as prodtype, so both always
    // name the same tier.
    const QString url = JoinNewsUrl(NewsBaseUrlOfTier(brand, query.TierCode), NewsScript(kind));
    return http.PostMultipart(url, NewsRequestFields(kind, query, newsId));
}

QByteArray NewsReplyBytes(const THttpReply& reply)
{
    // Every transport failure, an HTTP error status included, reads as an empty reply.
    return reply.Ok() ? reply.Body() : QByteArray();
}

qint32 NewsIdNumber(const QString& newsId)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < newsId.size() && (newsId.at(i) == QLatin1Char('+') || newsId.at(i) == QLatin1Char('-'))) {
        negative = newsId.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == newsId.size())
        return 0;
    qint64 value = 0;
    for (; i < newsId.size(); ++i) {
        const QChar c = newsId.at(i);
        // Compares with the ASCII digits only; QChar::isDigit would also accept digits of other
        // scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        value = value * 10 + (c.unicode() - '0');
        // Checked after each digit, so value stays far from overflowing 64 bits however long the
        // id is. The limit is one above the largest qint32 because the sign is applied later:
        // "-2147483648" must pass, while "2147483648" is turned down by the range check below.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            return 0;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return 0;
    return qint32(value);
}

QString LastNewsIdOfText(const QString& text)
{
    // The extraction works on a copy, so the caller's text stays as it is.
    QString working = text;
    return ExtractTagValue(QLatin1String(LastNewsIdStartTag), QLatin1String(LastNewsIdEndTag), working);
}

void SetLastNewsIdLine(QStringList& lines, const QString& newsId)
{
    const QString startTag = QLatin1String(LastNewsIdStartTag);
    const QString endTag = QLatin1String(LastNewsIdEndTag);
    const QString element = startTag + newsId + endTag;
    // The tags are found without regard to case, as the reading (ExtractTagValue) finds them.
    for (QString& line : lines) {
        const qsizetype start = IndexOfAsciiCI(line, startTag);
        if (start < 0)
            continue;
        // The search starts behind the start tag, so an end tag standing earlier on the line is
        // not taken for its partner. Without an end tag the rest of the line is replaced;
        // otherwise text before and after the element is kept.
        const qsizetype end = IndexOfAsciiCI(line, endTag, start + startTag.size());
        const qsizetype stop = end < 0 ? line.size() : end + endTag.size();
        line.replace(start, stop - start, element);
        return;
    }
    lines.append(element);
}

bool IsStorableNewsId(const QString& newsId)
{
    // Control characters include CR and LF, which would split the line. An empty id passes and is
    // stored as an empty element.
    for (const QChar c : newsId)
        if (c.unicode() < 32 || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return false;
    return true;
}

namespace {

// The brand's dbsettings.dat of a portable copy, or the user's own LastNewsId.dat, which is read and written
// without following links.
enum class TNewsIdFile
{
    Brand,
    User
};

bool Exists(const QString& datPath, TNewsIdFile kind)
{
    return kind == TNewsIdFile::User ? UserFileExists(datPath) : QFile::exists(datPath);
}

TDecryptStatus Read(const QString& datPath, QByteArray& plain, TNewsIdFile kind)
{
    return kind == TNewsIdFile::User ? ReadUserDataFile(datPath, plain) : ReadDataFile(datPath, plain);
}

void Write(const QString& datPath, QByteArray plain, TNewsIdFile kind)
{
    if (kind == TNewsIdFile::User)
        WriteUserDataFile(datPath, std::move(plain));
    else
        WriteDataFile(datPath, std::move(plain));
}

QString ReadLastNewsIdWith(const QString& datPath, TNewsIdFile kind)
{
    if (!Exists(datPath, kind))
        return {};
    QByteArray plain;
    if (Read(datPath, plain, kind) != TDecryptStatus::Ok)
        return {};
    // Rejoining the split lines gives the text uniform CRLF line ends before the tags are
    // searched.
    return LastNewsIdOfText(SplitLines(DecodeText(plain)).join(QLatin1String("\r\n")));
}

bool WriteLastNewsIdWith(const QString& datPath, const QString& newsId, TNewsIdFile kind)
{
    // Never creates a file: a missing one returns false, which is why StoreLastNewsId makes the
    // user's file beforehand.
    if (!Exists(datPath, kind) || !IsStorableNewsId(newsId))
        return false;
    QByteArray plain;
    // A file that does not decrypt is the reseller's and stays as it is.
    if (Read(datPath, plain, kind) != TDecryptStatus::Ok)
        return false;
    QStringList lines = SplitLines(DecodeText(plain));
    SetLastNewsIdLine(lines, newsId);
    Write(datPath, EncodeTextLines(lines), kind);
    return true;
}

} // namespace

QString ReadLastNewsId(const QString& datPath)
{
    return ReadLastNewsIdWith(datPath, TNewsIdFile::Brand);
}

bool WriteLastNewsId(const QString& datPath, const QString& newsId)
{
    return WriteLastNewsIdWith(datPath, newsId, TNewsIdFile::Brand);
}

namespace {

QString UserLastNewsIdPath()
{
    return DataDir() + QLatin1String(LastNewsIdFileName);
}

} // namespace

QString LoadStoredLastNewsId()
{
    // Once the user's file exists it alone counts, even when it yields no id; the brand settings
    // are not consulted again.
    if (!IsPortableCopy() && UserFileExists(UserLastNewsIdPath()))
        return ReadLastNewsIdWith(UserLastNewsIdPath(), TNewsIdFile::User);
    return ReadLastNewsId(BrandSettingsPath());
}

void StoreLastNewsId(const QString& newsId)
{
    if (IsPortableCopy()) {
        WriteLastNewsId(BrandSettingsPath(), newsId);
        return;
    }
    // Tested before the file is made: otherwise a refused id would leave an empty file behind, and
    // LoadStoredLastNewsId would then no longer find the id from the brand settings.
    if (!IsStorableNewsId(newsId))
        return;
    if (!UserFileExists(UserLastNewsIdPath()))
        WriteUserDataFile(UserLastNewsIdPath(), EncodeTextLines({}));
    WriteLastNewsIdWith(UserLastNewsIdPath(), newsId, TNewsIdFile::User);
}
