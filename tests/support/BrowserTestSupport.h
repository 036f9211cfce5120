#pragma once

#include "support/MainWindowFixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVariant>
#include <QWebEnginePage>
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
