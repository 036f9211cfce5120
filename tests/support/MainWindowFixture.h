#pragma once

#include "app/FMain.h"
#include "base/UDataDir.h"
#include "browser/ui/TBrowserPane.h"
#include "browser/ui/TEmbeddedWB.h"
#include "store/UDataFiles.h"
#include "store/UPasswords.h"
#include "store/UStores.h"
#include "support/ScriptedMessageDialog.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

// The main window as the tests meet it: a temporary program folder whose settings keep start-up off the
// network, a scripted message box, the news timer stopped (tests run its handler themselves, or ask for it
// to run) and an updater launcher that only records what it was asked to start. Controls are found by
// object name. The projects and directories are seeded as a user has them, in the data files before
// Open(), and read back from those files once the window has saved them.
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

    // The start-up timer that checks news and updates (Timer1): stopped unless a test is about it.
    enum class TNewsTimer
    {
        Stopped,
        Running
    };

    // Makes the window on the folder as it is now (a window already open is closed first, its saves done).
    TfrmMain* Open(TNewsTimer newsTimer = TNewsTimer::Stopped)
    {
        Close();
        auto messages = std::make_unique<TScriptedMessageDialog>();
        Messages = messages.get();
        Window = std::make_unique<TfrmMain>(std::move(messages));
        if (auto* timer = Window->findChild<QTimer*>(QStringLiteral("Timer1"));
            timer && newsTimer == TNewsTimer::Stopped)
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

    // Projects.dat with one project per name (first and last name filled), in this order.
    void WriteProjects(const QStringList& names) const
    {
        QByteArray content;
        for (const QString& name : names)
            content += "^" + name.toUtf8() + "^First^Last^\r\n";
        Dir.Write(QLatin1String(ProjectsFileName), content);
    }
    // Projects.dat holding these projects, their passwords sealed as the program stores them.
    void WriteProjects(const QList<TDProject>& projects) const
    {
        TDProjects store;
        for (const TDProject& project : projects) {
            auto record = std::make_unique<TDProject>(project);
            SealPassword(*record);
            store.Add(std::move(record));
        }
        store.SaveAll();
    }
    // Directories.dat (encrypted) holding these plain record lines.
    void WriteDirectories(const QByteArray& plain) const
    {
        WriteDataFile(Dir.File(QLatin1String(DirectoriesFileName)), plain);
    }
    void WriteDirectories(const QList<TDDirectory>& directories) const
    {
        TDDirectories store;
        for (const TDDirectory& directory : directories)
            store.Add(std::make_unique<TDDirectory>(directory));
        store.SaveAll();
    }
    QByteArray DecryptedDirectories() const
    {
        QByteArray content;
        ReadDataFile(Dir.File(QLatin1String(DirectoriesFileName)), content);
        return content;
    }
    // The stores as the data files hold them, after the open window finished its pending saves.
    template <typename TStore> TStore Saved() const
    {
        if (Window)
            Window->SaveStoresNow();
        TStore store;
        store.LoadAll();
        return store;
    }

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
    // Opens the address as the page of a directory of the list ("Test Directory"), as Go to Directory does,
    // and waits until the page has finished loading: Fill writes there without asking.
    bool LoadDirectory(const QString& url) const
    {
        Control<TBrowserPane>(QStringLiteral("panBrowser"))
            ->OpenDirectory({QStringLiteral("Test Directory"), url, {}});
        return WaitForLoad();
    }
    // Presses Fill and waits until it has written (a Fill on a page without a form yet waits for it),
    // answering yes if asked to put the password into a page that is not encrypted (the test servers speak
    // plain http); that question is taken off the messages shown, every other one stays.
    void FillSayingYesToThePassword() const
    {
        Messages->ChoiceAnswers = {0};
        Control<QAbstractButton>(QStringLiteral("btnFill"))->click();
        if (!WaitForFillToEnd())
            qWarning("the Fill did not end");
        Messages->ChoiceAnswers.clear();
        Messages->Shown.removeIf([](const TScriptedMessageDialog::TShown& shown) {
            return shown.Text == QLatin1String("This page is not encrypted. Put the password in it?");
        });
    }
    // Waits until the Fill under way, asking the page or waiting for its form, has ended.
    bool WaitForFillToEnd() const
    {
        const TBrowserPane* pane = Control<TBrowserPane>(QStringLiteral("panBrowser"));
        return QTest::qWaitFor([pane] { return !pane->FillPending(); }, TBrowserPane::FieldsWaitMs + 5000);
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
