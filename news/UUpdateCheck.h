#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The update information file on the server and its copy in the program folder.
inline constexpr auto UpdateInfoFileName = "mainappupdate.inf";
inline constexpr auto UpdaterFileName = "Updater";

inline constexpr auto UpdateOfferText1 = "There is a new update: (version ";
inline constexpr auto UpdateOfferText2 =
    ") available for your application!. Do you want download this update now?";
inline constexpr auto UpdaterMissingText =
    "The updater module is missing. Please reinstall again the current version!";
inline constexpr auto UpdateConfirmText =
    "To update your software the application will close to\n\rreplace some files. Do you want to update now?";
inline constexpr auto NoUpdatesText = "There's no new updates for this application!";

// A version text as a 32-bit number: decimal, "." as separator whatever the locale; anything that is not a
// finite number reads as 0.
float VersionNumber(const QString& text);

struct TUpdateOffer
{
    bool Available = false;
    QString VersionText; // as the information file writes it
};

// Reads APPLICATION/Version of the information file and compares it with the running version. A file
// that is missing or unreadable offers nothing.
TUpdateOffer ReadUpdateOffer(const QString& infoFile, const QString& programVersion);
QString UpdateOfferQuestion(const QString& versionText);

// Starts a program with its arguments, detached and without a shell; false when it could not start.
using TProgramLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;
bool StartDetachedProgram(const QString& program, const QStringList& arguments);
