#include "app/FMain.h"

#include "base/USettings.h"
#include "ui_FMain.h"

#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStyle>

// What the window remembers between runs, and keeping it on the screen it opens on.

namespace {

constexpr auto GeometryKey = "Window/Geometry";
constexpr auto SplitterKey = "Window/Splitter";
// How long after the first show a frame that comes late (from the window manager) is still fitted.
constexpr int FrameWaitMs = 3000;

// The frame around the window: what the platform knows of it, or, before a window manager has framed the
// window, a title bar and borders of the usual size, so the first paint fits already.
QMargins FrameMargins(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    const QMargins known(inner.left() - frame.left(), inner.top() - frame.top(),
                         frame.right() - inner.right(), frame.bottom() - inner.bottom());
    if (!known.isNull())
        return known;
    const int border = 4;
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return {border, title + 2 * border, border, border};
}

} // namespace

void TfrmMain::RestoreWindowState()
{
    const QSettings state(WindowStateFileName(), QSettings::IniFormat);
    // A first run keeps the designed size as far as the screen has room, centred.
    FGeometryRestored = restoreGeometry(state.value(QLatin1String(GeometryKey)).toByteArray());
    FSplitterRestored = FUi->splitter->restoreState(state.value(QLatin1String(SplitterKey)).toByteArray());
}

void TfrmMain::SaveWindowState() const
{
    const std::optional<QString> fileName = WritableWindowStateFileName();
    if (!fileName)
        return;
    QSettings state(*fileName, QSettings::IniFormat);
    state.setValue(QLatin1String(GeometryKey), saveGeometry());
    state.setValue(QLatin1String(SplitterKey), FUi->splitter->saveState());
}

void TfrmMain::FitToScreen(bool centre)
{
    if (isMaximized() || isFullScreen() || !screen())
        return;
    const QRect available = screen()->availableGeometry();
    const QMargins frame = FrameMargins(*this);
    const QSize frameExtra(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize fitted = size().boundedTo(available.size() - frameExtra);
    if (fitted != size())
        resize(fitted);
    // A first run is centred; a remembered place (and a window already shown) is moved only as far as it
    // takes to bring the whole frame, title bar first, onto the screen.
    QRect placed(frameGeometry().topLeft(), size() + frameExtra);
    if (centre)
        placed.moveCenter(available.center());
    placed.moveRight(std::min(placed.right(), available.right()));
    placed.moveBottom(std::min(placed.bottom(), available.bottom()));
    placed.moveLeft(std::max(placed.left(), available.left()));
    placed.moveTop(std::max(placed.top(), available.top()));
    // move() places the frame by the frame the platform knows; before the window manager has framed the
    // window that is none, and the guess places it.
    const QPoint known = geometry().topLeft() - frameGeometry().topLeft();
    const QPoint target = placed.topLeft() + QPoint(frame.left(), frame.top()) - known;
    if (target != pos())
        move(target);
}

void TfrmMain::FitOnceFramed()
{
    const bool framed = frameGeometry() != geometry();
    if (!framed && !FAwaitingFrame.hasExpired(FrameWaitMs))
        return;
    FFrameWatch->stop();
    if (framed)
        FitToScreen(false);
}

void TfrmMain::SplitForAFirstRun()
{
    QSplitter* splitter = FUi->splitter;
    const int room = splitter->height() - splitter->handleWidth();
    const int list = std::max(splitter->widget(0)->minimumSizeHint().height(), room / 3);
    splitter->setSizes({list, std::max(0, room - list)});
}
