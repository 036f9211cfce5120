#pragma once

#include "base/UDataDir.h"
#include "base/USettings.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A temporary program folder that the program is pointed at for the life of the object. It is a portable
// copy's folder (it holds the marker), so the user's files are written and read there.
class TTempProgramDir
{
public:
    TTempProgramDir()
    {
        Write(QStringLiteral("portable.ini"), {});
        SetProgramDir(FDir.path());
        SetWindowStateFileName(FDir.path() + QStringLiteral("/state.ini"));
        ReloadProgramSettings();
    }
    ~TTempProgramDir()
    {
        SetProgramDir({});
        SetWindowStateFileName({});
    }
    TTempProgramDir(const TTempProgramDir&) = delete;
    TTempProgramDir& operator=(const TTempProgramDir&) = delete;

    QString Path() const { return FDir.path() + QLatin1Char('/'); }
    QString File(const QString& name) const { return Path() + name; }
    bool Exists(const QString& name) const { return QFile::exists(File(name)); }
    void Write(const QString& name, const QByteArray& content) const
    {
        QFile file(File(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }
    QByteArray Read(const QString& name) const
    {
        QFile file(File(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Plain copies of encrypted files ("Directories.sim" and the like): the program never writes one.
    QStringList PlainTwins() const
    {
        return QDir(Path()).entryList({QStringLiteral("*.sim")}, QDir::Files | QDir::Hidden);
    }

private:
    QTemporaryDir FDir;
};

inline QString TestDataPath(const QString& name)
{
    return QStringLiteral(QUILLON_TEST_DATA_DIR "/") + name;
}
