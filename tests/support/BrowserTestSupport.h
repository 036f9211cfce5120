#pragma once

#include "app/FMain.h"
#include "browser/ui/TEmbeddedWB.h"
#include "support/ScriptedMessageDialog.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVariant>
#include <QWebEnginePage>
#include <memory>

// A main window in a temporary program folder whose start-up never reaches the network.
class TBrowserTestWindow
{
public:
    explicit TBrowserTestWindow(const QString& homeUrl = QStringLiteral("http://127.0.0.1:9/"))
    {
        FDir.Write(QStringLiteral("quillon.ini"), "[Settings]\r\nUpdateBaseURL=http://127.0.0.1:9/\r\n"
                                                  "BrowserHomeURL=" +
                                                      homeUrl.toUtf8() + "\r\n");
        ReloadProgramSettings();
        auto messages = std::make_unique<TScriptedMessageDialog>();
        Messages = messages.get();
        Form = std::make_unique<TfrmMain>(std::move(messages));
        Form->Timer1->stop();
    }

    TfrmMain* operator->() const { return Form.get(); }
    TEmbeddedWB* Browser() const { return Form->EmbeddedWB1; }

    // Opens the address and waits until the page has finished loading.
    bool Load(const QString& url) const
    {
        Browser()->Navigate(url);
        return WaitForLoad();
    }
    bool WaitForLoad() const
    {
        QSignalSpy finished(Browser(), &TEmbeddedWB::DocumentComplete);
        return finished.wait(15000);
    }

    TTempProgramDir FDir;
    TScriptedMessageDialog* Messages = nullptr;
    std::unique_ptr<TfrmMain> Form;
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
