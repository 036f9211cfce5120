#include "store/UStores.h"

#include "base/UDataDir.h"
#include "base/UErrors.h"
#include "base/UFiles.h"
#include "base/USettings.h"
#include "base/UText.h"
#include "store/UDataFiles.h"
#include "store/UPasswords.h"
#include "store/UStringPool.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr int ProjectFieldCount = 16;
constexpr int DirectoryFieldCount = 7;
constexpr int PasswordPosition = 6;

// Hands position k (1-based) of a record line its piece: every "^" ends a piece, piece 0 stands before
// the first one, and positions the line does not reach stay empty. Works on views of the file's text, so
// only the values themselves are copied.
template <typename TRecord> void FillFromLine(QStringView line, int fieldCount, TRecord& record)
{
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
    const QStringView all(text);
    qsizetype begin = 0;
    while (begin < all.size()) {
        qsizetype end = begin;
        while (end < all.size() && all[end] != QLatin1Char('\r') && all[end] != QLatin1Char('\n'))
            ++end;
        const QStringView line = all.mid(begin, end - begin);
        if (!IsBlankLine(line))
            callback(line);
        begin =
            end + (end + 1 < all.size() && all[end] == QLatin1Char('\r') && all[end + 1] == QLatin1Char('\n')
                       ? 2
                       : 1);
    }
}

// The same for the bytes of a text file, each line decoded on its own (DecodeTextLine), so the file is
// never held as one decoded text.
template <typename TCallback> void ForEachRecordLine(QByteArrayView all, TCallback callback)
{
    QString line;
    qsizetype begin = 0;
    while (begin < all.size()) {
        qsizetype end = begin;
        while (end < all.size() && all[end] != '\r' && all[end] != '\n')
            ++end;
        DecodeTextLineInto(all.sliced(begin, end - begin), line);
        if (!IsBlankLine(line))
            callback(QStringView(line));
        begin = end + (end + 1 < all.size() && all[end] == '\r' && all[end + 1] == '\n' ? 2 : 1);
    }
}

// Positions 1 and 2 (title, address) are the record's own, laid side by side (TTextBlocks); the others mostly
// repeat across a long list and are shared, a pool for each position (TColumnPools).
class TDirectoryPools
{
public:
    QString Value(int position, QStringView value)
    {
        return position < CategoryField ? FOwnTexts.Add(value)
                                        : FPools.Intern(size_t(position - CategoryField), value);
    }

private:
    TTextBlocks FOwnTexts;
    TColumnPools<DirectoryFieldCount - 2> FPools;
};

// Where each position of a record line goes among a directory's attributes (positions 3 to 7).
constexpr std::array<QString TDirectoryAttributes::*, DirectoryFieldCount - 2> AttributeAtPosition = {
    &TDirectoryAttributes::Category, &TDirectoryAttributes::Type, &TDirectoryAttributes::PageRank,
    &TDirectoryAttributes::AlexaRank, &TDirectoryAttributes::Reserved};

void FillDirectoryFromLine(QStringView line, TDirectoryPools& pools, TDirectoryAttributesPool& shared,
                           TDDirectory& directory)
{
    TDirectoryAttributes attributes;
    qsizetype begin = 0;
    for (int k = 0; k <= DirectoryFieldCount; ++k) {
        const qsizetype end = line.indexOf(QLatin1Char('^'), begin);
        if (k > 0) {
            QString value = pools.Value(k, line.mid(begin, (end < 0 ? line.size() : end) - begin));
            if (k == TitleField)
                directory.Title = std::move(value);
            else if (k == AddressField)
                directory.URL = std::move(value);
            else
                attributes.*AttributeAtPosition[size_t(k - CategoryField)] = std::move(value);
        }
        if (end < 0)
            break;
        begin = end + 1;
    }
    directory.SetAttributes(shared.Share(std::move(attributes)));
}

bool NeedsLineEscape(const QString& value)
{
    return std::any_of(value.cbegin(), value.cend(), [](QChar c) {
        return c == QLatin1Char('^') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    });
}

