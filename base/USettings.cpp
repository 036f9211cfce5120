/*
 * Parses INI text into a hash and builds the program settings by laying the file's values over
 * built-in defaults. The settings live in one object, loaded on first use and overwritten in place
 * on a reload, so a changed program folder shows only after ReloadProgramSettings(). The window
 * state file's name comes from an override or the user's configuration folder, and is checked
 * before it is given out for writing.
 */
#include "base/USettings.h"

#include "base/UDataDir.h"
#include "base/UFiles.h"
#include "base/UText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ValueKey(const QString& section, const QString& key)
{
    // Parse works line by line, so no parsed name holds a line feed and section and key cannot run
    // together: " Settings " with "FillByHints" gives "settings\nfillbyhints".
    return section.trimmed().toLower() + QLatin1Char('\n') + key.trimmed().toLower();
}

TProgramSettings& CurrentSettings()
{
    static TProgramSettings settings = TProgramSettings::Load(ProgramDir() + QLatin1String(SettingsFileName));
    return settings;
}

} // namespace

TIniFile::TIniFile(const QString& path)
{
    if (QFile::exists(path))
        Parse(ReadText(path));
}

TIniFile TIniFile::FromText(const QString& text)
{
    TIniFile ini;
    ini.Parse(text);
    return ini;
}

void TIniFile::Parse(const QString& text)
{
    QString section;
    for (const QString& rawLine : SplitLines(text)) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Drops lines without "=" (-1) or without a key (0). Only the first "=" splits: "a=b=c"
        // stores "b=c" under "a".
        if (eq <= 0)
            continue;
        const QString key = ValueKey(section, line.left(eq));
        // The first of several equal keys wins, even when its section appears twice.
        if (!FValues.contains(key))
            FValues.insert(key, line.mid(eq + 1).trimmed());
    }
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return FValues.value(ValueKey(section, key), defaultValue);
}

bool TIniFile::HasKey(const QString& section, const QString& key) const
{
    return FValues.contains(ValueKey(section, key));
}

TProgramSettings TProgramSettings::Defaults()
{
    TProgramSettings s;
    s.DataPassPhrase = QStringLiteral("mrtzwqpvnd");
    s.UpdateBaseURL = QStringLiteral("http://www.quillon-app.com/liveupdate/quillon/");
    s.BrowserHomeURL = QStringLiteral("https://duckduckgo.com/");
    // The publisher's Ed25519 public key (base64): updates must be signed with its secret twin.
    s.UpdatePublicKey = QStringLiteral("C5oE3guqqqnNQHMeIsQrUOeXWSwHgyGxToCN/Q8Acec=");
    return s;
}

TProgramSettings TProgramSettings::Load(const QString& path)
{
    TProgramSettings s = Defaults();
    const TIniFile ini(path);
    const QString section = QStringLiteral("Settings");
    // The default goes in as the fallback, so a missing key keeps it, while a key with nothing
    // after "=" replaces it with an empty string.
    s.DataPassPhrase = ini.ReadString(section, QStringLiteral("DataPassPhrase"), s.DataPassPhrase);
    s.UpdateBaseURL = ini.ReadString(section, QStringLiteral("UpdateBaseURL"), s.UpdateBaseURL);
    s.BrowserHomeURL = ini.ReadString(section, QStringLiteral("BrowserHomeURL"), s.BrowserHomeURL);
    s.UpdatePublicKey = ini.ReadString(section, QStringLiteral("UpdatePublicKey"), s.UpdatePublicKey);
    // A missing key reads as empty, which is not "0", so the option stays on.
    s.FillByHints = ini.ReadString(section, QStringLiteral("FillByHints")).trimmed() != QLatin1String("0");
    return s;
}

const TProgramSettings& ProgramSettings()
{
    return CurrentSettings();
}

void ReloadProgramSettings()
{
    // Load finishes before the assignment: if it throws, the old settings stay. References from
    // ProgramSettings() remain valid and show the new values.
    CurrentSettings() = TProgramSettings::Load(ProgramDir() + QLatin1String(SettingsFileName));
}

namespace {
QString& WindowStateFileOverride()
{
    static QString fileName;
    return fileName;
}
} // namespace

QString WindowStateFileName()
{
    // Setting an empty name brings the default back.
    if (!WindowStateFileOverride().isEmpty())
        return WindowStateFileOverride();
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/state.ini");
}

void SetWindowStateFileName(const QString& fileName)
{
    WindowStateFileOverride() = fileName;
}

std::optional<QString> WritableWindowStateFileName()
{
    const QString fileName = WindowStateFileName();
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    // O_NOFOLLOW makes a link at this name fail with ELOOP, and O_NONBLOCK keeps a pipe from
    // blocking the open until a writer appears. The mode applies only to a file created here.
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == ELOOP ? std::nullopt : std::optional<QString>(fileName);
    struct stat status = {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    if (!regular)
        return std::nullopt;
    RestrictUserFile(fileName);
    return fileName;
}
