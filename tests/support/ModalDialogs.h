#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs an action on the next modal dialog of the given type once it is shown, so a test can drive a
// dialog that a command opens with exec(). Gives up after about two seconds when none appears.
template <typename TDialog> void WhenModal(std::function<void(TDialog&)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    auto ticksLeft = std::make_shared<int>(400);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action, ticksLeft] {
        auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
        if (!dialog && --*ticksLeft > 0)
            return;
        timer->stop();
        timer->deleteLater();
        if (dialog)
            action(*dialog);
    });
    timer->start();
}
