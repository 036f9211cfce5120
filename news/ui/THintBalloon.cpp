/*
 * Shows a short text in a tool-tip window that goes away at the next input. The constructor sizes
 * it to the text and installs an application-wide event filter, which closes it on presses and
 * keys elsewhere. A click on the balloon takes another path: the release closes it and replays the
 * click on the owner's window below. Closing also deletes the object, but through the event loop,
 * so a handler that calls close() can still finish.
 */
#include "news/ui/THintBalloon.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <QWindow>

namespace {

constexpr int ShadowSize = 4;
constexpr int Padding = 6;

bool ClosesBalloon(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::KeyPress:
        return true;
    default:
        return false;
    }
}

// Measuring and painting must both use this form, or the text would not fit the fixed size; Text()
// still returns the original.
QString ShownText(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown;
}

} // namespace

// The balloon covers part of the news button it points at. A click must reach what lies below it, so the
// window lets input through where the window system allows it; where it still receives a click, it passes
// the click on itself.
THintBalloon::THintBalloon(const QString& text, QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput), FText(text)
{
    setObjectName(QStringLiteral("LMDMessageHint1"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(QToolTip::font());
    setPalette(QToolTip::palette());
    const QSize textSize = fontMetrics().size(0, ShownText(FText));
    // Padding goes on both sides, the shadow only right and below: a text 100 pixels wide gives a
    // window of 100 + 12 + 4 = 116.
    setFixedSize(textSize + QSize(2 * Padding + ShadowSize, 2 * Padding + ShadowSize));
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &THintBalloon::ApplicationStateChanged);
}

THintBalloon::~THintBalloon()
{
    qApp->removeEventFilter(this);
}

void THintBalloon::ShowAt(const QPoint& screenPoint)
{
    // Puts the right edge of the body, not of the shadow, on the point: at x = 500 a width of 116
    // gives a left edge of 388, and the body is 112 wide.
    move(screenPoint.x() - width() + ShadowSize, screenPoint.y());
    show();
}

bool THintBalloon::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the balloon itself closes it on release, when it is passed on.
    const bool onBalloon = watched == this || (windowHandle() && watched == windowHandle());
    // Mouse events reach the native window before the widget, so both count as the balloon. The
    // visibility test avoids closing again while deletion is pending. The event is not swallowed
    // and still reaches its target.
    if (!onBalloon && ClosesBalloon(event->type()) && isVisible())
        close();
    return QWidget::eventFilter(watched, event);
}

void THintBalloon::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void THintBalloon::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint screenPoint = event->globalPosition().toPoint();
    const Qt::MouseButton button = event->button();
    // Closed before the click is replayed, since the handler it triggers may open a dialog.
    close();
    PassClickOn(screenPoint, button);
}

void THintBalloon::PassClickOn(const QPoint& screenPoint, Qt::MouseButton button)
{
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    if (!window)
        return;
    QWidget* target = window->childAt(window->mapFromGlobal(screenPoint));
    if (!target)
        target = window;
    const QPointF local = target->mapFromGlobal(QPointF(screenPoint));
    QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(screenPoint), button, button, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(screenPoint), button, Qt::NoButton,
                        Qt::NoModifier);
    // The handler of the press may delete the widget; the release is then dropped.
    const QPointer<QWidget> guarded(target);
    QApplication::sendEvent(target, &press);
    if (guarded)
        QApplication::sendEvent(target, &release);
}

void THintBalloon::ApplicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive)
        close();
}

void THintBalloon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect body = rect().adjusted(0, 0, -ShadowSize, -ShadowSize);
    painter.fillRect(body.translated(ShadowSize, ShadowSize), QColor(0, 0, 0, 80));
    painter.fillRect(body, palette().color(QPalette::ToolTipBase));
    painter.setPen(palette().color(QPalette::ToolTipText));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so it is
    // shrunk to stay inside the body.
    painter.drawRect(body.adjusted(0, 0, -1, -1));
    painter.drawText(body.adjusted(Padding, Padding, -Padding, -Padding), Qt::AlignLeft | Qt::AlignTop,
                     ShownText(FText));
}
