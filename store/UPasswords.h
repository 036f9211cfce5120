#pragma once

#include <QString>

class TDProject;

#include <QByteArray>
#include <QList>
#include <optional>

// The password's way into and out of Projects.dat: the only place that knows its stored form.
QString PasswordToFile(const TDProject& project);
void PasswordFromFile(const QString& fileValue, TDProject& project);

// Reads the passwords of a whole file, asking for the user's secrets (Secret Service, key file) once.
class TPasswordReader
{
public:
    void Read(const QString& fileValue, TDProject& project);

private:
    std::optional<QList<QByteArray>> FSecrets;
};
