#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The random per-user secret that seals the passwords of Projects.dat. It lives in the desktop's Secret
// Service where one answers, else in a key file that only the user can read. It is never built in.

// The folder of the key file: $QUILLON_KEY_DIR when set, else ~/.config/Quillon.
QString KeyDirectory();
inline constexpr auto KeyFileName = "password.key";

// Every secret that may open a sealed value; creates none.
QList<QByteArray> ExistingUserSecrets();
// The secret to seal with, created on first use. Throws EFileError when no secret can be kept.
QByteArray SealingUserSecret();
