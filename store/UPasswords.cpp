#include "store/UPasswords.h"

#include "store/UGeneral.h"

// Clear text until the sealed form lands.
QString PasswordToFile(const TDProject& project)
{
    return project.Password.isEmpty() ? project.UnreadablePassword : project.Password;
}

void PasswordFromFile(const QString& fileValue, TDProject& project)
{
    project.Password = fileValue;
    project.UnreadablePassword.clear();
}
