#include "app/FMain.h"

#include "base/USettings.h"
#include "ui_FMain.h"

#include <QScreen>
#include <QSettings>

// What the window remembers between runs, and keeping it on the screen it opens on.

namespace {

constexpr auto GeometryKey = "Window/Geometry";
constexpr auto SplitterKey = "Window/Splitter";

} // namespace

void TfrmMain::RestoreWindowState()
{
    const QSettings state(WindowStateFileName(), QSettings::IniFormat);
    // A first run keeps the designed size, centred.
    restoreGeometry(state.value(QLatin1String(GeometryKey)).toByteArray());
    FUi->splitter->restoreState(state.value(QLatin1String(SplitterKey)).toByteArray());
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

void TfrmMain::FitToScreen()
{
    if (isMaximized() || isFullScreen() || !screen())
        return;
    const QRect available = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    const QSize frameExtra = frame.size() - size();
    const QSize room = available.size() - frameExtra;
    const QSize fitted = size().boundedTo(room);
    if (fitted != size())
        resize(fitted);
    // Moved only as far as it takes to bring the whole frame, title bar first, onto the screen.
    QRect placed(frame.topLeft(), fitted + frameExtra);
    placed.moveRight(std::min(placed.right(), available.right()));
    placed.moveBottom(std::min(placed.bottom(), available.bottom()));
    placed.moveLeft(std::max(placed.left(), available.left()));
    placed.moveTop(std::max(placed.top(), available.top()));
    if (placed.topLeft() != frame.topLeft())
        move(placed.topLeft());
}
