#include "store/UPasswords.h"

#include "base/UErrors.h"
#include "crypto/Envelope.h"
#include "crypto/SealingKey.h"
#include "store/UStores.h"
#include "store/UUserSecret.h"

#include <QBuffer>
#include <QCoreApplication>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Tells a sealed value from a clear-text password of an older file. The older sealed form ("$QP1$") is
// one envelope of its own per password, salt included, so each costs a key derivation to open; it is still
// read, and sealed anew in the current form ("$QP2$"), where the passwords of a file share the salt and
// so the derived key, and each has a nonce of its own.
constexpr auto ProtectedMark = "$QP2$";
constexpr auto EnvelopeMark = "$QP1$";

// A password is a few bytes: a small work buffer will do.
constexpr int PasswordBufferSize = 4096;

// The pass phrase made of the per-user secret: its first 31 characters (124 random bits) keep the
// envelope at AES-128, whose key derivation costs half that of AES-256.
QByteArray PassPhraseOf(const QByteArray& secret)
{
    return secret.left(31);
}

std::optional<QByteArray> DecodedAfter(const QString& fileValue, const char* mark)
{
    const auto decoded = QByteArray::fromBase64Encoding(fileValue.mid(qsizetype(strlen(mark))).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? std::optional<QByteArray>(*decoded) : std::nullopt;
}

// The keys this process derived, by pass phrase and salt, kept in memory only (never written anywhere).
// New passwords are sealed with the salt of the file already read where there is one, so a file keeps a
// single salt and loading it costs one key derivation per pass phrase however many passwords it holds.
class TKeyCache
{
public:
    using TKey = std::shared_ptr<const TSealingKey>;

    TKey KeyFor(const QByteArray& passPhrase, const QByteArray& salt)
    {
        const std::lock_guard<std::mutex> lock(FLock);
        TKey& key = FKeys[{passPhrase, salt}];
        if (!key)
            key = std::make_shared<const TSealingKey>(passPhrase, salt);
        return key;
    }

    void AdoptForSealing(const QByteArray& passPhrase, const TKey& key)
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FSealing.try_emplace(passPhrase, key);
    }

    TKey SealingKeyFor(const QByteArray& passPhrase)
    {
        {
            const std::lock_guard<std::mutex> lock(FLock);
            const auto found = FSealing.find(passPhrase);
            if (found != FSealing.end())
                return found->second;
        }
        const TKey key = KeyFor(passPhrase, TSealingKey::NewSalt(passPhrase.size()));
        AdoptForSealing(passPhrase, key);
        return SealingKeyFor(passPhrase);
    }

private:
    std::mutex FLock;
    std::map<std::pair<QByteArray, QByteArray>, TKey> FKeys;
    std::map<QByteArray, TKey> FSealing;
};

TKeyCache& Keys()
{
    static TKeyCache keys;
    return keys;
}

QString Seal(const QString& password, const TSealingKey& key)
{
    const QByteArray sealed = key.Seal(password.toUtf8());
    if (sealed.isEmpty())
        throw EQuillonError(QCoreApplication::translate("UPasswords", "A password could not be sealed."));
    return QLatin1String(ProtectedMark) + QString::fromLatin1(sealed.toBase64());
}

bool OpenSealed(const QString& fileValue, const QList<QByteArray>& secrets, QString& password)
{
    const std::optional<QByteArray> sealed = DecodedAfter(fileValue, ProtectedMark);
    if (!sealed)
        return false;
    for (const QByteArray& secret : secrets) {
        const QByteArray passPhrase = PassPhraseOf(secret);
        const QByteArray salt = TSealingKey::SaltOf(*sealed, passPhrase.size());
        if (salt.isEmpty())
            continue;
        const TKeyCache::TKey key = Keys().KeyFor(passPhrase, salt);
        if (const std::optional<QByteArray> plain = key->Open(*sealed)) {
            Keys().AdoptForSealing(passPhrase, key);
            password = QString::fromUtf8(*plain);
            return true;
        }
    }
    return false;
}

bool OpenEnvelope(const QByteArray& envelope, const QByteArray& secret, QString& password)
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

bool OpenOlderEnvelope(const QString& fileValue, const QList<QByteArray>& secrets, QString& password)
{
    const std::optional<QByteArray> envelope = DecodedAfter(fileValue, EnvelopeMark);
    if (!envelope)
        return false;
    for (const QByteArray& secret : secrets)
        if (OpenEnvelope(*envelope, secret, password))
            return true;
    return false;
}

void SealWith(TDProject& project, const TSealingKey& key)
{
    project.SealedPassword = Seal(project.Password, key);
    project.SealedPasswordOpensTo = project.Password;
    project.UnreadablePassword.clear();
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
    SealWith(project, *Keys().SealingKeyFor(PassPhraseOf(SealingUserSecret())));
}

bool SealClearTextPasswords(TDProjects& projects)
{
    // The secret is asked for once (the Secret Service is a round trip) and the key derived once.
    TKeyCache::TKey key;
    for (int i = 0; i < projects.Count(); ++i) {
        if (PasswordSealed(projects.Record(i)))
            continue;
        if (!key)
            key = Keys().SealingKeyFor(PassPhraseOf(SealingUserSecret()));
        SealWith(projects.Record(i), *key);
    }
    return key != nullptr;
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
    const bool sealed = value.startsWith(QLatin1String(ProtectedMark));
    if (!sealed && !value.startsWith(QLatin1String(EnvelopeMark))) {
        project.Password = value;
        return;
    }
    if (!FSecrets)
        FSecrets = ExistingUserSecrets();
    QString password;
    if (sealed ? OpenSealed(value, *FSecrets, password) : OpenOlderEnvelope(value, *FSecrets, password)) {
        project.Password = password;
        // A password in the older form has no sealed form yet: SealClearTextPasswords gives it one.
        if (sealed) {
            project.SealedPassword = value;
            project.SealedPasswordOpensTo = password;
        }
    } else {
        project.UnreadablePassword = value;
    }
}
