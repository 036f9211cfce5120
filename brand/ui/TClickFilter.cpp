/*
 * Reports a left-button release inside a watched widget and lets the event travel on.
 */
#include "brand/ui/TClickFilter.h"

#include <QMouseEvent>
#include <QWidget>

bool TClickFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const auto* widget = qobject_cast<QWidget*>(watched);
        // A release dragged outside the widget, say at x = -3, emits nothing.
        if (mouse->button() == Qt::LeftButton && widget &&
            widget->rect().contains(mouse->position().toPoint()))
            emit clicked(watched);
    }
    return QObject::eventFilter(watched, event);
}
