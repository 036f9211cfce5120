#pragma once

#include "brand/UBrandSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Draws an index from 0 to count - 1, uniformly; count is at least 1.
using TIndexDraw = std::function<int(int count)>;

// What one reading of the brand text gives: the record, the caption of the Make Money button (not
// kept in the record), the three lists the choices were made from and the number of the chosen banner.
struct TBrandReading
{
    TBrandSettings Settings;
    QString MakeMoneyButton;
    QStringList WelcomeList;
    QStringList BannerList;
    QStringList LinkList;
    // 1 for Banner1 and so on; 0 when there is no banner.
    int BannerNumber = 0;
};

inline constexpr auto BrandSettingsFileName = "dbsettings.dat";
inline constexpr auto BrandSkinFileName = "mainskin.dat";
inline constexpr auto BrandIconFileName = "main.ico";
inline constexpr int BrandListLimit = 16;

// The working text: every line followed by CR LF.
QString JoinBrandLines(const QStringList& lines);

// Reads the elements in their fixed order from the working text and makes the random choices.
TBrandReading ReadBrandText(QString text, const TIndexDraw& draw);

// A fresh uniform draw from the system's generator for every list.
TIndexDraw SystemIndexDraw();

// ProgramDir() + "dbsettings.dat": the brand of this copy of the program.
QString BrandSettingsPath();
// Decrypts BrandSettingsPath() in memory. Throws EFileError on file errors and for a damaged file.
QString ReadBrandSettingsText();
// The brand as this run shows it, with fresh random choices; nothing when the copy has no brand file.
// Throws EFileError on file errors and for a damaged file.
std::optional<TBrandReading> ReadBrandSettings();

// The caption the window takes from the brand.
QString BrandCaption(const QString& applicationName);
QString MakeMoneyCaption(const QString& makeMoneyButton);
// Whether the brand's news tier can reach a news service.
bool NewsButtonVisible(const TBrandSettings& settings);

// "banner" + number + ".dat".
QString BannerFileName(int number);
// The file-name part of a name the brand gives (after the last "\", "/" or ":"); empty when that part
// could name something other than a file in the program folder.
QString BrandFileName(const QString& name);
// A banner whose image path holds ".gif" anywhere (any case) is played as an animation.
bool IsAnimatedBannerPath(const QString& imagePath);
// The image format a name's extension gives ("jpg", "gif", ...), lower-cased; empty without one.
QByteArray ImageFormatOfName(const QString& name);

// A skin file is a style sheet compressed with qCompress: its first four bytes give the unpacked size
// (big-endian), then a zlib stream. Empty when the bytes hold no style sheet, and when they would unpack
// to more than MaxSkinBytes or to another size than the one they give: such a file is not unpacked.
inline constexpr qsizetype MaxSkinBytes = 4 * 1024 * 1024;
QString SkinFromFileContent(const QByteArray& content);
QByteArray SkinToFileContent(const QString& styleSheet);
