/*
 * Builds, signs and checks the text that lists the files of an update. For writing, ManifestBody
 * turns a manifest into bytes and SignManifest appends a signature over exactly those bytes. For
 * reading, ReadSignedManifest cuts the received bytes at the signature line, verifies what comes
 * before it and only then passes that part to ParseManifestBody. What the user must hear about
 * leaves as EUpdateError, while VerifyDetached and DecodeKey answer malformed input with false or
 * an empty array.
 */
#include "news/UUpdateSigning.h"

#include "news/UUpdateCheck.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <sodium.h>

namespace {

void InitSodium()
{
    // sodium_init returns 1 when the library is already running, so calling this before each
    // operation is cheap and only a negative result is a failure.
    if (sodium_init() < 0)
        throw EUpdateError(
            QCoreApplication::translate("UUpdateSigning", "The signature library could not be started."));
}

QList<QByteArray> Lines(const QByteArray& text)
{
    // Both "\n" and "\r\n" endings are read. This tolerance is for parsing alone: the signature
    // covers the raw bytes, so a file whose line endings were converted no longer verifies.
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// Start of the "[SIGNATURE]" line, or -1.
qsizetype SignatureLineStart(const QByteArray& file)
{
    const QByteArray header = SignatureSectionLine;
    if (file.startsWith(header))
        return 0;
    // The leading newline ties the match to the start of a line, and the + 1 leaves that newline
    // in the signed part. For "a\n[SIGNATURE]" the match is at 1 and the result is 2, so the body
    // is "a\n".
    const qsizetype at = file.indexOf("\n" + header);
    return at < 0 ? -1 : at + 1;
}

// Gives the decoded signature, or an empty array unless the section is the header and exactly one
// Ed25519 line; blank lines are ignored.
QByteArray SignatureOf(const QByteArray& signatureSection)
{
    QByteArray signature;
    bool first = true;
    for (const QByteArray& raw : Lines(signatureSection)) {
        const QByteArray line = raw.trimmed();
        if (first) { // the header line itself
            first = false;
            // SignatureLineStart compares only the beginning of the line, so a line such as
            // "[SIGNATURE]x" gets this far and is refused here.
            if (line != SignatureSectionLine)
                return {};
            continue;
        }
        if (line.isEmpty())
            continue;
        // A second signature line makes the whole section invalid instead of replacing the first.
        if (!line.startsWith("Ed25519=") || !signature.isEmpty())
            return {};
        // "Ed25519=" is 8 characters long, so the base64 text starts at index 8. A character
        // outside base64 makes the decoder return an empty array, which the size check then
        // refuses.
        signature = QByteArray::fromBase64(line.mid(8), QByteArray::AbortOnBase64DecodingErrors);
        if (signature.size() != crypto_sign_BYTES)
            return {};
    }
    return signature;
}

TUpdateFile ParseFileLine(const QString& path, const QString& value)
{
    // The 64 hex digits give the 32 bytes of the digest and must be lower case, as toHex writes
    // them. At most 15 digits of size keep the value below 10^15, so toLongLong cannot overflow.
    // The optional " x" marks an executable file.
    static const QRegularExpression pattern(QStringLiteral("^([0-9a-f]{64}) ([0-9]{1,15})( x)?$"));
    const QRegularExpressionMatch match = pattern.match(value);
    if (!IsSafeUpdatePath(path) || !match.hasMatch())
        throw EUpdateError(
            QCoreApplication::translate("UUpdateSigning",
                                        "The update information lists the file \"%1\" in a form that is "
                                        "not allowed.")
                .arg(path));
    return {path, QByteArray::fromHex(match.captured(1).toLatin1()), match.captured(2).toLongLong(),
            match.capturedLength(3) > 0};
}

// Does not return, and the callers depend on it: ParseManifestBody goes straight on to use the
// line it has just tested.
[[noreturn]] void Malformed(const QString& why)
{
    throw EUpdateError(QCoreApplication::translate("UUpdateSigning",
                                                   "The update information is not in the expected form: %1.")
                           .arg(why));
}

} // namespace

bool IsSafeUpdatePath(const QString& path)
{
    static const QRegularExpression component(QStringLiteral("^[A-Za-z0-9_+-][A-Za-z0-9._+-]*$"));
    if (path.isEmpty() || path.size() > 1024)
        return false;
    // Splitting keeps empty parts, and the pattern needs at least one character, so "/a", "a//b"
    // and "a/" are all refused.
    for (const QString& part : path.split(QLatin1Char('/')))
        if (!component.match(part).hasMatch())
            return false;
    return path != QLatin1String(UpdateInfoFileName);
}

QByteArray Sha256Of(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray Sha256OfFile(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the device to its end and returns false on a read error, so a failure halfway
    // is reported like a file that cannot be opened.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw EUpdateError(
            QCoreApplication::translate("UUpdateSigning", "The file \"%1\" could not be read.").arg(path));
    return hash.result();
}

TSigningKeyPair GenerateSigningKeyPair()
{
    InitSodium();
    TSigningKeyPair pair;
    // libsodium writes through bare pointers and is told no length, so both arrays need their full
    // size before the call.
    pair.PublicKey.resize(crypto_sign_PUBLICKEYBYTES);
    pair.SecretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pair.PublicKey.data()),
                        reinterpret_cast<unsigned char*>(pair.SecretKey.data()));
    return pair;
}

