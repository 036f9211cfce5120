#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The program folder: every file Quillon keeps is named by appending a fixed name to it.
QString ProgramDir();
// Tests point the program at a temporary folder; the program itself never moves it.
void SetProgramDir(const QString& dir);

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

// Text files: UTF-8, read back as Windows-1252 when the bytes are not valid UTF-8.
QString DecodeText(const QByteArray& bytes);
QString DecodeWindows1252(const QByteArray& bytes);
QByteArray EncodeWindows1252(const QString& text);
QStringList SplitLines(const QString& text);
// Reads a whole file as text; throws EFileError when it exists but cannot be read.
QString ReadText(const QString& path);
// Reads a whole file as lines; throws EFileError when it exists but cannot be read.
QStringList ReadTextLines(const QString& path);
// Writes lines, each ended by CR LF, replacing the file atomically; throws EFileError on failure.
void WriteTextLines(const QString& path, const QStringList& lines);
void WriteFileAtomically(const QString& path, const QByteArray& content);

// The encrypted data files and their plain twins (".dat" and ".sim"). Both throw EFileError when the
// source cannot be opened or the target cannot be written. The status tells callers that care whether the
// twin can be trusted; callers that follow the silent contract ignore it.
enum class TDecryptStatus
{
    Ok,
    WrongPassPhrase,
    Damaged
};
TDecryptStatus DecryptDataFile(const QString& source, const QString& target);
void EncryptDataFile(const QString& source, const QString& target);
