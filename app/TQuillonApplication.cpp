#include "app/TQuillonApplication.h"

#include "brand/USkin.h"
#include "store/UErrors.h"

#include <QMessageBox>
#include <unistd.h>

TQuillonApplication::TQuillonApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quillon"));
    ApplyDesignSkin();
    ErrorReporter = [](const QString& message) {
        QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), message);
    };
}

bool TQuillonApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EQuillonError& error) {
        ErrorReporter(error.Message());
    } catch (const std::exception& error) {
        ErrorReporter(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

void TQuillonApplication::PrepareEnvironment()
{
    // The web engine cannot start its sandbox as root.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
