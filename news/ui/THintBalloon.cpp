#include "news/ui/THintBalloon.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QToolTip>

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

QString ShownText(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown;
}

} // namespace

THintBalloon::THintBalloon(const QString& text, QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint), FText(text)
{
    setObjectName(QStringLiteral("LMDMessageHint1"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(QToolTip::font());
    setPalette(QToolTip::palette());
    const QSize textSize = fontMetrics().size(0, ShownText(FText));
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
    move(screenPoint.x() - width() + ShadowSize, screenPoint.y());
    show();
}

bool THintBalloon::eventFilter(QObject* watched, QEvent* event)
{
    if (ClosesBalloon(event->type()) && isVisible())
        close();
    return QWidget::eventFilter(watched, event);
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
    painter.drawRect(body.adjusted(0, 0, -1, -1));
    painter.drawText(body.adjusted(Padding, Padding, -Padding, -Padding), Qt::AlignLeft | Qt::AlignTop,
                     ShownText(FText));
}
