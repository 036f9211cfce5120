#pragma once

#include "base/UText.h"
#include "store/UDataFiles.h"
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
    WriteDataFile(dir.File(QStringLiteral("dbsettings.dat")), EncodeTextLines(plainLines));
}

inline QStringList ReadBrandFile(const TTempProgramDir& dir)
{
    QByteArray plain;
    if (ReadDataFile(dir.File(QStringLiteral("dbsettings.dat")), plain) != TDecryptStatus::Ok)
        return {QStringLiteral("<does not decrypt>")};
    return SplitLines(DecodeText(plain));
}

inline QString LastNewsIdElement(const QString& newsId)
{
    return QStringLiteral("<%%LastNewsId%%>") + newsId + QStringLiteral("<%%/LastNewsId%%>");
}
