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
// Throws EFileError when the source cannot be read or the target cannot be written.
TDecryptStatus DecryptDataFileWith(const QString& source, const QString& target,
                                   const QByteArray& passPhrase);
void EncryptDataFileWith(const QString& source, const QString& target, const QByteArray& passPhrase);
// Decrypts without keeping the content.
TDecryptStatus CheckDataFile(const QString& source, const QByteArray& passPhrase);
