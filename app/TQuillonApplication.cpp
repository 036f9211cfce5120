#include "app/TQuillonApplication.h"

#include "brand/ui/USkin.h"

#include <QIcon>
#include <QTranslator>
#include <unistd.h>

TQuillonApplication::TQuillonApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quillon"));
    InstallTranslations();
    // The resources live in a static library: they are pulled in by name.
    Q_INIT_RESOURCE(icons);
    // The program's own icon, until a brand gives its "main.ico".
    setWindowIcon(QIcon(QStringLiteral(":/icons/quillon.png")));
    ApplyDesignSkin();
}

void TQuillonApplication::InstallTranslations()
{
    auto* english = new QTranslator(qApp);
    if (english->load(QStringLiteral(":/i18n/quillon_en.qm")))
        QCoreApplication::installTranslator(english);
    else
        delete english;
}

void TQuillonApplication::PrepareEnvironment()
{
    // The web engine cannot start its sandbox as root.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