// The record line of the directory, CR LF included, appended to text.
void AppendDirectoryLine(const TDDirectory& directory, QString& text)
{
    text += QLatin1Char('^');
    for (const QString* field : {&directory.Title, &directory.URL, &directory.Category(), &directory.Type(),
                                 &directory.PageRank(), &directory.AlexaRank(), &directory.Reserved()}) {
        text += NeedsLineEscape(*field) ? FieldForLine(*field) : *field;
        text += QLatin1Char('^');
    }
    text += QLatin1String("\r\n");
}

// Directories.dat's plain content in UTF-8, made in slices so the whole list is never held as UTF-16.
QByteArray DirectoriesFileContent(const TDDirectories& records)
{
    constexpr qsizetype SliceLength = 64 * 1024;
    qsizetype estimate = 0;
    for (int i = 0; i < records.Count(); ++i) {
        const TDDirectory& directory = records.Record(i);
        estimate += directory.Title.size() + directory.URL.size() + directory.Category().size() +
                    directory.Type().size() + directory.PageRank().size() + directory.AlexaRank().size() +
                    directory.Reserved().size() + 10;
    }
    QByteArray content;
    // Room for the envelope around it too, so encrypting needs no second buffer.
    const qsizetype room = estimate + estimate / 8 + 64;
    content.reserve(room);
    QString slice;
    slice.reserve(SliceLength + 1024);
    for (int i = 0; i < records.Count(); ++i) {
        AppendDirectoryLine(records.Record(i), slice);
        if (slice.size() >= SliceLength) {
            content += slice.toUtf8();
            slice.resize(0);
        }
    }
    content += slice.toUtf8();
    return content;
}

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

