#pragma once

#include "support/MainWindowFixture.h"
#include "support/PageAnswers.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <memory>

// A main window, opened at once, whose start-up never reaches the network.
class TBrowserTestWindow : public TMainWindowFixture
{
public:
    explicit TBrowserTestWindow(const QString& homeUrl = QStringLiteral("http://127.0.0.1:9/"))
        : TMainWindowFixture(OfflineSettings(homeUrl))
    {
        Open();
    }
    // The window opened on a directory list that holds these directories.
    explicit TBrowserTestWindow(const QList<TDDirectory>& directories,
                                const QString& homeUrl = QStringLiteral("http://127.0.0.1:9/"))
        : TMainWindowFixture(OfflineSettings(homeUrl))
    {
        WriteDirectories(directories);
        Open();
    }
};

// Runs script in the page's own world, as the page's scripts see it, and returns its result.
inline QVariant EvalInPage(QWebEnginePage* page, const QString& script)
{
    auto result = std::make_shared<std::pair<bool, QVariant>>();
    page->runJavaScript(script, [result](const QVariant& r) { *result = {true, r}; });
    if (!QTest::qWaitFor([&] { return result->first; }, 10000))
        qWarning("no answer from the page");
    return result->second;
}

// The middle of the page's element of that id, in the view's coordinates.
inline QPoint ElementCentre(QWebEnginePage* page, const QString& id)
{
    const QVariantList box =
        EvalInPage(page, QStringLiteral("(r => [r.left + r.width / 2, r.top + r.height / 2])"
                                        "(document.getElementById('%1').getBoundingClientRect())")
                             .arg(id))
            .toList();
    return QPoint(box.value(0).toInt(), box.value(1).toInt());
}

// Clicks the page's element of that id as a person does (the window shown), again until answered() holds:
// a page may not have been drawn yet when its load finishes.
inline void ClickInPage(const TMainWindowFixture& window, const QString& id,
                        const std::function<bool()>& answered)
{
    QWidget* surface = window.Browser()->View()->focusProxy();
    for (int attempt = 0; surface && attempt < 20 && !answered(); ++attempt) {
        QTest::mouseClick(surface, Qt::LeftButton, {}, ElementCentre(window.Browser()->Page(), id));
        QTest::qWait(300);
    }
}
