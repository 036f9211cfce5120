#pragma once

#include <QString>

class TDProject;
class TDProjects;

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <optional>

// The password's way into and out of Projects.dat: the only place that knows its stored form. A password is
// sealed when it is stored (the project editor's Ok), never while saving. The sealed form ("$QP2$") is a
// TSealingKey value: the passwords of a file share one salt, so reading them costs one PBKDF2 derivation per
// secret, each has its own random nonce and authentication code, and new passwords are sealed under the salt
// of the file read. The older form ("$QP1$", an envelope and a derivation per password) is still read, and
// sealed anew at start (SealClearTextPasswords).

// The value Projects.dat keeps for the password. Never seals and never needs the key: a password is
// sealed when it is stored (SealPassword), an unopenable sealed value is written back as it was read,
// and a clear-text password from an older file that could not be sealed yet is written back as it came.
QString PasswordToFile(const TDProject& project);
void PasswordFromFile(const QString& fileValue, TDProject& project);

// Seals the record's password with the user's key unless its sealed form is at hand (an empty password
// needs none). Throws EQuillonError saying why when no key can be had; the record is then unchanged.
void SealPassword(TDProject& project);
// True when the record's password goes to the file sealed (or is empty).
bool PasswordSealed(const TDProject& project);
// Seals the passwords an older Projects.dat held in clear text or in the older sealed form (one key
// derivation each); answers whether any was sealed. Asks for the secret and derives the key once, so it
// costs little more than a save however many passwords there are. Throws EQuillonError when no key can
// be had.
bool SealClearTextPasswords(TDProjects& projects);
// The names of the projects whose sealed password none of the user's keys opens.
QStringList ProjectsWithUnreadablePasswords(const TDProjects& projects);

// Reads the passwords of a whole file, asking for the user's secrets (Secret Service, key file) once. The
// passwords of a file share one salt, and a derived key is kept for the process (in memory only), so a
// file costs one key derivation per secret, not one per password.
class TPasswordReader
{
public:
    void Read(const QString& fileValue, TDProject& project);

private:
    std::optional<QList<QByteArray>> FSecrets;
};
