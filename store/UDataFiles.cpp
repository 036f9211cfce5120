#include "store/UDataFiles.h"

#include "base/UErrors.h"
#include "base/UFiles.h"
#include "base/USettings.h"
#include "crypto/Cipher.h"
#include "crypto/Envelope.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>

namespace {

TDecryptStatus StatusOf(TEncryption::TFailure failure)
{
    switch (failure) {
    case TEncryption::TFailure::None:
        return TDecryptStatus::Ok;
    case TEncryption::TFailure::WrongPassPhrase:
        return TDecryptStatus::WrongPassPhrase;
    // Every other failure counts as damage, a read error included, so CheckDataFile must single
    // out ReadError before it calls this.
    default:
        return TDecryptStatus::Damaged;
    }
}

// Checked before any file is opened, so nothing is created or changed.
void RefuseLongPassPhrase(const QByteArray& passPhrase)
{
    if (passPhrase.size() > qsizetype(MaxPassPhraseLength))
        throw EQuillonError(
            QCoreApplication::translate(
                "UDataFiles", "The data pass phrase is %1 bytes long; at most %2 bytes are allowed.")
                .arg(passPhrase.size())
                .arg(MaxPassPhraseLength));
}

// A wrong pass phrase leaves the content empty; a damaged envelope leaves what could be decrypted. The
// file's bytes become the content where they lie: a large list is held once, not twice.
TDecryptStatus DecryptBytes(QByteArray envelope, QByteArray& plain, const QByteArray& passPhrase)
{
    TEncryption encryption(passPhrase, 16);
    encryption.DecryptInPlace(envelope);
    // The content is handed over whatever the outcome, so callers must look at the status before
    // they use it.
    plain = std::move(envelope);
    return StatusOf(encryption.LastFailure());
}

// The path serves only the message. Callers encrypt while building the arguments of the write
// call, so a failure here throws before the target is touched.
QByteArray EncryptBytes(const QString& path, QByteArray plain, const QByteArray& passPhrase)
{
    TEncryption encryption(passPhrase, 16);
    if (!encryption.EncryptInPlace(plain))
        throw EQuillonError(QCoreApplication::translate(
                                "UDataFiles", "Cannot write \"%1\": its content could not be encrypted.")
                                .arg(path));
    return plain;
}

} // namespace

QByteArray DataPassPhraseBytes(const QString& passPhrase)
{
    // The limit applies to UTF-8 bytes, not letters: 65 letters of two bytes each make 130 and are
    // refused at a limit of 128.
    const QByteArray bytes = passPhrase.toUtf8();
    RefuseLongPassPhrase(bytes);
    return bytes;
}

TDecryptStatus ReadDataFileWith(const QString& path, QByteArray& plain, const QByteArray& passPhrase)
{
    RefuseLongPassPhrase(passPhrase);
    return DecryptBytes(ReadFileBytes(path), plain, passPhrase);
}

void WriteDataFileWith(const QString& path, QByteArray plain, const QByteArray& passPhrase)
{
    RefuseLongPassPhrase(passPhrase);
    WriteFileAtomically(path, EncryptBytes(path, std::move(plain), passPhrase));
}

TDecryptStatus ReadUserDataFileWith(const QString& path, QByteArray& plain, const QByteArray& passPhrase)
{
    RefuseLongPassPhrase(passPhrase);
    return DecryptBytes(ReadUserFileBytes(path), plain, passPhrase);
}

void WriteUserDataFileWith(const QString& path, QByteArray plain, const QByteArray& passPhrase)
{
    RefuseLongPassPhrase(passPhrase);
    WriteUserFile(path, EncryptBytes(path, std::move(plain), passPhrase));
}

// The pass phrase is taken from the settings at each call; nothing here keeps it.
TDecryptStatus ReadUserDataFile(const QString& path, QByteArray& plain)
{
    return ReadUserDataFileWith(path, plain, DataPassPhraseBytes(ProgramSettings().DataPassPhrase));
}

void WriteUserDataFile(const QString& path, QByteArray plain)
{
    WriteUserDataFileWith(path, std::move(plain), DataPassPhraseBytes(ProgramSettings().DataPassPhrase));
}

TDecryptStatus DecryptDataFileWith(const QString& source, const QString& target, const QByteArray& passPhrase)
{
    QByteArray plain;
    const TDecryptStatus status = ReadDataFileWith(source, plain, passPhrase);
    // The target is written whatever the status, so after a wrong pass phrase it is empty and
    // after damage it holds what could be decrypted. A caller that wants a file only from an
    // intact source reads first and writes on Ok, as the data tool does.
    WriteFileAtomically(target, plain);
    return status;
}

void EncryptDataFileWith(const QString& source, const QString& target, const QByteArray& passPhrase)
{
    // WriteDataFileWith checks the length too, but its arguments are evaluated first: without this
    // line the source would be read before the pass phrase is refused.
    RefuseLongPassPhrase(passPhrase);
    WriteDataFileWith(target, ReadFileBytes(source), passPhrase);
}

TDecryptStatus CheckDataFile(const QString& source, const QByteArray& passPhrase)
{
    RefuseLongPassPhrase(passPhrase);
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        throw EFileError(QCoreApplication::translate("UDataFiles", "Cannot open \"%1\": %2")
                             .arg(source, input.errorString()));
    TEncryption encryption(passPhrase, DefaultBufferSize);
    // With no output device the decrypted bytes are dropped, and the source is read as a stream
    // instead of being loaded whole like in the other functions.
    encryption.DecryptStream(input, nullptr, input.size());
    // Asked before StatusOf, which would report a failing disk as a damaged file.
    if (encryption.LastFailure() == TEncryption::TFailure::ReadError)
        throw EFileError(QCoreApplication::translate("UDataFiles", "Cannot read \"%1\": %2")
                             .arg(source, input.errorString()));
    return StatusOf(encryption.LastFailure());
}

TDecryptStatus ReadDataFile(const QString& path, QByteArray& plain)
{
    return ReadDataFileWith(path, plain, DataPassPhraseBytes(ProgramSettings().DataPassPhrase));
}

void WriteDataFile(const QString& path, QByteArray plain)
{
    WriteDataFileWith(path, std::move(plain), DataPassPhraseBytes(ProgramSettings().DataPassPhrase));
}

TDecryptStatus DecryptDataFile(const QString& source, const QString& target)
{
    return DecryptDataFileWith(source, target, DataPassPhraseBytes(ProgramSettings().DataPassPhrase));
}

void EncryptDataFile(const QString& source, const QString& target)
{
    EncryptDataFileWith(source, target, DataPassPhraseBytes(ProgramSettings().DataPassPhrase));
}
