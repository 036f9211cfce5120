#pragma once

#include "base/UMessages.h"
#include "news/UHttp.h"
#include "news/UNewsFetcher.h"
#include "news/UUpdateCheck.h"

#include <QStringList>
#include <QWidget>

class QTimer;
class QToolButton;
class THttpClient;

// The news and update commands of the main window: the news button with its notice balloon, the update
// button, and the timer that looks for both once after start-up. The requests and their files are the
// fetcher's (TNewsFetcher); a command starts its request and goes on in the fetcher's callback, so the window
// handles input meanwhile. The window's client serves one request at a time: while one runs, both buttons
// wait with it.
class TNewsCommands : public QWidget
{
    Q_OBJECT

public:
    // http and messages belong to the window and must outlive the commands.
    TNewsCommands(THttpClient& http, TMessageDialog& messages, QWidget* parent = nullptr);
    ~TNewsCommands() override;

    // The news button shows only when the brand names a news service.
    void ShowBrand();
    // Starts the timer whose one tick looks for a new message and, quietly, for an update.
    void StartNewsTimer();
    // Starts the updater; tests replace it to see the arguments without running anything.
    void SetUpdaterLauncher(TProgramLauncher launcher) { FUpdaterLauncher = std::move(launcher); }

    // The news list the last Check News brought.
    const QStringList& NewsItems() const { return NewsList; }
    TNewsFetcher& Fetcher() { return *FFetcher; }
    // True while a command waits for its answer or acts on it.
    bool Busy() const { return FFetcher->Busy(); }

    void ShowNewsHint(const QString& text);
    // Looks for a new message and then, quietly, for an update.
    void Timer1Timer();
    void btnNewsClick();

    void CheckForUpdates(bool silent);
    void ShowUpdaterNotStarted(const QString& why);
    void btnUpdateClick();

signals:
    // The updater runs: the program should end, so it can replace the files.
    void UpdaterStarted();

private:
    // Says nothing once the client is shut down: a request that ended because the window closed has no one
    // left to tell, and a message then would keep the program from ending.
    class TQuietWhenClosed : public TMessageDialog
    {
    public:
        TQuietWhenClosed(TMessageDialog& messages, const THttpClient& http) : FInner(messages), FHttp(http) {}
        TModalResult Show(const QString& text, TMsgKind kind, TMsgButtons buttons) override;

    private:
        TMessageDialog& FInner;
        const THttpClient& FHttp;
    };

    void OfferUpdate(const TUpdateOffer& offer, const QString& baseUrl, bool silent);

    THttpClient& FHttp;
    TNewsFetcher* FFetcher = nullptr;
    TQuietWhenClosed FQuietMessages;
    TMessageDialog& FMessages;
    TProgramLauncher FUpdaterLauncher = &StartDetachedProgram;
    QStringList NewsList;
    QTimer* Timer1 = nullptr;
    QToolButton* btnNews = nullptr;
    QToolButton* bsSkinSpeedButton1 = nullptr;
};
