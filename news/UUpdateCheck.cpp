/*
 * Decides whether a fetched information file offers an update, and supplies the texts for the
 * outcome. UpdateOfferOfReply sorts out failed requests, ReadUpdateOffer has the signature checked
 * before the version is looked at, and IsNewerVersion compares the numbers. The result travels as
 * a TUpdateOffer whose Status tells which text function applies.
 */
#include "news/UUpdateCheck.h"

#include "news/UHttp.h"
#include "news/UUpdateSigning.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Enough digits for any real version, few enough that a part always fits its number.
constexpr int MaxVersionPartDigits = 9;

int CompareParts(const QList<quint32>& a, const QList<quint32>& b)
{
    // value() gives 0 past the end of the shorter list: "2" against "2.0.1" is equal twice, then 0
    // < 1 gives -1.
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        const quint32 x = a.value(i);
        const quint32 y = b.value(i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace

std::optional<QList<quint32>> VersionParts(const QString& text)
{
    // Both %1 become 9, so the largest part is 999999999, which fits a quint32 and lets toUInt
    // below succeed. Empty parts do not match, so "", ".5" and "1..2" are refused.
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9]{1,%1}(\\.[0-9]{1,%1})*$").arg(MaxVersionPartDigits));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    QList<quint32> parts;
    for (const QString& part : trimmed.split(QLatin1Char('.')))
        parts.append(part.toUInt());
    return parts;
}

bool IsVersionText(const QString& text)
{
    return VersionParts(text).has_value();
}

bool IsNewerVersion(const QString& candidate, const QString& current)
{
    const auto newer = VersionParts(candidate);
    if (!newer)
        return false;
    const auto old = VersionParts(current);
    return !old || CompareParts(*newer, *old) > 0;
}

TUpdateOffer ReadUpdateOffer(const QByteArray& info, const QByteArray& publicKey,
                             const QString& programVersion)
{
    TUpdateOffer offer;
    try {
        // ReadSignedManifest throws before the assignment, so an offer that is NotVerified carries
        // no version text.
        offer.VersionText = ReadSignedManifest(info, publicKey).Version;
    } catch (const EUpdateError& error) {
        offer.Status = TUpdateCheckStatus::NotVerified;
        offer.Reason = error.Message();
        return offer;
    }
    // Status starts as UpToDate and is raised only here. A signed file whose version is malformed
    // is therefore no offer, as IsNewerVersion says false to it.
    if (IsNewerVersion(offer.VersionText, programVersion))
        offer.Status = TUpdateCheckStatus::Offered;
    return offer;
}

TUpdateOffer UpdateOfferOfReply(const THttpReply& reply, const QByteArray& publicKey,
                                const QString& programVersion)
{
    if (!reply.Ok())
        return {TUpdateCheckStatus::ServerUnreachable, {}, reply.ErrorText()};
    // Only the body of a successful reply gets this far, so an error page is not reported as a bad
    // signature.
    return ReadUpdateOffer(reply.Body(), publicKey, programVersion);
}

QString UpdateMessage(const char* text)
{
    // The context must be the one in the header's QT_TRANSLATE_NOOP marks, or the lookup finds no
    // translation.
    return QCoreApplication::translate("UUpdateCheck", text);
}

QString UpdateOfferQuestion(const QString& versionText)
{
    // The two halves are translated apart and closed around the number: "(version " + "2.1" + ")
    // available".
    return UpdateMessage(UpdateOfferText1) + versionText + UpdateMessage(UpdateOfferText2);
}

QString UpdateForInstalledCopyText(const QString& versionText)
{
    return QCoreApplication::translate(
               "UUpdateCheck",
               "Version %1 is available. This copy is installed in a folder you cannot change, so "
               "it is updated the way it was installed (for example by your system's package "
               "manager or by whoever installed it for you).")
        .arg(versionText);
}

QString UpdateCheckFailureText(const TUpdateOffer& offer)
{
    // Every status is named and there is no default, so a compiler can warn when a new one is
    // added.
    switch (offer.Status) {
    case TUpdateCheckStatus::ServerUnreachable:
        return UpdateMessage(UpdateServerUnreachableText) + offer.Reason;
    case TUpdateCheckStatus::NotVerified:
        return UpdateMessage(UpdateNotVerifiedText) + offer.Reason;
    case TUpdateCheckStatus::UpToDate:
    case TUpdateCheckStatus::Offered:
        break;
    }
    return {};
}

bool StartDetachedProgram(const QString& program, const QStringList& arguments)
{
    // True says that the program was started, not how it ended.
    return QProcess::startDetached(program, arguments);
}
