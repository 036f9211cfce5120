#pragma once

#include "news/UUpdateSigning.h"

#include <QByteArray>

// Update information files for tests: a body as the publisher writes it, and a signature around any
// body, so that a malformed one can be signed too.
inline QByteArray UpdateInfoBody(const QByteArray& version)
{
    return "[APPLICATION]\r\nName=Quillon\r\nVersion=" + version +
           "\r\n\r\n[FILES]\r\nQuillon=" + Sha256Of("new").toHex() + " 3 x\r\n\r\n";
}

inline QByteArray SignedUpdateInfo(const QByteArray& body, const QByteArray& secretKey)
{
    return body + SignatureSectionLine + "\r\nEd25519=" + SignDetached(body, secretKey).toBase64() + "\r\n";
}
