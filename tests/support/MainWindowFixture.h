#pragma once

#include "app/FMain.h"
#include "browser/ui/TEmbeddedWB.h"
#include "support/ScriptedMessageDialog.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

// The main window as the tests meet it: a temporary program folder whose settings keep start-up off the
// network, a scripted message box, the news timer stopped (tests run its handler themselves) and an
// updater launcher that only records what it was asked to start. Controls are found by object name.
class TMainWindowFixture
{
public:
    struct TLaunch
    {
        QString Program;
        QStringList Arguments;
    };

    static QByteArray OfflineSettings(const QString& homeUrl = QStringLiteral("http://127.0.0.1:9/"))
    {
        return "[Settings]\r\nUpdateBaseURL=http://127.0.0.1:9/\r\nBrowserHomeURL=" + homeUrl.toUtf8() +
               "\r\n";
    }

    explicit TMainWindowFixture(const QByteArray& settings = OfflineSettings()) { WriteSettings(settings); }
    virtual ~TMainWindowFixture() = default;
    TMainWindowFixture(const TMainWindowFixture&) = delete;
    TMainWindowFixture& operator=(const TMainWindowFixture&) = delete;

    void WriteSettings(const QByteArray& settings)
    {
        Dir.Write(QStringLiteral("quillon.ini"), settings);
        ReloadProgramSettings();
    }

    // Makes the window on the folder as it is now (a window already open is closed first, its saves done).
    TfrmMain* Open()
    {
        Close();
        auto messages = std::make_unique<TScriptedMessageDialog>();
        Messages = messages.get();
        Window = std::make_unique<TfrmMain>(std::move(messages));
        if (auto* timer = Window->findChild<QTimer*>(QStringLiteral("Timer1")))
            timer->stop();
        Window->SetUpdaterLauncher([this](const QString& program, const QStringList& arguments) {
            Launches.append({program, arguments});
            return LauncherSucceeds;
        });
        return Window.get();
    }
    // Shows the window and waits until it is on screen.
    bool Show() const
    {
        Window->show();
        return QTest::qWaitForWindowExposed(Window.get());
    }
    void Close()
    {
        Window.reset();
        Messages = nullptr;
    }

    TfrmMain* operator->() const { return Window.get(); }

    // The control with this object name, or null (tests QVERIFY it).
    template <typename TControl = QWidget> TControl* Control(const QString& name) const
    {
        return Window ? Window->findChild<TControl*>(name) : nullptr;
    }
    TEmbeddedWB* Browser() const { return Control<TEmbeddedWB>(QStringLiteral("EmbeddedWB1")); }

    // Opens the address in the browser pane and waits until the page has finished loading.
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

    TTempProgramDir Dir;
    TScriptedMessageDialog* Messages = nullptr;
    std::unique_ptr<TfrmMain> Window;
    QList<TLaunch> Launches;
    bool LauncherSucceeds = true;
};
