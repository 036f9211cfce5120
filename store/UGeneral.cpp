#include "store/UGeneral.h"

#include "store/UErrors.h"
#include "store/UPasswords.h"
#include "store/UUtils.h"

#include <QFile>
#include <array>

namespace {

constexpr int ProjectFieldCount = 16;
constexpr int DirectoryFieldCount = 7;
constexpr int PasswordPosition = 6;

// Splits a record line and hands position k (1-based) its piece, or empty text when the line is short.
template <typename TRecord> void FillFromLine(const QString& line, int fieldCount, TRecord& record)
{
    QStringList pieces;
    SplitByChar(QLatin1Char('^'), line, pieces);
    for (int k = 1; k <= fieldCount; ++k)
        record.SetFileField(k, k < pieces.size() ? pieces.at(k) : QString());
}

// Deletes the plain twin however the work around it ends.
class TPlainTwinGuard
{
public:
    explicit TPlainTwinGuard(QString path) : FPath(std::move(path)) {}
    ~TPlainTwinGuard() { QFile::remove(FPath); }
    TPlainTwinGuard(const TPlainTwinGuard&) = delete;
    TPlainTwinGuard& operator=(const TPlainTwinGuard&) = delete;

private:
    QString FPath;
};

} // namespace

QString FieldForLine(const QString& value)
{
    QString result = value;
    result.replace(QLatin1String("\r\n"), QLatin1String("$$"));
    result.replace(QLatin1Char('\r'), QLatin1String("$$"));
    result.replace(QLatin1Char('\n'), QLatin1String("$$"));
    result.replace(QLatin1Char('^'), QLatin1String("%5E"));
    return result;
}

QString BuildRecordLine(const QStringList& fields)
{
    QString line = QStringLiteral("^");
    for (const QString& field : fields) {
        line += FieldForLine(field);
        line += QLatin1Char('^');
    }
    return line;
}

QStringList TDProject::FileFields() const
{
    return {ProjName, FirstName, LastName, Email,  Username, Password,     Address, City,
            State,    Zip,       MainURL,  Titles, Keywords, Descriptions, RecpURL, Reserved};
}

void TDProject::SetFileField(int position, const QString& value)
{
    const std::array<QString*, ProjectFieldCount> fields = {
        &ProjName, &FirstName, &LastName, &Email,  &Username, &Password,     &Address, &City,
        &State,    &Zip,       &MainURL,  &Titles, &Keywords, &Descriptions, &RecpURL, &Reserved};
    *fields.at(size_t(position - 1)) = value;
}

void TDProjects::LoadAll()
{
    const QString path = ProgramDir() + QLatin1String(ProjectsFileName);
    if (!QFile::exists(path))
        return;
    const QStringList lines = ReadTextLines(path);
    TPasswordReader passwords;
    for (const QString& line : lines) {
        if (IsBlankLine(line))
            continue;
        auto project = std::make_unique<TDProject>();
        FillFromLine(line, ProjectFieldCount, *project);
        passwords.Read(project->Password, *project);
        const QString key = UpperAscii(project->ProjName);
        Add(key, std::move(project));
    }
}

void TDProjects::SaveAll() const
{
    QStringList lines;
    lines.reserve(Count());
    for (int i = 0; i < Count(); ++i) {
        QStringList fields = Record(i).FileFields();
        fields[PasswordPosition - 1] = PasswordToFile(Record(i));
        lines.append(BuildRecordLine(fields));
    }
    WriteTextLines(ProgramDir() + QLatin1String(ProjectsFileName), lines);
}

QStringList TDDirectory::FileFields() const
{
    return {Title, URL, Category, Type, PageRank, AlexaRank, Reserved};
}

void TDDirectory::SetFileField(int position, const QString& value)
{
    const std::array<QString*, DirectoryFieldCount> fields = {&Title,    &URL,       &Category, &Type,
                                                              &PageRank, &AlexaRank, &Reserved};
    *fields.at(size_t(position - 1)) = value;
}

void TDDirectories::LoadAll()
{
    const QString dat = ProgramDir() + QLatin1String(DirectoriesFileName);
    if (!QFile::exists(dat))
        return;
    const QString sim = ProgramDir() + QLatin1String(DirectoriesPlainName);
    QStringList lines;
    {
        TPlainTwinGuard twin(sim);
        const TDecryptStatus status = DecryptDataFile(dat, sim);
        if (status != TDecryptStatus::Ok)
            throw EFileError(QStringLiteral("The directory list \"%1\" could not be read (%2).")
                                 .arg(dat, status == TDecryptStatus::WrongPassPhrase
                                               ? QStringLiteral("it was saved under another pass phrase")
                                               : QStringLiteral("the file is damaged")));
        lines = ReadTextLines(sim);
    }
    for (const QString& line : lines) {
        if (IsBlankLine(line))
            continue;
        auto directory = std::make_unique<TDDirectory>();
        FillFromLine(line, DirectoryFieldCount, *directory);
        const QString key = UpperAscii(directory->Title);
        Add(key, std::move(directory));
    }
}

void TDDirectories::SaveAll() const
{
    QStringList lines;
    lines.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        lines.append(BuildRecordLine(Record(i).FileFields()));
    const QString sim = ProgramDir() + QLatin1String(DirectoriesPlainName);
    TPlainTwinGuard twin(sim);
    WriteTextLines(sim, lines);
    // EncryptDataFile replaces Directories.dat only once the new envelope is complete.
    EncryptDataFile(sim, ProgramDir() + QLatin1String(DirectoriesFileName));
}
