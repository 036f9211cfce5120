#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TDDirectories;

// The directory list as CSV: a header row naming Title, URL, Category, Type, PR and Alexa (any order, any
// letter case; Title and URL are required, other columns are passed over), then one directory a row.

struct TCsvImportIssue
{
    int Line = 0; // the line the row begins on
    QString Title;
    QString Reason;
};

struct TDirectoryImport
{
    int Added = 0;
    QList<TCsvImportIssue> Skipped; // the title is in the list already, or earlier in the file
    QList<TCsvImportIssue> Refused; // malformed, no title or address, or an address that is not http/https
};

// The columns the export writes, in order.
QStringList DirectoryCsvHeader();

// Adds the file's new directories at the end of the list, in file order; the caller saves the list. The file
// is read as UTF-8 (Windows-1252 when it is not valid UTF-8); a cell exported with a formula guard loses it.
// Values are trimmed and made safe for the list's record lines (line breaks as "$$", "^" as "%5E"), as the
// list would store them anyway; a title or address that spans lines is refused. An address without a scheme
// gets "http://". Throws EFileError when the file cannot be read or has no header naming Title and URL;
// then the list is unchanged.
TDirectoryImport ImportDirectoriesFromCsv(const QString& path, TDDirectories& directories);
TDirectoryImport ImportDirectoriesFromCsvText(const QString& text, TDDirectories& directories);

// Writes every directory of the list, in list order; throws EFileError when the file cannot be written.
void ExportDirectoriesToCsv(const QString& path, const TDDirectories& directories);

// The address as an http or https address: "http://" is put before one without a scheme (as the browser
// reads it). Empty when it names another scheme or no host.
QString WebAddress(const QString& text);
