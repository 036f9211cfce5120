#pragma once

// Reading and writing whole files, the user's own files among them.

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reads a whole file; throws EFileError when it exists but cannot be read.
QByteArray ReadFileBytes(const QString& path);
// Reads a whole file as text; throws EFileError when it exists but cannot be read.
QString ReadText(const QString& path);
// Reads a whole file as lines; throws EFileError when it exists but cannot be read.
QStringList ReadTextLines(const QString& path);
// Every file Quillon writes goes through TSafeSave (base/USafeSave.h): the old file is replaced only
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
