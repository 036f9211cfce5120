#pragma once

#include <QByteArray>
#include <QString>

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
