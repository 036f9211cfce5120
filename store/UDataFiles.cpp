#include "store/UDataFiles.h"

#include "crypto/AesLib.h"
#include "store/UErrors.h"
#include "store/USettings.h"

#include <QFile>
#include <QSaveFile>

namespace {

void OpenSource(QFile& file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open \"%1\": %2").arg(file.fileName(), file.errorString()));
}

void OpenTarget(QSaveFile& file)
{
    if (!file.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("Cannot create \"%1\": %2").arg(file.fileName(), file.errorString()));
}

void CommitTarget(QSaveFile& file)
{
    if (!file.commit())
        throw EFileError(QStringLiteral("Cannot write \"%1\": %2").arg(file.fileName(), file.errorString()));
}

// Reading the source or writing the target failed: that is a file error, not a verdict on the content.
void ThrowOnIoFailure(TEncryption::TFailure failure, const QFile& source, const QSaveFile* target)
{
    if (failure == TEncryption::TFailure::ReadError)
        throw EFileError(
            QStringLiteral("Cannot read \"%1\": %2").arg(source.fileName(), source.errorString()));
    if (failure == TEncryption::TFailure::WriteError && target)
        throw EFileError(
            QStringLiteral("Cannot write \"%1\": %2").arg(target->fileName(), target->errorString()));
}

TDecryptStatus StatusOf(TEncryption::TFailure failure)
{
    switch (failure) {
    case TEncryption::TFailure::None:
        return TDecryptStatus::Ok;
    case TEncryption::TFailure::WrongPassPhrase:
        return TDecryptStatus::WrongPassPhrase;
    default:
        return TDecryptStatus::Damaged;
    }
}

// Checked before any file is opened, so nothing is created or changed.
void RefuseLongPassPhrase(const QByteArray& passPhrase)
{
    if (passPhrase.size() > qsizetype(MaxPassPhraseLength))
        throw EQuillonError(
            QStringLiteral("The data pass phrase is %1 bytes long; at most %2 bytes are allowed.")
                .arg(passPhrase.size())
                .arg(MaxPassPhraseLength));
}

} // namespace

QByteArray DataPassPhraseBytes(const QString& passPhrase)
{
    const QByteArray bytes = passPhrase.toUtf8();
    RefuseLongPassPhrase(bytes);
    return bytes;
}

TDecryptStatus DecryptDataDevice(QIODevice& source, qint64 length, QIODevice* target,
                                 const QByteArray& passPhrase)
{
    RefuseLongPassPhrase(passPhrase);
    TEncryption encryption(passPhrase, DefaultBufferSize);
    encryption.DecryptStream(source, target, length);
    if (encryption.LastFailure() == TEncryption::TFailure::ReadError)
        throw EFileError(QStringLiteral("Cannot read the encrypted data: %1").arg(source.errorString()));
    if (encryption.LastFailure() == TEncryption::TFailure::WriteError)
        throw EFileError(QStringLiteral("Cannot write the decrypted data: %1").arg(target->errorString()));
    return StatusOf(encryption.LastFailure());
}

TDecryptStatus DecryptDataFileWith(const QString& source, const QString& target, const QByteArray& passPhrase)
{
    RefuseLongPassPhrase(passPhrase);
    QFile input(source);
    OpenSource(input);
    QSaveFile output(target);
    OpenTarget(output);
    TEncryption encryption(passPhrase, DefaultBufferSize);
    encryption.DecryptStream(input, &output, input.size());
    ThrowOnIoFailure(encryption.LastFailure(), input, &output);
    // A wrong pass phrase leaves the target empty; a damaged file leaves what could be decrypted.
    CommitTarget(output);
    return StatusOf(encryption.LastFailure());
}

void EncryptDataFileWith(const QString& source, const QString& target, const QByteArray& passPhrase)
{
    RefuseLongPassPhrase(passPhrase);
    QFile input(source);
    OpenSource(input);
    QSaveFile output(target);
    OpenTarget(output);
    TEncryption encryption(passPhrase, DefaultBufferSize);
    if (!encryption.EncryptStream(input, output)) {
        output.cancelWriting();
        throw EFileError(
            QStringLiteral("Cannot encrypt \"%1\" into \"%2\": %3")
                .arg(source, target,
                     output.error() != QFileDevice::NoError ? output.errorString() : input.errorString()));
    }
    CommitTarget(output);
}

TDecryptStatus CheckDataFile(const QString& source, const QByteArray& passPhrase)
{
    RefuseLongPassPhrase(passPhrase);
    QFile input(source);
    OpenSource(input);
    TEncryption encryption(passPhrase, DefaultBufferSize);
    encryption.DecryptStream(input, nullptr, input.size());
    ThrowOnIoFailure(encryption.LastFailure(), input, nullptr);
    return StatusOf(encryption.LastFailure());
}

TDecryptStatus DecryptDataFile(const QString& source, const QString& target)
{
    return DecryptDataFileWith(source, target, DataPassPhraseBytes(ProgramSettings().DataPassPhrase));
}

void EncryptDataFile(const QString& source, const QString& target)
{
    EncryptDataFileWith(source, target, DataPassPhraseBytes(ProgramSettings().DataPassPhrase));
}
