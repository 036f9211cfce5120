#include "news/UUpdateCheck.h"

#include "store/UErrors.h"
#include "store/USettings.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <cmath>

float VersionNumber(const QString& text)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const float value = c.toFloat(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? value : 0.0f;
}

TUpdateOffer ReadUpdateOffer(const QString& infoFile, const QString& programVersion)
{
    TUpdateOffer offer;
    if (!QFile::exists(infoFile))
        return offer;
    try {
        const TIniFile ini(infoFile);
        offer.VersionText = ini.ReadString(QStringLiteral("APPLICATION"), QStringLiteral("Version"));
    } catch (const EQuillonError&) {
        return offer;
    }
    offer.Available = VersionNumber(programVersion) < VersionNumber(offer.VersionText);
    return offer;
}

QString UpdateOfferQuestion(const QString& versionText)
{
    return QLatin1String(UpdateOfferText1) + versionText + QLatin1String(UpdateOfferText2);
}

bool StartDetachedProgram(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}
