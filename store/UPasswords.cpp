#include "store/UPasswords.h"

#include "crypto/AesLib.h"
#include "store/UErrors.h"
#include "store/UGeneral.h"
#include "store/UUserSecret.h"

#include <QBuffer>

namespace {

// Tells a sealed value from a clear-text password of an older file.
constexpr auto ProtectedMark = "$QP1$";

bool IsProtected(const QString& fileValue)
{
    return fileValue.startsWith(QLatin1String(ProtectedMark));
}

// The password sealed in the envelope of the encrypted data files, the per-user secret as pass phrase.
QString Seal(const QString& password, const QByteArray& secret)
{
    QBuffer source;
    source.setData(password.toUtf8());
    source.open(QIODevice::ReadOnly);
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    TEncryption encryption(secret, DefaultBufferSize);
    if (!encryption.EncryptStream(source, target))
        throw EQuillonError(QStringLiteral("A password could not be sealed."));
    return QLatin1String(ProtectedMark) + QString::fromLatin1(target.data().toBase64());
}

bool Open(const QByteArray& envelope, const QByteArray& secret, QString& password)
{
    QBuffer source;
    source.setData(envelope);
    source.open(QIODevice::ReadOnly);
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    TEncryption encryption(secret, DefaultBufferSize);
    if (!encryption.DecryptStream(source, &target, envelope.size()))
        return false;
    password = QString::fromUtf8(target.data());
    return true;
}

bool TryOpen(const QString& fileValue, QString& password)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        fileValue.mid(qsizetype(strlen(ProtectedMark))).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    for (const QByteArray& secret : ExistingUserSecrets())
        if (Open(*decoded, secret, password))
            return true;
    return false;
}

} // namespace

QString PasswordToFile(const TDProject& project)
{
    if (project.Password.isEmpty())
        return project.UnreadablePassword;
    return Seal(project.Password, SealingUserSecret());
}

void PasswordFromFile(const QString& fileValue, TDProject& project)
{
    // The caller may pass the record's own field.
    const QString value = fileValue;
    project.Password.clear();
    project.UnreadablePassword.clear();
    if (!IsProtected(value)) {
        project.Password = value;
        return;
    }
    QString password;
    if (TryOpen(value, password))
        project.Password = password;
    else
        project.UnreadablePassword = value;
}
