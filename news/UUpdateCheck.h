#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class THttpReply;

// The update information file on the server.
inline constexpr auto UpdateInfoFileName = "mainappupdate.inf";
inline constexpr auto UpdaterFileName = "Updater";

// What the update commands say; UpdateMessage gives the user's translation.
inline constexpr auto UpdateOfferText1 =
    QT_TRANSLATE_NOOP("UUpdateCheck", "There is a new update: (version ");
inline constexpr auto UpdateOfferText2 = QT_TRANSLATE_NOOP(
    "UUpdateCheck", ") available for your application!. Do you want download this update now?");
inline constexpr auto UpdaterMissingText = QT_TRANSLATE_NOOP(
    "UUpdateCheck", "The updater module is missing. Please reinstall again the current version!");
inline constexpr auto UpdateConfirmText =
    QT_TRANSLATE_NOOP("UUpdateCheck", "To update your software the application will close to\n\rreplace some "
                                      "files. Do you want to update now?");
inline constexpr auto NoUpdatesText =
    QT_TRANSLATE_NOOP("UUpdateCheck", "There's no new updates for this application!");
inline constexpr auto UpdateServerUnreachableText =
    QT_TRANSLATE_NOOP("UUpdateCheck", "The update server could not be reached.\n\n");
inline constexpr auto UpdateNotVerifiedText = QT_TRANSLATE_NOOP(
    "UUpdateCheck",
    "The update information on the server could not be verified, so no update is offered.\n\n");
inline constexpr auto UpdaterNotStartedText =
    QT_TRANSLATE_NOOP("UUpdateCheck", "The updater could not be started: ");

QString UpdateMessage(const char* text);

// A version is decimal numbers joined by single dots ("2.10", "3"), compared part by part as numbers, so
// 2.10 is newer than 2.9; a missing part counts as 0, so "2", "2.0" and "2.00" are the same version.
// The parts, or nothing when the text is not a version (blanks around it are allowed).
std::optional<QList<quint32>> VersionParts(const QString& text);
bool IsVersionText(const QString& text);
// True when candidate is a version newer than current; a text that is not a version is never newer, and
// every version is newer than a current text that is not one.
bool IsNewerVersion(const QString& candidate, const QString& current);

enum class TUpdateCheckStatus
{
    UpToDate,
    Offered,
    ServerUnreachable, // the information could not be fetched
    NotVerified,       // fetched, but unsigned, wrongly signed or malformed
};

struct TUpdateOffer
{
    TUpdateCheckStatus Status = TUpdateCheckStatus::UpToDate;
    QString VersionText; // as the information file writes it
    QString Reason;      // why it failed, for the user
};

// Reads the information file's bytes: only a file whose signature verifies against the publisher's key
// can offer anything, and then only a version newer than the running one.
TUpdateOffer ReadUpdateOffer(const QByteArray& info, const QByteArray& publicKey,
                             const QString& programVersion);
// Reads the answer of a request for the information file (fetched into memory, never into the program
// folder); a failed request is ServerUnreachable.
TUpdateOffer UpdateOfferOfReply(const THttpReply& reply, const QByteArray& publicKey,
                                const QString& programVersion);
QString UpdateOfferQuestion(const QString& versionText);
// An installed copy (its program folder cannot be written) is updated the way it was installed, never by
// the updater: this tells the user of the new version instead.
QString UpdateForInstalledCopyText(const QString& versionText);
// What a check on request shows when it did not get as far as a verified answer; empty otherwise.
QString UpdateCheckFailureText(const TUpdateOffer& offer);

// Starts a program with its arguments, detached and without a shell; false when it could not start.
using TProgramLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;
bool StartDetachedProgram(const QString& program, const QStringList& arguments);
