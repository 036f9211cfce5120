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

// A password is a few bytes: a small work buffer will do.
constexpr int PasswordBufferSize = 4096;

// The pass phrase made of the per-user secret: its first 31 characters (124 random bits) keep the
// envelope at AES-128, whose key derivation costs half that of AES-256, once for every password read.
QByteArray PassPhraseOf(const QByteArray& secret)
{
    return secret.left(31);
}

// The password sealed in the envelope of the encrypted data files, the per-user secret as pass phrase.
QString Seal(const QString& password, const QByteArray& secret)
{
    QBuffer source;
    source.setData(password.toUtf8());
    source.open(QIODevice::ReadOnly);
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    TEncryption encryption(PassPhraseOf(secret), PasswordBufferSize);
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
    TEncryption encryption(PassPhraseOf(secret), PasswordBufferSize);
    if (!encryption.DecryptStream(source, &target, envelope.size()))
        return false;
    password = QString::fromUtf8(target.data());
    return true;
}

bool TryOpen(const QString& fileValue, const QList<QByteArray>& secrets, QString& password)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        fileValue.mid(qsizetype(strlen(ProtectedMark))).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    for (const QByteArray& secret : secrets)
        if (Open(*decoded, secret, password))
            return true;
    return false;
}

} // namespace

QString PasswordToFile(const TDProject& project)
{
    if (project.Password.isEmpty())
        return project.UnreadablePassword;
    if (PasswordSealed(project))
        return project.SealedPassword;
    return project.Password;
}

bool PasswordSealed(const TDProject& project)
{
    return project.Password.isEmpty() ||
           (!project.SealedPassword.isEmpty() && project.Password == project.SealedPasswordOpensTo);
}

void SealPassword(TDProject& project)
{
    if (PasswordSealed(project))
        return;
    const QString sealed = Seal(project.Password, SealingUserSecret());
    project.SealedPassword = sealed;
    project.SealedPasswordOpensTo = project.Password;
    project.UnreadablePassword.clear();
}

bool SealClearTextPasswords(TDProjects& projects)
{
    bool sealed = false;
    for (int i = 0; i < projects.Count(); ++i) {
        if (PasswordSealed(projects.Record(i)))
            continue;
        SealPassword(projects.Record(i));
        sealed = true;
    }
    return sealed;
}

QStringList ProjectsWithUnreadablePasswords(const TDProjects& projects)
{
    QStringList names;
    for (int i = 0; i < projects.Count(); ++i)
        if (projects.Record(i).Password.isEmpty() && !projects.Record(i).UnreadablePassword.isEmpty())
            names.append(projects.Record(i).ProjName);
    return names;
}

void PasswordFromFile(const QString& fileValue, TDProject& project)
{
    TPasswordReader().Read(fileValue, project);
}

void TPasswordReader::Read(const QString& fileValue, TDProject& project)
{
    // The caller may pass the record's own field.
    const QString value = fileValue;
    project.Password.clear();
    project.UnreadablePassword.clear();
    project.SealedPassword.clear();
    project.SealedPasswordOpensTo.clear();
    if (!IsProtected(value)) {
        project.Password = value;
        return;
    }
    if (!FSecrets)
        FSecrets = ExistingUserSecrets();
    QString password;
    if (TryOpen(value, *FSecrets, password)) {
        project.Password = password;
        project.SealedPassword = value;
        project.SealedPasswordOpensTo = password;
    } else {
        project.UnreadablePassword = value;
    }
}
