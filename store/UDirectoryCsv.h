#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TDDirectories;

// The directory list as CSV, as the export writes it: a header row naming Title, URL, Category, Type, PR and
// Alexa, then one directory a row. The list import (UListImport) reads it back, as any other list.

// The columns the export writes, in order.
QStringList DirectoryCsvHeader();

// Writes every directory of the list, in list order; throws EFileError when the file cannot be written.
void ExportDirectoriesToCsv(const QString& path, const TDDirectories& directories);

// The address as an http or https address: "http://" is put before one without a scheme (as the browser
// reads it). Empty when it names another scheme or no host.
QString WebAddress(const QString& text);