namespace {

// The project's options in its Reserved field: words separated by ";", unknown ones kept.
constexpr auto FirstLinesOption = "first-lines";

QStringList ProjectOptions(const QString& reserved)
{
    return reserved.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

} // namespace

bool TDProject::AlwaysFirstLines() const
{
    return ProjectOptions(Reserved).contains(QLatin1String(FirstLinesOption));
}

void TDProject::SetAlwaysFirstLines(bool always)
{
    QStringList options = ProjectOptions(Reserved);
    options.removeAll(QLatin1String(FirstLinesOption));
    if (always)
        options.append(QLatin1String(FirstLinesOption));
    Reserved = options.join(QLatin1Char(';'));
}

void TDProjects::LoadAll()
{
    TakeAll(PrepareLoad()());
}

std::function<TDProjects()> TDProjects::PrepareLoad()
{
    return [path = DataDir() + QLatin1String(ProjectsFileName)] {
        TDProjects projects;
        projects.LoadFile(path);
        return projects;
    };
}

void TDProjects::LoadFile(const QString& path)
{
    if (!UserFileExists(path))
        return;
    const QString text = DecodeText(ReadUserFileBytes(path));
    TPasswordReader passwords;
    ForEachRecordLine(text, [&](QStringView line) {
        auto project = std::make_unique<TDProject>();
        FillFromLine(line, ProjectFieldCount, *project);
        passwords.Read(project->Password, *project);
        Add(std::move(project));
    });
}

void TDProjects::SaveAll() const
{
    PrepareSave()();
}

std::function<void()> TDProjects::PrepareSave() const
{
    QStringList lines;
    lines.reserve(Count());
    for (int i = 0; i < Count(); ++i) {
        QStringList fields = Record(i).FileFields();
        fields[PasswordPosition - 1] = PasswordToFile(Record(i));
        lines.append(BuildRecordLine(fields));
    }
    return [path = DataDir() + QLatin1String(ProjectsFileName), lines] {
        WriteUserFile(path, EncodeTextLines(lines));
    };
}

namespace {

// What a new record shares until one of its attributes is set.
const QSharedDataPointer<TDirectoryAttributes>& NoAttributes()
{
    static const QSharedDataPointer<TDirectoryAttributes> none(new TDirectoryAttributes);
    return none;
}

} // namespace

TDDirectory::TDDirectory() : FAttributes(NoAttributes()) {}

TDDirectory::TDDirectory(TDDirectory&& other) noexcept
    : Title(std::move(other.Title)), URL(std::move(other.URL)), FAttributes(other.FAttributes)
{
}

TDDirectory& TDDirectory::operator=(TDDirectory&& other) noexcept
{
    Title = std::move(other.Title);
    URL = std::move(other.URL);
    FAttributes = other.FAttributes;
    return *this;
}

QStringList TDDirectory::FileFields() const
{
    return {Title, URL, Category(), Type(), PageRank(), AlexaRank(), Reserved()};
}

const QString& TDDirectory::FileField(int position) const
{
    if (position == TitleField)
        return Title;
    if (position == AddressField)
        return URL;
    return FAttributes.constData()->*AttributeAtPosition.at(size_t(position - CategoryField));
}

void TDDirectory::SetFileField(int position, const QString& value)
{
    if (position == TitleField)
        Title = value;
    else if (position == AddressField)
        URL = value;
    else
        FAttributes.data()->*AttributeAtPosition.at(size_t(position - CategoryField)) = value;
}

size_t qHash(const TDirectoryAttributes& attributes, size_t seed)
{
    return qHashMulti(seed, attributes.Category, attributes.Type, attributes.PageRank, attributes.Reserved,
                      attributes.AlexaRank);
}

QSharedDataPointer<TDirectoryAttributes> TDirectoryAttributesPool::Share(TDirectoryAttributes&& values)
{
    if (FVerdict.GivenUp())
        return QSharedDataPointer<TDirectoryAttributes>(new TDirectoryAttributes(std::move(values)));
    auto found = FShared.constFind(values);
    if (found == FShared.cend())
        found = FShared.insert(values,
                               QSharedDataPointer<TDirectoryAttributes>(new TDirectoryAttributes(values)));
    const QSharedDataPointer<TDirectoryAttributes> shared = *found;
    if (!FVerdict.StillPays(FShared.size()))
        FShared.clear();
    return shared;
}

void TDDirectories::LoadAll()
{
    TakeAll(PrepareLoad()());
}

std::function<TDDirectories()> TDDirectories::PrepareLoad()
{
    return [path = DataDir() + QLatin1String(DirectoriesFileName),
            passPhrase = DataPassPhraseBytes(ProgramSettings().DataPassPhrase)] {
        TDDirectories directories;
        directories.LoadFile(path, passPhrase);
        return directories;
    };
}

void TDDirectories::AddLines(QByteArrayView text)
{
    TDirectoryPools pools;
    TDirectoryAttributesPool shared;
    ForEachRecordLine(text, [&](QStringView line) {
        auto directory = std::make_unique<TDDirectory>();
        FillDirectoryFromLine(line, pools, shared, *directory);
        Add(std::move(directory));
    });
}

void TDDirectories::LoadFile(const QString& dat, const QByteArray& passPhrase)
{
    if (!UserFileExists(dat))
        return;
    QByteArray plain;
    const TDecryptStatus status = ReadUserDataFileWith(dat, plain, passPhrase);
    if (status != TDecryptStatus::Ok)
        throw EFileError(
            QCoreApplication::translate("UStores", "The directory list \"%1\" could not be read (%2).")
                .arg(dat,
                     status == TDecryptStatus::WrongPassPhrase
                         ? QCoreApplication::translate("UStores", "it was saved under another pass phrase")
                         : QCoreApplication::translate("UStores", "the file is damaged")));
    QByteArrayView text(plain);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    Reserve(Count() + int(text.count('\n')) + 1);
    AddLines(text);
}

void TDDirectories::SaveAll() const
{
    PrepareSave()();
}

std::function<void()> TDDirectories::PrepareSave() const
{
    // The file's text is made here, in UTF-8: a third of the memory a copy of the records would take, and
    // about the time such a copy costs; encrypting and writing are left to the job.
    // The job encrypts the text where it lies, so it can run only once.
    auto content = std::make_shared<std::optional<QByteArray>>(DirectoriesFileContent(*this));
    const QByteArray passPhrase = DataPassPhraseBytes(ProgramSettings().DataPassPhrase);
    return [content, dir = DataDir(), passPhrase] {
        if (!*content)
            throw EQuillonError(
                QCoreApplication::translate("UStores", "The directory list was already written."));
        QByteArray plain = std::move(**content);
        content->reset();
        // Directories.dat is replaced only once the new envelope is complete.
        WriteUserDataFileWith(dir + QLatin1String(DirectoriesFileName), std::move(plain), passPhrase);
    };
}
