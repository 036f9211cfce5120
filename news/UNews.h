#pragma once

#include "brand/UBrandSettings.h"
#include "news/UHttp.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The brander's news service: two scripts below the tier's news base URL, multipart POSTs, 8-bit
// Windows-1252 replies ending in the byte 0xAF and "OK" on success, or one of the error words.

enum class TNewsRequestKind
{
    List,
    LastNews,
    Details
};

inline constexpr char NewsSeparator = '\xAF';
inline constexpr auto NewsTargetUA = "UA";

// One row of the tier table: the BranderType that selects it, its tier code and where its publisher id
// and news base URL are kept in the brand settings.
struct TNewsTierRow
{
    const char* BranderType;
    const char* TierCode;
    QString TBrandSettings::*PublId;
    QString TBrandSettings::*NewsBaseURL;
};

inline constexpr TNewsTierRow NewsTiers[] = {
    {"Master", "BM", &TBrandSettings::MasterPublID, &TBrandSettings::MasterNewsBaseURL},
    {"Platinum", "BP", &TBrandSettings::PlatinumPublID, &TBrandSettings::PlatinumNewsBaseURL},
    {"Gold", "BG", &TBrandSettings::GoldPublID, &TBrandSettings::GoldNewsBaseURL},
};

struct TNewsTier
{
    QString PublId;
    QString TierCode;
};

// The tier the brand's BranderType selects (compared exactly), when its publisher id is set.
std::optional<TNewsTier> ActiveNewsTier(const TBrandSettings& brand);
// The news base URL of a tier code; empty for an unknown code.
QString NewsBaseUrlOfTier(const TBrandSettings& brand, const QString& tierCode);
// Base URL and script name with exactly one "/" added between them when the base has none at its end.
QString JoinNewsUrl(const QString& baseUrl, const QString& script);

// What every request names: who asks, for which product and tier, for which audience.
struct TNewsQuery
{
    QString PublId;
    QString BranderCode;
    QString TierCode;
    QString NewsTarget = QString::fromLatin1(NewsTargetUA);
};

QString NewsScript(TNewsRequestKind kind);
// The multipart fields of a request, in the order the service expects them.
QList<THttpField> NewsRequestFields(TNewsRequestKind kind, const TNewsQuery& query,
                                    const QString& newsId = {});

// Strips bytes 0..32 from both ends.
QByteArray TrimNewsReply(const QByteArray& reply);
bool IsNewsSuccess(const QByteArray& trimmedReply);
// The message a failed reply shows for this kind of request; empty when it shows none.
QString NewsErrorMessage(TNewsRequestKind kind, const QByteArray& trimmedReply);

struct TNewsListResult
{
    bool Ok = false;
    QString Message;
    QStringList Records;
};

struct TLastNewsResult
{
    bool Ok = false;
    QString Message; // always empty: the last-news request is quiet
    QString NewsId;
    QString Title;
};

struct TNewsDetailsResult
{
    bool Ok = false;
    QString Message;
    QString Body;
};

// Reply interpretation; a transport failure is given as an empty reply.
TNewsListResult ReadNewsListReply(const QByteArray& reply);
TLastNewsResult ReadLastNewsReply(const QByteArray& reply);
TNewsDetailsResult ReadNewsDetailsReply(const QByteArray& reply);

// Sends one request of the service; the reply's Finished tells when it is answered.
THttpReply* PostNewsRequest(THttpClient& http, const TBrandSettings& brand, TNewsRequestKind kind,
                            const TNewsQuery& query, const QString& newsId = {});
// What a finished request brought: its answer, or an empty reply for any transport failure.
QByteArray NewsReplyBytes(const THttpReply& reply);

// A news id as a signed 32-bit number: optional sign and decimal digits only; anything else, or a value
// that does not fit, counts as 0.
qint32 NewsIdNumber(const QString& newsId);

// The LastNewsId element of the brand settings file.
inline constexpr auto LastNewsIdStartTag = "<%%LastNewsId%%>";
inline constexpr auto LastNewsIdEndTag = "<%%/LastNewsId%%>";

// The stored id in the plain text of the brand settings; empty when there is none.
QString LastNewsIdOfText(const QString& text);
// Sets the element on the first line holding the start tag (in any case), or appends it as a new last line.
void SetLastNewsIdLine(QStringList& lines, const QString& newsId);
// Ids are written into the brand settings file, so one that could break its lines or elements is refused.
bool IsStorableNewsId(const QString& newsId);

// Reads and writes LastNewsId in an encrypted brand settings file, decrypted and encrypted in memory. A file
// that does not decrypt reads as no id and is never written back. File errors throw EFileError.
QString ReadLastNewsId(const QString& datPath);
// True when the id was written.
bool WriteLastNewsId(const QString& datPath, const QString& newsId);

// The last news id shown to the user. A portable copy keeps it in its brand settings file; an installed
// copy never writes its program folder and keeps it in the user's data folder ("LastNewsId.dat", made
// at the first write; until then the id shipped in the brand settings counts).
QString LoadStoredLastNewsId();
void StoreLastNewsId(const QString& newsId);
