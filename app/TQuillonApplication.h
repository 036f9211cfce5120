#pragma once

#include <QApplication>

// The application object: the program's name, icon and skin. Failures never reach it: handlers that can
// fail are connected through Guarded (base/UErrorGuard.h), which reports them in the window's message box.
class TQuillonApplication : public QApplication
{
    Q_OBJECT

public:
    TQuillonApplication(int& argc, char** argv);

    // Prepares the process before the application object exists (web engine sandbox when root).
    static void PrepareEnvironment();
    // The program's English translation, which holds its plural forms; the tests install it too.
    static void InstallTranslations();
};
