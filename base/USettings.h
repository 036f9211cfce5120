#pragma once

#include <QHash>
#include <QString>
#include <optional>

// A read-only INI file: "[section]" headers and "key=value" lines, names compared without regard to case.
class TIniFile
{
public:
    TIniFile() = default;
    // Reads the file; a missing file reads as empty. Throws EFileError when it exists but cannot be read.
    explicit TIniFile(const QString& path);
    static TIniFile FromText(const QString& text);

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    bool HasKey(const QString& section, const QString& key) const;

private:
    void Parse(const QString& text);
    QHash<QString, QString> FValues; // "section\nkey" in lower case -> value
};

// The program's own settings, read from ProgramDir() + "quillon.ini", section [Settings]. Every value has
// a built-in default, so the file is optional.
struct TProgramSettings
{
    QString DataPassPhrase;
    QString UpdateBaseURL;
    QString BrowserHomeURL;
    QString UpdatePublicKey;
    // Fill also reads fields by their autocomplete token and label texts (FillByHints=0 turns it off).
    bool FillByHints = true;

    static TProgramSettings Defaults();
    static TProgramSettings Load(const QString& path);
};

inline constexpr auto SettingsFileName = "quillon.ini";

// The settings of the running program, read once from the program folder.
const TProgramSettings& ProgramSettings();
// Reads the settings file again (after SetProgramDir in tests).
void ReloadProgramSettings();

// The file where the window remembers its size, columns and choices between runs: in the user's
// configuration folder, never in the program folder. Tests point it at their own folder.
QString WindowStateFileName();
void SetWindowStateFileName(const QString& fileName);
// The same name, for writing: the file (it names the selected project) is made readable by the user alone
// first, and QSettings keeps a file's rights when it replaces it. Nothing when the name holds a link or
// anything but a regular file: QSettings would write through it, so the state is not saved there.
std::optional<QString> WritableWindowStateFileName();
