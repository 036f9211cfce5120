#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QHideEvent;
class QTimer;
class QUrl;
class TDProject;
class TEmbeddedWB;
class TMessageDialog;
struct TFillOutcome;
struct TFillValues;
struct TFormListing;

namespace Ui {
class TBrowserPane;
}

// The browser pane: its toolbar, the address bar and the page. It opens web pages only (the address rules
// of PaneAddress), fills the page's forms from the project the window has selected, and passes the page's
// progress and the fill's report on as signals, for the window's status bar.
//
// A Fill asks before writing on a site other than the directory's (SiteOf: the registrable domain) and before
// a password goes into an http page; the sites allowed for a directory are kept with the records. It goes on
// in the page's answers (list, plan, questions, write, report), never in a loop of its own: a page that shows
// no box yet is listed again from a timer, a press while a Fill is under way does nothing, opening another
// page or closing the window ends it. The submission run's Fill (FillWhenFormShows) waits the same way for
// the new page's form, leaves another site's page without a question, and then puts the focus into the page.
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

    // How many submissions the selected project has made: the turn of the lines the next Fill takes.
    using TLineTurn = std::function<int()>;
    void SetLineTurn(TLineTurn turn) { FLineTurn = std::move(turn); }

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
    // Fills the page's forms from the selected project. The page is asked without waiting: the Fill goes on
    // as its answers come (listing, plan, questions, writing, report), and a press meanwhile does nothing.
    // A page whose script has not drawn its form yet (or that starts another load meanwhile) is listed
    // again, from a timer, until a box appears or FieldsWaitMs have passed; the report then follows. A
    // page of another address, or the window going, ends the Fill without a word.
    void FillPageForm();
    // A Fill is under way: asking the page, or waiting for its form to appear.
    bool FillPending() const;
    static constexpr int FieldsWaitMs = 5000;
    // The run's Fill: once the page has loaded and its form shows (a form drawn by script included, for up
    // to RunFormWaitMs), fills it without asking about another site (a page there is left alone and the run
    // goes on) and puts the focus into the page, on the first field left for the person or on the form's
    // send button.
    void FillWhenFormShows();
    static constexpr int RunFormWaitMs = 10000;
    // The page, for the window's F6 round (the address bar is FocusAddress).
    QWidget* PageWidget() const;
    QWidget* AddressWidget() const;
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

protected:
    void hideEvent(QHideEvent* event) override;

signals:
    void ProgressChanged(int progress, int progressMax);
    void StatusTextChanged(const QString& text);
    // The user let Fill write on site for the page's directory from now on.
    void FillSiteAllowed(const QString& site);
    // The run's buttons were pressed; the window's directory list goes on.
    void NextDirectoryRequested();
    void SkipDirectoryRequested();

private:
    void SetUpToolbar();
    // What one Fill did: wrote into the page; found boxes but nothing to write; found no box yet (the page
    // may still draw its form); was not let write there.
    enum class TFillResult
    {
        Filled,
        NothingToFill,
        NoBoxYet,
        NotHere
    };
    // Ask: the questions of another site and of a password on an unencrypted page are asked. Run: a page on
    // another site is left alone without a question.
    enum class TFillAsk
    {
        Ask,
        Run
    };
    // One Fill of the page as it is now; with mayWait, a page without a box yet is left for a later try
    // (NoBoxYet). done gets what it did, once the page has answered; a try ended by another page's
    // address (EndTry) is not answered. done is also told NoBoxYet when the page starts another load
    // first, as that page may still show a form.
    using TFillDone = std::function<void(TFillResult)>;
    void FillOnce(TFillAsk ask, bool mayWait, TFillDone done);
    // FillOnce's part after the page's listing came: the plan, the questions, the write and the report.
    void FillListed(quint64 fill, TFillAsk ask, bool mayWait, const TFillValues& values, bool byHints,
                    const TFormListing& listing);
    void FillWritten(TFillOutcome outcome, const TFilledLines& lines, int filled);
    // Whether fill is still the try under way (no other page, no other try since).
    bool IsCurrentTry(quint64 fill) const { return FFilling && fill == FFillTry; }
    void FinishTry(TFillResult result);
    void EndTry();
    void AbandonTry();
    // One try of the Fill started at FFillStarted; the first one says when the page is awaited.
    void TryFill(bool first);
    void TryRunFill();
    void StopWaitingForFields();
    // The person's Fill ends without a report: its page is not on view any more.
    void EndUserFill();
    // Ends the Fill, the wait and the run's wait, and the page's answers still to come.
    void StopFill();
    bool MayFillOn(const QUrl& page, TFillAsk ask);
    bool MayPutPasswordOn(const QUrl& page);
    void ShowAddress(const QUrl& url);
    void ShowHistoryState();

    std::unique_ptr<Ui::TBrowserPane> FUi;
    TMessageDialog& FMessages;
    TSelectedProject FSelectedProject;
    TLineTurn FLineTurn;
    std::optional<TPageOwner> FPageOwner;
    // The answers to "put the password in an unencrypted page?", by directory (or site, for a page of none).
    QHash<QString, bool> FPasswordAnswers;
    TFilledLines FLastFilledLines;
    // A Fill waiting for the page's form: the next listing, and when the Fill was pressed.
    QTimer* FFieldsTimer = nullptr;
    QElapsedTimer FFillStarted;
    // A try under way: it waits for the page's answers, and a second press must not start another.
    bool FFilling = false;
    // The number of the try under way; an answer for an older one is dropped.
    quint64 FFillTry = 0;
    TFillDone FTryDone;
    TFillAsk FTryAsk = TFillAsk::Ask;
    // The person's Fill is under way or waiting for the page's form.
    bool FUserFill = false;
    // A question of a Fill is open: the timers' next tries wait for its answer.
    int FAsking = 0;
    // The run's wait for a form: polled until it shows or the time is up.
    QTimer* FRunTimer = nullptr;
    QElapsedTimer FRunWaited;
    bool FRunPageLoaded = false;
};
