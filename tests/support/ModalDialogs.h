#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Drives the next modal dialog of the given type that a command opens with exec(): the action runs once
// the dialog is the active modal widget. Lives as long as the test step; Ran tells whether a dialog came.
template <typename TDialog> class TModalScript
{
public:
    explicit TModalScript(std::function<void(TDialog&)> action) : FAction(std::move(action))
    {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] { Poll(); });
        FTimer.start();
    }
    TModalScript(const TModalScript&) = delete;
    TModalScript& operator=(const TModalScript&) = delete;

    bool Ran = false;

private:
    void Poll()
    {
        auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
        if (!dialog || Ran)
            return;
        Ran = true;
        FTimer.stop();
        FAction(*dialog);
    }

    std::function<void(TDialog&)> FAction;
    QTimer FTimer;
};
