#include "store/UUserSecret.h"

#include "base/UErrors.h"
#include "store/USecretService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int SecretBytes = 32;
// Two hex digits per byte: 32 bytes give 64 characters.
constexpr int SecretTextLength = 2 * SecretBytes;

QString KeyFilePath()
{
    return KeyDirectory() + QLatin1Char('/') + QLatin1String(KeyFileName);
}

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Fills eight 32-bit words from the system's generator. toHex() writes lower-case digits, the only
// letters IsSecretText accepts.
QByteArray NewSecret()
{
    quint32 words[SecretBytes / 4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray secret = QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
    std::memset(words, 0, sizeof words);
    return secret;
}

// An empty text fails on its length, so callers need no separate test for a service that returned
// nothing.
bool IsSecretText(const QByteArray& text)
{
    if (text.size() != SecretTextLength)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Reads the key file; an empty result when there is none. The file is the user's alone: looser rights
// left by someone else are tightened, a file of another owner is refused.
QByteArray ReadKeyFile()
{
    const QByteArray path = QFile::encodeName(KeyFilePath());
    // With O_NOFOLLOW a link at this name is an error, not a missing file, so it throws below
    // instead of leading to a new key.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        throw EFileError(QCoreApplication::translate("UUserSecret", "Cannot read the password key \"%1\": %2")
                             .arg(KeyFilePath(), SystemError()));
    }
    struct stat info
    {
    };
    // Larger than the 64 digits and line end of a good file, so surplus digits are read too and
    // fail the length check instead of being cut off.
    QByteArray text(128, '\0');
    // Stays -1 when the file is refused or the read fails; the text then becomes empty and ends in
    // the "not usable" error, after the descriptor is closed.
    ssize_t got = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid()) {
        if (info.st_mode & 077)
            ::fchmod(fd, 0600);
        got = ::read(fd, text.data(), size_t(text.size()));
    }
    ::close(fd);
    text.truncate(got < 0 ? 0 : got);
    // Drops the line end that CreateKeyFile writes after the digits.
    text = text.trimmed();
    if (!IsSecretText(text))
        throw EFileError(QCoreApplication::translate("UUserSecret", "The password key \"%1\" is not usable.")
                             .arg(KeyFilePath()));
    return text;
}

void MakeKeyDirectory()
{
    const QString dir = KeyDirectory();
    if (QFileInfo(dir).isDir())
        return;
    // Only the parents are made here, with default rights; the key folder itself needs mkdir() to
    // start out as 0700. EEXIST is accepted because another process may create it after the check
    // above.
    QDir().mkpath(QFileInfo(dir).absolutePath());
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST)
        throw EFileError(QCoreApplication::translate("UUserSecret", "Cannot create the folder \"%1\": %2")
                             .arg(dir, SystemError()));
}

// Creates the key file with rights for the user alone from the first byte on. The new file appears under
// its name complete or not at all; when another process got there first, its key is used.
QByteArray CreateKeyFile(const QByteArray& secret)
{
    MakeKeyDirectory();
    // The temporary file sits beside the final name because link() cannot cross file systems.
    // mkstemp() replaces the X's in this buffer.
    QByteArray temporary = QFile::encodeName(KeyFilePath() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(temporary.data()); // mode 0600
    if (fd < 0)
        throw EFileError(
            QCoreApplication::translate("UUserSecret", "Cannot create the password key in \"%1\": %2")
                .arg(KeyDirectory(), SystemError()));
    const QByteArray content = secret + '\n';
    // A short write counts as a failure, and fsync() comes before the link so that the final name
    // never stands for content still unwritten.
    const bool written =
        ::write(fd, content.constData(), size_t(content.size())) == content.size() && ::fsync(fd) == 0;
    ::close(fd);
    // link() fails with EEXIST where rename() would replace the file, so processes starting
    // together all end up with the first key.
    const bool linked =
        written && ::link(temporary.constData(), QFile::encodeName(KeyFilePath()).constData()) == 0;
    // Saved because unlink() may change errno, and put back below for SystemError().
    const int linkError = errno;
    ::unlink(temporary.constData());
    if (linked)
        return secret;
    if (written && linkError == EEXIST)
        return ReadKeyFile();
    errno = linkError;
    throw EFileError(QCoreApplication::translate("UUserSecret", "Cannot create the password key \"%1\": %2")
                         .arg(KeyFilePath(), SystemError()));
}

} // namespace

QString KeyDirectory()
{
    const QString overridden = qEnvironmentVariable("QUILLON_KEY_DIR");
    // cleanPath() drops a trailing "/", so KeyFilePath() can add its own: "/tmp/k/" becomes
    // "/tmp/k".
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillon");
}

QList<QByteArray> ExistingUserSecrets()
{
    QList<QByteArray> secrets;
    const TSecretServiceAnswer service = LookupServiceSecret();
    if (IsSecretText(service.Secret))
        secrets.append(service.Secret);
    try {
        const QByteArray fromFile = ReadKeyFile();
        if (!fromFile.isEmpty() && !secrets.contains(fromFile))
            secrets.append(fromFile);
    } catch (const EFileError&) {
        // An unreadable key opens nothing; the values it sealed are kept as they are.
    }
    return secrets;
}

QByteArray SealingUserSecret()
{
    const TSecretServiceAnswer service = LookupServiceSecret();
    if (IsSecretText(service.Secret))
        return service.Secret;
    // An unusable key file throws here rather than falling through to a new secret, which could
    // not open what the old one sealed.
    const QByteArray fromFile = ReadKeyFile();
    if (!fromFile.isEmpty())
        return fromFile;
    const QByteArray secret = NewSecret();
    if (service.Answered && StoreServiceSecret(secret))
        return secret;
    return CreateKeyFile(secret);
}
