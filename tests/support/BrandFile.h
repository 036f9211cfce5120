#pragma once

#include "support/TestSupport.h"

#include <QFile>
#include <QStringList>

// The encrypted brand settings file of a temporary program folder, written and read through its real
// envelope, so the tests see what the program leaves on disk.
inline void WriteProgramSettings(const TTempProgramDir& dir, const QString& updateBaseUrl)
{
    dir.Write(QStringLiteral("quillon.ini"),
              "[Settings]\r\nUpdateBaseURL=" + updateBaseUrl.toUtf8() + "\r\n");
    ReloadProgramSettings();
}

inline void WriteBrandFile(const TTempProgramDir& dir, const QStringList& plainLines)
{
    const QString plain = dir.File(QStringLiteral("brand-test.sim"));
    WriteTextLines(plain, plainLines);
    EncryptDataFile(plain, dir.File(QStringLiteral("dbsettings.dat")));
    QFile::remove(plain);
}

inline QStringList ReadBrandFile(const TTempProgramDir& dir)
{
    const QString plain = dir.File(QStringLiteral("brand-test.sim"));
    if (DecryptDataFile(dir.File(QStringLiteral("dbsettings.dat")), plain) != TDecryptStatus::Ok)
        return {QStringLiteral("<does not decrypt>")};
    const QStringList lines = ReadTextLines(plain);
    QFile::remove(plain);
    return lines;
}

inline QString LastNewsIdElement(const QString& newsId)
{
    return QStringLiteral("<%%LastNewsId%%>") + newsId + QStringLiteral("<%%/LastNewsId%%>");
}
