#pragma once

#include <QApplication>
#include <functional>

// The application object: an exception that leaves an event handler is shown to the user and the
// program goes on.
class TQuillonApplication : public QApplication
{
    Q_OBJECT

public:
    TQuillonApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Where errors go; by default a message box.
    std::function<void(const QString&)> ErrorReporter;

    // Prepares the process before the application object exists (web engine sandbox when root).
    static void PrepareEnvironment();
};
