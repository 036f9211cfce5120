/*
 * Turns the encrypted brand file beside the program into a TBrandReading. ReadBrandSettings checks
 * that the file exists, ReadBrandSettingsText decrypts it and evens out its line ends, and
 * ReadBrandText picks the marked elements from that text and then draws one welcome page, one
 * banner and up to two links. The draw is passed in as a function, so the same reading can run
 * with chosen numbers instead of random ones. Results go back to the caller by value. The
 * remaining functions turn brand values into captions and file names, and pack or unpack the
 * skin's style sheet.
 */
#include "brand/UBrandReader.h"

#include "base/UDataDir.h"
#include "base/UErrors.h"
#include "base/UText.h"
#include "store/UDataFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QtEndian>
#include <optional>
#include <zlib.h>

namespace {

// qUncompress trusts the size the file gives and grows its buffer for as long as the stream goes on, so a
// small file can ask for gigabytes. This unpacks into exactly the given size and refuses anything else.
std::optional<QByteArray> UnpackSkin(const QByteArray& content)
{
    constexpr qsizetype HeaderSize = 4;
    // Four bytes or fewer hold no stream. The upper limit applies to the packed bytes here and to
    // the announced size below, which is checked before any memory is taken for it.
    if (content.size() <= HeaderSize || content.size() > MaxSkinBytes)
        return std::nullopt;
    const quint32 size = qFromBigEndian<quint32>(content.constData());
    if (size == 0 || size > quint32(MaxSkinBytes))
        return std::nullopt;
    // Leaving the buffer uninitialised is sound only because it is returned solely when all of its
    // size bytes were written.
    QByteArray unpacked(qsizetype(size), Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    // zlib's input pointer is not const in its usual declaration, but inflate only reads from it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData() + HeaderSize));
    stream.avail_in = uInt(content.size() - HeaderSize);
    stream.next_out = reinterpret_cast<Bytef*>(unpacked.data());
    stream.avail_out = uInt(size);
    // The whole output buffer is offered in one call, so Z_STREAM_END means that the stream ended
    // within it. With an announced size of 10, a stream of 12 bytes stops without Z_STREAM_END,
    // and one of 8 bytes ends but fails the comparison with produced.
    const int result = inflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    // This stands before the check so that zlib's state is released on failure as well.
    inflateEnd(&stream);
    if (result != Z_STREAM_END || produced != size)
        return std::nullopt;
    return unpacked;
}

QString StartMarker(const QString& name)
{
    return QStringLiteral("<%%") + name + QStringLiteral("%%>");
}

QString EndMarker(const QString& name)
{
    return QStringLiteral("<%%/") + name + QStringLiteral("%%>");
}

// The closing percent signs follow the name directly, so the marker of Link1 does not match inside
// that of Link10. All reads of one brand work on the same text object.
QString ReadElement(const QString& name, QString& text)
{
    return ExtractTagValue(StartMarker(name), EndMarker(name), text);
}

// Word1, Word2, ... up to the first empty value or the last number.
QStringList ReadNumberedList(const QString& word, QString& text)
{
    QStringList list;
    for (int number = 1; number <= BrandListLimit; ++number) {
        const QString value = ReadElement(word + QString::number(number), text);
        // A gap ends the list: with Banner1, Banner2 and Banner4 only two entries are kept.
        // Position n in the list is therefore always number n + 1 in the text, which ChooseBanner
        // relies on.
        if (value.isEmpty())
            break;
        list.append(value);
    }
    return list;
}

// Keeps a draw function that strays from its range inside the list: for a count of 3, a draw of 7
// becomes 2 and -1 becomes 0. The count must be at least 1, so callers return early on an empty
// list.
int DrawIndex(const TIndexDraw& draw, int count)
{
    return qBound(0, draw(count), count - 1);
}

// Piece 0 and piece 1 of a "first^second" entry; a missing piece reads as empty.
struct TEntryPieces
{
    QString First;
    QString Second;
};

TEntryPieces SplitEntry(const QString& entry)
{
    QStringList pieces;
    SplitByChar(QLatin1Char('^'), entry, pieces);
    // value() gives an empty string for an index past the end, where at() would fail. Pieces after
    // the second are ignored.
    return {pieces.value(0), pieces.value(1)};
}

void ReadHeaderElements(TBrandReading& reading, QString& text)
{
    TBrandSettings& s = reading.Settings;
    s.ApplicationName = ReadElement(QStringLiteral("ApplicationName"), text);
    s.BranderCode = ReadElement(QStringLiteral("BranderCode"), text);
    s.BranderType = ReadElement(QStringLiteral("BranderType"), text);
    s.AffiliateURL = ReadElement(QStringLiteral("AffiliateURL"), text);
    s.AffiliateTYPE = ReadElement(QStringLiteral("AffiliateTYPE"), text);
    s.AffiliateID = ReadElement(QStringLiteral("AffiliateID"), text);
    // Must follow the reading of both AffiliateURL and AffiliateID. An ID of 42 turns
    // "id=%%AFFILIATEID%%" into "id=42"; an empty ID just removes the placeholder. Only this
    // upper-case spelling is replaced.
    s.AffiliateURL.replace(QStringLiteral("%%AFFILIATEID%%"), s.AffiliateID, Qt::CaseSensitive);
    s.MasterNewsBaseURL = ReadElement(QStringLiteral("MasterNewsBaseURL"), text);
    s.PlatinumNewsBaseURL = ReadElement(QStringLiteral("PlatinumNewsBaseURL"), text);
    s.GoldNewsBaseURL = ReadElement(QStringLiteral("GoldNewsBaseURL"), text);
    s.MasterPublID = ReadElement(QStringLiteral("MasterPublID"), text);
    s.PlatinumPublID = ReadElement(QStringLiteral("PlatinumPublID"), text);
    s.GoldPublID = ReadElement(QStringLiteral("GoldPublID"), text);
    reading.MakeMoneyButton = ReadElement(QStringLiteral("MakeMoneyButton"), text);
    s.AppHelpURL = ReadElement(QStringLiteral("AppHelpURL"), text);
    s.CopyrightYears = ReadElement(QStringLiteral("CopyrightYears"), text);
    s.CopyrightCompany = ReadElement(QStringLiteral("CopyrightCompany"), text);
    s.AboutText = ReadElement(QStringLiteral("AboutText"), text);
}

void ChooseWelcome(TBrandReading& reading, const TIndexDraw& draw)
{
    if (reading.WelcomeList.isEmpty())
        return;
    reading.Settings.WelcomePage = reading.WelcomeList.at(DrawIndex(draw, reading.WelcomeList.size()));
}

void ChooseBanner(TBrandReading& reading, const TIndexDraw& draw)
{
    if (reading.BannerList.isEmpty())
        return;
    const int index = DrawIndex(draw, reading.BannerList.size());
    const TEntryPieces banner = SplitEntry(reading.BannerList.at(index));
    reading.Settings.BannerImage = banner.First;
    reading.Settings.BannerURL = banner.Second;
    // The number, not the index, names the picture file: index 1 is Banner2 and leads to
    // banner2.dat.
    reading.BannerNumber = index + 1;
}

// The two links are always different entries: the first one leaves the pool before the second draw.
void ChooseLinks(TBrandReading& reading, const TIndexDraw& draw)
{
    QStringList pool = reading.LinkList;
    if (pool.isEmpty())
        return;
    // With entries A, B, C and two draws of 1, the first takes B and the second finds C in the
    // pool A, C. Entries differ by position, so a text listed twice can still come up twice. A
    // single entry leaves the second link empty.
    const TEntryPieces first = SplitEntry(pool.takeAt(DrawIndex(draw, pool.size())));
    reading.Settings.Link1Caption = first.First;
    reading.Settings.Link1URL = first.Second;
    if (pool.isEmpty())
        return;
    const TEntryPieces second = SplitEntry(pool.at(DrawIndex(draw, pool.size())));
    reading.Settings.Link2Caption = second.First;
    reading.Settings.Link2URL = second.Second;
}

// Ties a tier name to the two settings its news needs. Pointers to members let one constant table
// serve whichever TBrandSettings is asked about.
struct TNewsTierRule
{
    const char* BranderType;
    QString TBrandSettings::*PublID;
    QString TBrandSettings::*NewsBaseURL;
};

// The "Free" tier reads the Master tier's news.
const TNewsTierRule NewsTierRules[] = {
    {"Master", &TBrandSettings::MasterPublID, &TBrandSettings::MasterNewsBaseURL},
    {"Platinum", &TBrandSettings::PlatinumPublID, &TBrandSettings::PlatinumNewsBaseURL},
    {"Gold", &TBrandSettings::GoldPublID, &TBrandSettings::GoldNewsBaseURL},
    {"Free", &TBrandSettings::MasterPublID, &TBrandSettings::MasterNewsBaseURL},
};

} // namespace

QString JoinBrandLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// The text is taken by value, so the caller's string stays as it was. Draws are made in the order
// welcome, banner, first link, second link, and an empty list uses up none; a draw function that
// returns prepared numbers depends on that order.
TBrandReading ReadBrandText(QString text, const TIndexDraw& draw)
{
    TBrandReading reading;
    ReadHeaderElements(reading, text);
    reading.WelcomeList = ReadNumberedList(QStringLiteral("Welcome"), text);
    reading.BannerList = ReadNumberedList(QStringLiteral("Banner"), text);
    reading.LinkList = ReadNumberedList(QStringLiteral("Link"), text);
    ChooseWelcome(reading, draw);
    ChooseBanner(reading, draw);
    ChooseLinks(reading, draw);
    return reading;
}

TIndexDraw SystemIndexDraw()
{
    return [](int count) { return int(QRandomGenerator::global()->bounded(count)); };
}

QString BrandSettingsPath()
{
    // The name is appended without a separator, so ProgramDir() has to end in one.
    return ProgramDir() + QLatin1String(BrandSettingsFileName);
}

QString ReadBrandSettingsText()
{
    // A pass phrase that does not fit leaves the content empty: the brand then reads as empty. A damaged file
    // decrypts in part, and a part may read as another brand: nothing of it is used, and it is said.
    QByteArray plain;
    if (ReadDataFile(BrandSettingsPath(), plain) == TDecryptStatus::Damaged)
        throw EFileError(QCoreApplication::translate(
                             "UBrandReader", "The brand settings \"%1\" could not be read (the file is "
                                             "damaged); the program shows its own design.")
                             .arg(BrandSettingsPath()));
    // Splitting and joining again gives every line, the last one included, the CR LF ending of the
    // working text.
    return JoinBrandLines(SplitLines(DecodeText(plain)));
}

std::optional<TBrandReading> ReadBrandSettings()
{
    // No file gives nullopt, while a file whose content stays empty gives a reading with empty
    // fields. Callers can tell the two apart.
    if (!QFile::exists(BrandSettingsPath()))
        return std::nullopt;
    return ReadBrandText(ReadBrandSettingsText(), SystemIndexDraw());
}

QString BrandCaption(const QString& applicationName)
{
    return applicationName + QStringLiteral(" v") + QLatin1String(ProgramVersion);
}

QString MakeMoneyCaption(const QString& makeMoneyButton)
{
    return makeMoneyButton.isEmpty() ? QCoreApplication::translate("UBrandReader", "Make Money")
                                     : makeMoneyButton;
}

// The first rule with exactly this type, case included, decides. "Free" with a MasterPublID but no
// MasterNewsBaseURL gives false, and so does an empty or unlisted type.
bool NewsButtonVisible(const TBrandSettings& settings)
{
    for (const TNewsTierRule& rule : NewsTierRules) {
        if (settings.BranderType == QLatin1String(rule.BranderType))
            return !(settings.*rule.PublID).isEmpty() && !(settings.*rule.NewsBaseURL).isEmpty();
    }
    return false;
}

QString BannerFileName(int number)
{
    return QStringLiteral("banner") + QString::number(number) + QStringLiteral(".dat");
}

QString BrandFileName(const QString& name)
{
    // Starting at -1 makes mid(0) return the whole name when there is no separator.
    // "C:\art\top.gif" gives "top.gif", and "art/" gives an empty name.
    qsizetype cut = -1;
    for (const QChar separator : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        cut = std::max(cut, name.lastIndexOf(separator));
    const QString fileName = name.mid(cut + 1);
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        return {};
    return fileName;
}

bool IsAnimatedBannerPath(const QString& imagePath)
{
    return imagePath.toLower().contains(QLatin1String(".gif"));
}

QByteArray ImageFormatOfName(const QString& name)
{
    // Only the last dot counts: "top.new.JPG" gives "jpg". A name that ends in a dot gives an
    // empty format, like one without a dot.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    return name.mid(dot + 1).toLower().toLatin1();
}

QString SkinFromFileContent(const QByteArray& content)
{
    const std::optional<QByteArray> unpacked = UnpackSkin(content);
    if (!unpacked)
        return {};
    const QByteArray& bytes = *unpacked;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder does its work when its result is converted to QString. The type must be spelled
    // out here, since with auto nothing would be decoded yet when hasError() is asked.
    const QString styleSheet = decoder(bytes);
    if (decoder.hasError() || styleSheet.trimmed().isEmpty())
        return {};
    return styleSheet;
}

QByteArray SkinToFileContent(const QString& styleSheet)
{
    // qCompress writes the four-byte size that UnpackSkin reads. A sheet of more than MaxSkinBytes
    // in UTF-8 can be packed but reads back as empty.
    return qCompress(styleSheet.toUtf8(), 9);
}
