#pragma once

#include "store/UUtils.h"

#include <QByteArray>
#include <QString>

class QIODevice;

// The encrypted data files under an explicit pass phrase; DecryptDataFile and EncryptDataFile use the
// program setting DataPassPhrase.

// The pass phrase as the cipher takes it (UTF-8 bytes). Throws EQuillonError when it is over 128 bytes.
QByteArray DataPassPhraseBytes(const QString& passPhrase);

// Decrypts one envelope of the given length from source into target (null: only checks).
TDecryptStatus DecryptDataDevice(QIODevice& source, qint64 length, QIODevice* target,
                                 const QByteArray& passPhrase);
// Throws EFileError when the source cannot be read or the target cannot be written.
TDecryptStatus DecryptDataFileWith(const QString& source, const QString& target,
                                   const QByteArray& passPhrase);
void EncryptDataFileWith(const QString& source, const QString& target, const QByteArray& passPhrase);
TDecryptStatus CheckDataFile(const QString& source, const QByteArray& passPhrase);
