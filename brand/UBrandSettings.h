#pragma once

#include <QString>

// The brand values of the running program: filled once while the main window is created, read-only
// afterwards, and empty for good when there is no brand settings file.
struct TBrandSettings
{
    QString ApplicationName;
    QString BranderCode;
    QString BranderType;
    QString AffiliateURL;
    QString AffiliateTYPE;
    QString AffiliateID;
    QString MasterNewsBaseURL;
    QString PlatinumNewsBaseURL;
    QString GoldNewsBaseURL;
    QString MasterPublID;
    QString PlatinumPublID;
    QString GoldPublID;
    QString AppHelpURL;
    QString CopyrightYears;
    QString CopyrightCompany;
    QString AboutText;
    QString WelcomePage;
    QString BannerURL;
    QString BannerImage;
    QString Link1URL;
    QString Link2URL;
    QString Link1Caption;
    QString Link2Caption;
    QString IconFile;
};

extern TBrandSettings BrandSettings;

// The name the user knows the program by: the brand's application name, or "Quillon" without a brand.
// Message captions and texts use it.
QString ProgramDisplayName();

// The program's own version (the project version in CMakeLists.txt): caption, about box and update check.
inline constexpr auto ProgramVersion = QUILLON_VERSION;
