#pragma once

#include "store/UUtils.h"

#include <QByteArray>
#include <QString>

// The encrypted data files under an explicit pass phrase; ReadDataFile, WriteDataFile, DecryptDataFile and
// EncryptDataFile use the program setting DataPassPhrase. Everything is decrypted and encrypted in memory.

// The pass phrase as the cipher takes it (UTF-8 bytes). Throws EQuillonError when it is over 128 bytes.
QByteArray DataPassPhraseBytes(const QString& passPhrase);

TDecryptStatus ReadDataFileWith(const QString& path, QByteArray& plain, const QByteArray& passPhrase);
void WriteDataFileWith(const QString& path, QByteArray plain, const QByteArray& passPhrase);
// The same for the user's own files (Directories.dat, the last news id): no link is followed, anything but a
// regular file is refused with EFileError, and the file written is readable by the user alone.
TDecryptStatus ReadUserDataFileWith(const QString& path, QByteArray& plain, const QByteArray& passPhrase);
void WriteUserDataFileWith(const QString& path, QByteArray plain, const QByteArray& passPhrase);
TDecryptStatus ReadUserDataFile(const QString& path, QByteArray& plain);
void WriteUserDataFile(const QString& path, QByteArray plain);
// Throws EFileError when the source cannot be read or the target cannot be written.
TDecryptStatus DecryptDataFileWith(const QString& source, const QString& target,
                                   const QByteArray& passPhrase);
void EncryptDataFileWith(const QString& source, const QString& target, const QByteArray& passPhrase);
// Decrypts without keeping the content.
TDecryptStatus CheckDataFile(const QString& source, const QByteArray& passPhrase);
