#include "app/FMain.h"
#include "app/TQuillonApplication.h"

int main(int argc, char** argv)
{
    TQuillonApplication::PrepareEnvironment();
    TQuillonApplication app(argc, argv);
    TfrmMain frmMain;
    app.ErrorReporter = [&frmMain](const QString& message) { frmMain.ReportError(message); };
    frmMain.show();
    return app.exec();
}
