// Linked into every GUI test: the process is prepared as the program prepares itself (the web engine's
// sandbox is off only when running as root) before the test's application object exists.

#include "app/TQuillonApplication.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

// An installed copy keeps the user's files in the user's data folder: a test never reaches the real one.
QTemporaryDir& UserDataHome()
{
    static QTemporaryDir dir;
    return dir;
}

const bool EnvironmentPrepared = [] {
    TQuillonApplication::PrepareEnvironment();
    qputenv("XDG_DATA_HOME", QFile::encodeName(UserDataHome().path()));
    return true;
}();

// The test's application object speaks the program's English (its plural forms) too.
void InstallTranslations()
{
    TQuillonApplication::InstallTranslations();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallTranslations)
