#pragma once

#include <QString>

class TDProject;

// The password's way into and out of Projects.dat: the only place that knows its stored form.
QString PasswordToFile(const TDProject& project);
void PasswordFromFile(const QString& fileValue, TDProject& project);