QByteArray SignDetached(const QByteArray& message, const QByteArray& secretKey)
{
    InitSodium();
    // The library reads a fixed number of bytes from the key pointer; a shorter array would be
    // read past its end.
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        throw EUpdateError(
            QCoreApplication::translate("UUpdateSigning", "The secret key has the wrong size."));
    QByteArray signature(crypto_sign_BYTES, '\0');
    // The null pointer declines the signature length, which is always crypto_sign_BYTES here.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}

bool VerifyDetached(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey)
{
    InitSodium();
    // A wrong size counts as a failed verification, not as an exception, and must be caught before
    // the pointers are handed over.
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       size_t(message.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

QByteArray DecodeKey(const QString& text, qsizetype expectedSize)
{
    // Trimming lets a key file end in a newline. A key of the wrong length comes back empty, and
    // ReadSignedManifest turns an empty public key away.
    const QByteArray key =
        QByteArray::fromBase64(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return key.size() == expectedSize ? key : QByteArray();
}

// Any change to the order, spacing or line endings here changes the signed bytes. A file line
// reads "bin/tool=<64 hex digits> 1200 x". Values are written unchecked; ParseManifestBody is
// where the rules are applied.
QByteArray ManifestBody(const TUpdateManifest& manifest)
{
    QByteArray body = "[APPLICATION]\r\nName=" + manifest.Name.toUtf8() +
                      "\r\nVersion=" + manifest.Version.toUtf8() + "\r\n\r\n[FILES]\r\n";
    for (const TUpdateFile& file : manifest.Files)
        body += file.Path.toUtf8() + '=' + file.Sha256.toHex() + ' ' + QByteArray::number(file.Size) +
                (file.Executable ? " x" : "") + "\r\n";
    return body + "\r\n";
}

QByteArray SignManifest(const TUpdateManifest& manifest, const QByteArray& secretKey)
{
    // The same array is signed and written out. It ends in a newline, so the signature header
    // starts its own line and SignatureLineStart cuts at exactly this length.
    const QByteArray body = ManifestBody(manifest);
    return body + SignatureSectionLine + "\r\nEd25519=" + SignDetached(body, secretKey).toBase64() + "\r\n";
}

TUpdateManifest ParseManifestBody(const QByteArray& body)
{
    TUpdateManifest manifest;
    QString section;
    QSet<QString> seenApplicationKeys;
    QSet<QString> seenPaths;
    for (const QByteArray& raw : Lines(body)) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Section names are matched without regard to case, and a section may be opened again;
            // the sets of seen keys span the whole body, so repeats are still found.
            section = line.mid(1, line.size() - 2).trimmed().toUpper();
            if (section != QLatin1String("APPLICATION") && section != QLatin1String("FILES"))
                Malformed(QCoreApplication::translate("UUpdateSigning", "unknown section %1").arg(line));
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Covers a line without "=" (-1), one with an empty key (0) and any entry before the first
        // section header.
        if (eq <= 0 || section.isEmpty())
            Malformed(QCoreApplication::translate("UUpdateSigning", "the line \"%1\"").arg(line));
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (section == QLatin1String("FILES")) {
            if (seenPaths.contains(key))
                Malformed(QCoreApplication::translate("UUpdateSigning", "\"%1\" is listed twice").arg(key));
            seenPaths.insert(key);
            manifest.Files.append(ParseFileLine(key, value));
            continue;
        }
        // Application keys ignore case, so "Name" and "name" count as a repeat; file paths are
        // compared exactly. Unknown keys are accepted and dropped, but may not repeat either.
        const QString name = key.toLower();
        if (seenApplicationKeys.contains(name))
            Malformed(QCoreApplication::translate("UUpdateSigning", "the key %1 is given twice").arg(key));
        seenApplicationKeys.insert(name);
        if (name == QLatin1String("name"))
            manifest.Name = value;
        else if (name == QLatin1String("version"))
            manifest.Version = value;
    }
    // Tested after the loop because the sections may come in either order. A missing name is
    // accepted.
    if (!IsVersionText(manifest.Version))
        Malformed(QCoreApplication::translate("UUpdateSigning", "no version"));
    if (manifest.Files.isEmpty())
        Malformed(QCoreApplication::translate("UUpdateSigning", "no files"));
    return manifest;
}

TUpdateManifest ReadSignedManifest(const QByteArray& fileBytes, const QByteArray& publicKey)
{
    // Tested first, so that a missing or malformed key gets its own message and is not reported as
    // a signature that does not match.
    if (publicKey.size() != PublicKeySize)
        throw EUpdateError(QCoreApplication::translate(
            "UUpdateSigning", "No valid publisher key is configured (UpdatePublicKey)."));
    const qsizetype signatureAt = SignatureLineStart(fileBytes);
    if (signatureAt < 0)
        throw EUpdateError(
            QCoreApplication::translate("UUpdateSigning", "The update information is not signed."));
    const QByteArray body = fileBytes.left(signatureAt);
    const QByteArray signature = SignatureOf(fileBytes.mid(signatureAt));
    if (signature.isEmpty())
        throw EUpdateError(QCoreApplication::translate(
            "UUpdateSigning", "The signature of the update information is not in the expected form."));
    if (!VerifyDetached(body, signature, publicKey))
        throw EUpdateError(QCoreApplication::translate(
            "UUpdateSigning", "The signature of the update information does not match the "
                              "publisher's key."));
    // Must stay behind the verification, and must read the very bytes that were verified.
    return ParseManifestBody(body);
}
