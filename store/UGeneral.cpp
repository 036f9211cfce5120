/*
 * Loads and saves the project and directory stores as lines of fields set between "^" signs.
 * Loading splits the text into lines, fills a record by field position and adds it under its title
 * or name in ASCII capitals. Saving goes the other way in two steps: PrepareSave copies what is
 * needed out of the store, and the function it returns does the writing, which SaveAll runs at
 * once. Projects are written as text lines with the password field converted on its own, while the
 * directory file is encrypted as a whole.
 */
#include "store/UGeneral.h"

#include "store/UDataDir.h"
#include "store/UDataFiles.h"
#include "store/UErrors.h"
#include "store/UPasswords.h"
#include "store/USettings.h"
#include "store/UUtils.h"

#include <QFile>
#include <array>

namespace {

// Each count must equal the number of entries in that record's FileFields and SetFileField:
// FillFromLine hands out positions up to it.
constexpr int ProjectFieldCount = 16;
constexpr int DirectoryFieldCount = 7;
constexpr int PasswordPosition = 6;

// Hands position k (1-based) of a record line its piece: every "^" ends a piece, piece 0 stands before
// the first one, and positions the line does not reach stay empty. Works on views of the file's text, so
// only the values themselves are copied.
template <typename TRecord> void FillFromLine(QStringView line, int fieldCount, TRecord& record)
{
    // "^A^B^" gives position 1 "A", position 2 "B" and position 3 an empty text, then stops as no
    // "^" is left. Pieces past fieldCount are dropped.
    qsizetype begin = 0;
    for (int k = 0; k <= fieldCount; ++k) {
        const qsizetype end = line.indexOf(QLatin1Char('^'), begin);
        if (k > 0)
            record.SetFileField(k, line.mid(begin, (end < 0 ? line.size() : end) - begin).toString());
        if (end < 0)
            return;
        begin = end + 1;
    }
}

// Calls back with every line of the text that holds more than spaces and control characters; a line
// ends at CR LF, a lone CR or a lone LF.
template <typename TCallback> void ForEachRecordLine(const QString& text, TCallback callback)
{
    // The lines handed to the callback are views into this text, so the callback must copy what it
    // keeps.
    const QStringView all(text);
    qsizetype begin = 0;
    while (begin < all.size()) {
        qsizetype end = begin;
        while (end < all.size() && all[end] != QLatin1Char('\r') && all[end] != QLatin1Char('\n'))
            ++end;
        const QStringView line = all.mid(begin, end - begin);
        if (!IsBlankLine(line))
            callback(line);
        // CR LF is skipped as one break. At the end of the text this steps one past the size,
        // which ends the loop.
        begin =
            end + (end + 1 < all.size() && all[end] == QLatin1Char('\r') && all[end + 1] == QLatin1Char('\n')
                       ? 2
                       : 1);
    }
}

} // namespace

QString FieldForLine(const QString& value)
{
    QString result = value;
    // CR LF must go first, or it would turn into "$$$$". "a^b" becomes "a%5Eb". The results hold
    // none of the replaced characters, so escaping a value twice changes nothing more.
    result.replace(QLatin1String("\r\n"), QLatin1String("$$"));
    result.replace(QLatin1Char('\r'), QLatin1String("$$"));
    result.replace(QLatin1Char('\n'), QLatin1String("$$"));
    result.replace(QLatin1Char('^'), QLatin1String("%5E"));
    return result;
}

QString BuildRecordLine(const QStringList& fields)
{
    // The leading "^" closes the empty piece 0, so the first field lands at position 1 when
    // FillFromLine reads the line back.
    QString line = QStringLiteral("^");
    for (const QString& field : fields) {
        line += FieldForLine(field);
        line += QLatin1Char('^');
    }
    return line;
}

QStringList TDProject::FileFields() const
{
    // This order is the file format and must match the pointers in SetFileField; moving an entry
    // in one of them would shuffle the fields of saved files.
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
    const QString path = DataDir() + QLatin1String(ProjectsFileName);
    if (!QFile::exists(path))
        return;
    const QString text = ReadText(path);
    TPasswordReader passwords;
    ForEachRecordLine(text, [&](QStringView line) {
        auto project = std::make_unique<TDProject>();
        FillFromLine(line, ProjectFieldCount, *project);
        passwords.Read(project->Password, *project);
        // Taken in a statement of its own: inside the Add call the pointer might be moved from
        // before the name is read.
        const QString key = UpperAscii(project->ProjName);
        Add(key, std::move(project));
    });
}

void TDProjects::SaveAll() const
{
    PrepareSave()();
}

std::function<void()> TDProjects::PrepareSave() const
{
    // The lines and the path are fixed now, so the returned function writes the store as it stood
    // here, even if records change before it runs.
    QStringList lines;
    lines.reserve(Count());
    for (int i = 0; i < Count(); ++i) {
        QStringList fields = Record(i).FileFields();
        // Position 6 is index 5: the password in the form PasswordToFile gives replaces the one
        // from FileFields before the line is built.
        fields[PasswordPosition - 1] = PasswordToFile(Record(i));
        lines.append(BuildRecordLine(fields));
    }
    return [path = DataDir() + QLatin1String(ProjectsFileName), lines] { WriteTextLines(path, lines); };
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
    const QString dat = DataDir() + QLatin1String(DirectoriesFileName);
    if (!QFile::exists(dat))
        return;
    QByteArray plain;
    const TDecryptStatus status = ReadDataFile(dat, plain);
    // A damaged file may have given part of its content, so any status but Ok stops here, before a
    // cut list can enter the store.
    if (status != TDecryptStatus::Ok)
        throw EFileError(QStringLiteral("The directory list \"%1\" could not be read (%2).")
                             .arg(dat, status == TDecryptStatus::WrongPassPhrase
                                           ? QStringLiteral("it was saved under another pass phrase")
                                           : QStringLiteral("the file is damaged")));
    ForEachRecordLine(DecodeText(plain), [&](QStringView line) {
        auto directory = std::make_unique<TDDirectory>();
        FillFromLine(line, DirectoryFieldCount, *directory);
        const QString key = UpperAscii(directory->Title);
        Add(key, std::move(directory));
    });
}

void TDDirectories::SaveAll() const
{
    PrepareSave()();
}

std::function<void()> TDDirectories::PrepareSave() const
{
    // Copies of the records, held by a shared pointer, so that copying the returned std::function
    // does not copy the whole list again.
    auto records = std::make_shared<std::vector<TDDirectory>>();
    records->reserve(size_t(Count()));
    for (int i = 0; i < Count(); ++i)
        records->push_back(Record(i));
    // Read here and not in the returned function: an overlong pass phrase throws from PrepareSave,
    // and a later change of the setting does not affect this save.
    const QByteArray passPhrase = DataPassPhraseBytes(ProgramSettings().DataPassPhrase);
    return [records, dir = DataDir(), passPhrase] {
        QStringList lines;
        lines.reserve(qsizetype(records->size()));
        for (const TDDirectory& directory : *records)
            lines.append(BuildRecordLine(directory.FileFields()));
        // Directories.dat is replaced only once the new envelope is complete.
        WriteDataFileWith(dir + QLatin1String(DirectoriesFileName), EncodeTextLines(lines), passPhrase);
    };
}
