#pragma once

#include <QHash>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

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
    void FillPageForm();
    // The title, description and keywords the last Fill that wrote anything took from the project; empty
    // before one. A sending of the filled form is recorded with them.
    struct TFilledLines
    {
        QString Title;
        QString Description;
        QString Keywords;
    };
    TFilledLines LastFilledLines() const { return FLastFilledLines; }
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
    TFilledLines FLastFilledLines;
};
