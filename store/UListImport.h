#pragma once

#include "base/UCsv.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

class TDDirectories;
class TDDirectory;

// Directory lists as people keep them: CSV or TSV saved from a spreadsheet, a Markdown table in a README,
// a table copied from a spreadsheet (tab-separated text) or from a web page (HTML). Each column is given a
// meaning, guessed from its header and its values; the user may change any of them before anything is added.

enum class TListFormat
{
    Comma,
    Semicolon,
    Tab,
    Markdown,
    Html
};

enum class TListEncoding
{
    Utf8,
    Windows1252
};

enum class TColumnMeaning
{
    Ignored,
    Title,
    Address,
    Category,
    Type,
    PageRank,
    Alexa,
    // An authority figure (DA, DR, a score): goes where TListImportSettings::Scores says.
    Score
};
inline constexpr int ColumnMeaningCount = int(TColumnMeaning::Score) + 1;
// The words for a meaning, as a column's choice shows them.
QString ColumnMeaningCaption(TColumnMeaning meaning);

enum class TScoreTarget
{
    PageRank,
    Alexa,
    Ignored
};

struct TListRow
{
    int Line = 0; // the line of the source the row begins on
    QStringList Cells;
    // For each cell that held a link (Markdown, HTML), the link's address at the cell's position; else empty.
    QStringList Links;
    // The row names the columns of a table (a Markdown row above its "---" row, an HTML row of <th> cells).
    bool Header = false;
};

// Where a list comes from: a file, read in blocks, or text already in memory (the clipboard).
struct TListSource
{
    QString Path;
    QString Text;
    bool TextIsHtml = false;

    static TListSource File(const QString& path) { return {path, {}, false}; }
    static TListSource Clipboard(const QString& text, bool html) { return {{}, text, html}; }
    bool IsFile() const { return !Path.isEmpty(); }
};

// The first rows of a source as the settings read them, for the guesses and the preview.
struct TListSample
{
    QList<TListRow> Rows;
    QList<TCsvProblem> Malformed;
};

struct TListImportSettings
{
    TListFormat Format = TListFormat::Comma;
    TListEncoding Encoding = TListEncoding::Utf8;
    bool Header = true;
    QList<TColumnMeaning> Columns; // by the source's column position; a position beyond is ignored
    TScoreTarget Scores = TScoreTarget::PageRank;
};

// Guesses from the beginning of a source.
TListEncoding GuessListEncoding(QByteArrayView head);
// By the file name's extension where it tells (.tsv, .md, .html), else by the first lines' separators.
TListFormat GuessListFormat(const QString& fileName, QStringView head);
bool GuessHeaderRow(const QList<TListRow>& rows);
// One meaning per column; a meaning other than Ignored goes to one column at most.
QList<TColumnMeaning> GuessColumnMeanings(const QList<TListRow>& rows, bool header);
// Every guess for a source at once, from its first rows.
TListImportSettings GuessListSettings(const TListSource& source);

// Parsing. Markdown: the rows of every table in the text (lines between pipes, the "---" row passed over,
// links and emphasis taken off the cells' text). HTML: the rows of the page's top-level tables; the text of
// the cells, their first http or https link; nothing is fetched or run, and the reading is bounded.
QList<TListRow> ParseMarkdownTables(QStringView text, int firstLine = 1);
inline constexpr qsizetype MaxHtmlChars = 32 * 1024 * 1024;
inline constexpr int MaxListColumns = 256;
inline constexpr int MaxCellChars = 8192;
QList<TListRow> ParseHtmlTables(QStringView html, int maxRows = 1000000);
// The first rows of the source under the settings' format and encoding (the header row included).
// Throws EFileError when a file cannot be read.
TListSample ReadListSample(const TListSource& source, const TListImportSettings& settings, int maxRows = 200);

// What a site address is compared by for repeats: the host in small letters without "www." and a default
// port, then the path without its trailing slash, and the query; the scheme and a fragment do not count.
QString SiteAddressKey(QStringView address);
// A title as repeats compare it: letter case does not count.
QString TitleRepeatKey(QStringView title);

// A row's values as the list would hold them: title, address, category, type, PR and Alexa rank (the first
// six positions of TDirectoryField).
using TListedValues = std::array<QString, 6>;
// A row as the list would hold it: fills values and returns an empty text, or returns why the row is refused
// (no title, no web address, more values than the header has columns...).
QString ListedDirectory(const TListRow& row, const TListImportSettings& settings, int headerColumns,
                        TListedValues& values);

enum class TRepeatKind : quint8
{
    None,
    ListedAddress,
    ListedTitle,
    EarlierAddress,
    EarlierTitle
};

struct TListIssue
{
    int Line = 0;
    QString Title;
    QString Reason;
    QStringList Cells; // the row as the source had it (refused rows) or as it would be listed (repeats)
};

// The whole of a source read under the settings, checked against the list, and held until it is added.
// Reading happens on a worker thread; the list is only read when the import is made (on the list's thread)
// and changed only by AddTo, so a cancelled or failed read leaves it as it was.
class TListImport
{
    Q_DECLARE_TR_FUNCTIONS(TListImport)

public:
    explicit TListImport(const TDDirectories& existing);
    ~TListImport();
    TListImport(const TListImport&) = delete;
    TListImport& operator=(const TListImport&) = delete;

    // Reads every row (any thread). Stops early, holding nothing, when cancel is set; progress counts the
    // source's bytes (or characters) read out of total. Returns false when cancelled. Throws EFileError when
    // the file cannot be read.
    bool Read(const TListSource& source, const TListImportSettings& settings, const std::atomic<bool>& cancel,
              std::atomic<qint64>& progress, std::atomic<qint64>& total);

    int RowCount() const { return int(FDirectories.size()); }
    int RepeatCount() const { return FRepeatCount; }
    int RepeatsByAddress() const { return FRepeatsByAddress; }
    int NewCount() const { return RowCount() - FRepeatCount; }
    const QList<TListIssue>& Refused() const { return FRefused; }
    // The repeats with their reasons, in source order.
    QList<TListIssue> Repeats() const;
    QStringList SourceHeader() const { return FHeader; }

    // Moves the rows into the list at its end, in source order: the repeats too when addRepeats is set.
    // Returns how many were added; the import holds nothing afterwards.
    int AddTo(TDDirectories& list, bool addRepeats);

    // The rows left out (the repeats when they are skipped, and the refused rows) as CSV rows with a header:
    // line, reason, then the directory's six columns (repeats) or the source's own cells (refused).
    QList<QStringList> LeftOutRows(bool repeatsSkipped) const;

private:
    struct TKeys;
    void FindRepeats();

    std::unique_ptr<TKeys> FExisting;
    std::vector<std::unique_ptr<TDDirectory>> FDirectories;
    std::vector<int> FLines;
    std::vector<TRepeatKind> FRepeatKinds;
    std::vector<int> FRepeatOf; // the row (earlier rows) or the list position (listed ones) repeated
    int FRepeatCount = 0;
    int FRepeatsByAddress = 0;
    QList<TListIssue> FRefused;
    QStringList FHeader;
};
