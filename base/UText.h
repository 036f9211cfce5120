#pragma once

// Text helpers: the stores' key rule, multi-line fields, markers, and the text files' encodings.

#include <QByteArray>
#include <QString>
#include <QStringList>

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
// The same into text, whose buffer a line of plain ASCII reuses: a reader of many lines allocates once.
void DecodeTextLineInto(QByteArrayView line, QString& text);
QString DecodeWindows1252(const QByteArray& bytes);
QByteArray EncodeWindows1252(const QString& text);
QStringList SplitLines(const QString& text);
// Each line in UTF-8, ended by CR LF.
QByteArray EncodeTextLines(const QStringList& lines);
