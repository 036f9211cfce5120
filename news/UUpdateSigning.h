#pragma once

#include "base/UErrors.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The signed update information file: the APPLICATION section the update check reads, a FILES section
// with each file's SHA-256 digest and size, and a SIGNATURE section with an Ed25519 signature over every
// byte that comes before the "[SIGNATURE]" line. docs/updates.md describes the format.
class EUpdateError : public EQuillonError
{
public:
    using EQuillonError::EQuillonError;
};

struct TUpdateFile
{
    QString Path;      // relative to the program folder, "/" between folders
    QByteArray Sha256; // 32 bytes
    qint64 Size = 0;
    bool Executable = false;
};

struct TUpdateManifest
{
    QString Name;
    QString Version;
    QList<TUpdateFile> Files;
};

struct TSigningKeyPair
{
    QByteArray PublicKey; // 32 bytes
    QByteArray SecretKey; // 64 bytes
};

inline constexpr auto SignatureSectionLine = "[SIGNATURE]";

// A plain relative file name inside the program folder: folders and names of letters, digits, ".", "_",
// "+" and "-", none starting with "." (so no "..", no hidden names), no absolute path, no backslash.
bool IsSafeUpdatePath(const QString& path);

QByteArray Sha256Of(const QByteArray& bytes);
// Streams the file; throws EUpdateError when it cannot be read.
QByteArray Sha256OfFile(const QString& path);

TSigningKeyPair GenerateSigningKeyPair();
QByteArray SignDetached(const QByteArray& message, const QByteArray& secretKey);
bool VerifyDetached(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);
// Keys travel as base64 text (the UpdatePublicKey setting, the secret key file); empty when malformed.
QByteArray DecodeKey(const QString& text, qsizetype expectedSize);
inline constexpr qsizetype PublicKeySize = 32;
inline constexpr qsizetype SecretKeySize = 64;

// The bytes the signature covers, and the whole file with its signature.
QByteArray ManifestBody(const TUpdateManifest& manifest);
QByteArray SignManifest(const TUpdateManifest& manifest, const QByteArray& secretKey);

// Checks the signature against the publisher's key, then reads the signed part strictly. Throws
// EUpdateError with a message for the user when the file is unsigned, wrongly signed or malformed.
TUpdateManifest ReadSignedManifest(const QByteArray& fileBytes, const QByteArray& publicKey);
// Reads the signed part without the signature (the publisher's own checks).
TUpdateManifest ParseManifestBody(const QByteArray& body);
