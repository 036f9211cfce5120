#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The program folder: every file Quillon keeps is named by appending a fixed name to it.
QString ProgramDir();
// Tests point the program at a temporary folder; the program itself never moves it.
void SetProgramDir(const QString& dir);
// Whether files can be created in the program folder (a read-only one still loads and shows everything).
bool IsProgramDirWritable();
// Whether files can be made in the folder (false on a read-only mount, even for root).
bool IsFolderWritable(const QString& dir);

// Upper-cases the ASCII letters a to z and nothing else: the key rule of both stores.
QString UpperAscii(const QString& text);
QString LowerAscii(const QString& text);
// Removes characters of code 32 or below from both ends.
QString TrimControl(const QString& text);
// True when the text holds nothing but spaces and control characters.
bool IsBlankLine(QStringView text);
// Case-insensitive (ASCII letters only) search, as the marker readers need.
qsizetype IndexOfAsciiCI(const QString& haystack, const QString& needle, qsizetype from = 0);

void SplitByChar(QChar separator, const QString& text, QStringList& target);
QString EncodeMultiline(const QString& text);
// "$$" back to CR LF, as the readers of multi-line fields do.
QString DecodeMultiline(const QString& text);
QByteArray DecodeHexEscapes(const QByteArray& text);
QString ExtractTagValue(const QString& startMarker, const QString& endMarker, QString& text);

// Text files: written as UTF-8. A line that is not valid UTF-8 is read as Windows-1252, so one stray byte
// never changes how the other lines read.
QString DecodeText(const QByteArray& bytes);
// One line of such a file (without its line end), decided alone.
QString DecodeTextLine(QByteArrayView line);
QString DecodeWindows1252(const QByteArray& bytes);
QByteArray EncodeWindows1252(const QString& text);
QStringList SplitLines(const QString& text);
// Each line in UTF-8, ended by CR LF.
QByteArray EncodeTextLines(const QStringList& lines);
// Reads a whole file; throws EFileError when it exists but cannot be read.
QByteArray ReadFileBytes(const QString& path);
// Reads a whole file as text; throws EFileError when it exists but cannot be read.
QString ReadText(const QString& path);
// Reads a whole file as lines; throws EFileError when it exists but cannot be read.
QStringList ReadTextLines(const QString& path);
// Every file Quillon writes goes through TSafeSave (store/USafeSave.h): the old file is replaced only
// once the new one is complete on disk. Both throw EFileError naming the file and the reason.
void WriteTextLines(const QString& path, const QStringList& lines);
void WriteFileAtomically(const QString& path, const QByteArray& content);

// The user's own files (projects, directories, the last news id) are opened without following links: a name
// that holds anything but a regular file is refused with EFileError and left as it is, and what is written is
// readable by the user alone.
// Whether anything is at the name, a link to nothing included.
bool UserFileExists(const QString& path);
QByteArray ReadUserFileBytes(const QString& path);
void WriteUserFile(const QString& path, const QByteArray& content);
// Makes an existing user file readable by the user alone (files of earlier versions were readable by all);
// anything but a regular file is left alone.
void RestrictUserFile(const QString& path);

// The encrypted data files (".dat") under the program setting DataPassPhrase. The program decrypts and
// encrypts them in memory: no plain copy of their content is ever written beside them.
enum class TDecryptStatus
{
    Ok,
    WrongPassPhrase,
    Damaged
};
// The content: empty under a wrong pass phrase, what could be decrypted from a damaged file. Throws
// EFileError when the file cannot be read.
TDecryptStatus ReadDataFile(const QString& path, QByteArray& plain);
// Encrypts the content and replaces the file through TSafeSave.
void WriteDataFile(const QString& path, QByteArray plain);
// File to file, for the data tool and for tests that prepare files: the target is written whatever the
// status (empty under a wrong pass phrase). Both throw EFileError when a file cannot be read or written.
TDecryptStatus DecryptDataFile(const QString& source, const QString& target);
void EncryptDataFile(const QString& source, const QString& target);
