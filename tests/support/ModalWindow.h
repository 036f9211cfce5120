#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs the action on the first visible top-level window of type T, once it appears: for driving a
// modal window from inside its exec(). Gives up after the time-out.
template <typename T>
void WhenWindowShown(QObject* context, std::function<void(T*)> action, int timeoutMs = 20000)
{
    auto* timer = new QTimer(context);
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, context, [timer, waited, action, timeoutMs] {
        *waited += timer->interval();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<T*>(widget); window && window->isVisible()) {
                timer->deleteLater();
                timer->stop();
                action(window);
                return;
            }
        }
        if (*waited >= timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
}
