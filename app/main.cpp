#include "app/FMain.h"
#include "app/TQuillonApplication.h"
#include "store/UUtils.h"
#include "updater/UUpdater.h"

#include <QLockFile>

int main(int argc, char** argv)
{
    TQuillonApplication::PrepareEnvironment();
    TQuillonApplication app(argc, argv);
    // Held while the program runs, so the updater knows when the files are free to replace.
    QLockFile running(ProgramDir() + QLatin1String(InstanceLockFileName));
    running.setStaleLockTime(0);
    running.tryLock(0);
    TfrmMain frmMain;
    app.ErrorReporter = [&frmMain](const QString& message) { frmMain.ReportError(message); };
    frmMain.show();
    return app.exec();
}
