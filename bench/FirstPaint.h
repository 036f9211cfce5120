#pragma once

// Tells when a window was first put on the screen: a watched widget has painted while a condition held
// (for the main window: its list holds all its rows), and the window-system event that caused that paint
// has been handled to its end, which includes flushing the painted window to the screen. A timer or a
// queued call after show() fires before any of this.

#include "app/TQuillonApplication.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QWidget>
#include <functional>

class TFirstPaintApplication : public TQuillonApplication
{
public:
    using TQuillonApplication::TQuillonApplication;

    // onPainted runs once, after the first paint of widget (or of a widget inside it) that happens while
    // ready() holds.
    void WatchFirstPaint(QWidget* widget, std::function<bool()> ready, std::function<void()> onPainted)
    {
        FWatched = widget;
        FReady = std::move(ready);
        FOnPainted = std::move(onPainted);
        FPainted = false;
    }

    bool notify(QObject* receiver, QEvent* event) override
    {
        // Read before delivery: a posted event is gone once it has been handled.
        const bool watchedPaint = event->type() == QEvent::Paint && IsWatched(receiver);
        ++FDepth;
        const bool result = TQuillonApplication::notify(receiver, event);
        --FDepth;
        if (watchedPaint && !FPainted && FReady && FReady())
            FPainted = true;
        if (FPainted && FDepth == 0 && FOnPainted) {
            const std::function<void()> onPainted = std::move(FOnPainted);
            FOnPainted = nullptr;
            FWatched = nullptr;
            onPainted();
        }
        return result;
    }

private:
    bool IsWatched(QObject* receiver) const
    {
        if (!FWatched || !receiver->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(receiver);
        return widget == FWatched || FWatched->isAncestorOf(widget);
    }

    QWidget* FWatched = nullptr;
    std::function<bool()> FReady;
    std::function<void()> FOnPainted;
    bool FPainted = false;
    int FDepth = 0;
};

// The main window's directory list, whatever view class shows it.
inline QAbstractItemView* DirectoryListOf(QWidget* mainWindow)
{
    return mainWindow->findChild<QAbstractItemView*>(QStringLiteral("lvwItems"));
}

// True once the list holds at least rows rows.
inline bool ListHoldsRows(QAbstractItemView* list, int rows)
{
    return list && list->model() && list->model()->rowCount() >= rows;
}
