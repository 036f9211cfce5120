#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QUrl;
class TDProject;
class TEmbeddedWB;
class TMessageDialog;

namespace Ui {
class TBrowserPane;
}

// The browser pane: its toolbar, the address bar and the page. It opens web pages only (the address rules
// of PaneAddress), fills the page's forms from the project the window has selected, and passes the page's
// progress and the fill's report on as signals, for the window's status bar.
class TBrowserPane : public QWidget
{
    Q_OBJECT

public:
    // The project whose values a Fill writes, or null when none is selected.
    using TSelectedProject = std::function<const TDProject*()>;

    // messages asks the certificate questions and says why an address is not opened; it must outlive the
    // pane.
    TBrowserPane(TMessageDialog& messages, TSelectedProject selectedProject, QWidget* parent = nullptr);
    ~TBrowserPane() override;

    TEmbeddedWB* Browser() const;

    // The directory whose page the pane opened from the list. Fill writes on its site (see SiteOf) and on
    // the sites the user allowed for it; anywhere else it asks first.
    struct TPageOwner
    {
        QString Name;
        QString Address;
        QStringList FillSites;
    };

    // Opens address in the page, or says why not; owner starts that sentence ("The directory ..."). The
    // page then belongs to no directory.
    void OpenAddress(const QString& address, const QString& owner);
    // Opens the directory's address; the page belongs to the directory until another address is opened.
    void OpenDirectory(const TPageOwner& directory);
    void StopIfBusy();

    void btnHomeClick();
    void btnBackClick();
    void btnFowardClick();
    void btnStopClick();
    void btnRefreshClick();
    void btnFillClick();
    // Fills the page's forms from the selected project. A page whose script has not drawn its form yet is
    // listed again, from a timer, until a box appears or FieldsWaitMs have passed; the report then follows.
    void FillPageForm();
    // A Fill is waiting for the page's form to appear.
    bool FillPending() const;
    static constexpr int FieldsWaitMs = 5000;
    void EmbeddedWB1ProgressChange(int progress, int progressMax);
    // Ctrl+L: the address bar, its text selected for typing over.
    void FocusAddress();
    void edtAddressReturnPressed();

signals:
    void ProgressChanged(int progress, int progressMax);
    void StatusTextChanged(const QString& text);
    // The user let Fill write on site for the page's directory from now on.
    void FillSiteAllowed(const QString& site);

private:
    void SetUpToolbar();
    // One try of the Fill started at FFillStarted; false when the page shows no box yet and may still.
    bool TryFill();
    void StopWaitingForFields();
    bool MayFillOn(const QUrl& page);
    bool MayPutPasswordOn(const QUrl& page);
    void ShowAddress(const QUrl& url);
    void ShowHistoryState();

    std::unique_ptr<Ui::TBrowserPane> FUi;
    TMessageDialog& FMessages;
    TSelectedProject FSelectedProject;
    std::optional<TPageOwner> FPageOwner;
    // The answers to "put the password in an unencrypted page?", by directory (or site, for a page of none).
    QHash<QString, bool> FPasswordAnswers;
    // A Fill waiting for the page's form: the next listing, and when the Fill was pressed.
    QTimer* FFieldsTimer = nullptr;
    QElapsedTimer FFillStarted;
    // A try under way: its listing waits for the page, and a second press must not start another.
    bool FFilling = false;
};
