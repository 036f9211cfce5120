#include "browser/ui/TBrowserPane.h"

#include "base/UErrorGuard.h"
#include "base/USettings.h"
#include "browser/UAddresses.h"
#include "browser/UFormFill.h"
#include "browser/ui/TEmbeddedWB.h"
#include "store/UStores.h"
#include "ui_TBrowserPane.h"

#include <QApplication>
#include <QHideEvent>
#include <QKeySequence>
#include <QScopeGuard>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

namespace {

// The toolbar's navigation commands never report a failure: no earlier page, no later page, a refused
// stop or reload are all simply nothing happening.
// The engine's reasons end in a full stop, which the parentheses do without.
QString CertificateQuestion(const QString& host, QString reason)
{
    // Takes off every trailing stop, so "expired.." becomes "expired"; an empty reason ends the
    // loop at once.
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    // One arg call replaces both markers in a single pass; with two chained calls a "%2" inside
    // the host would be taken for a marker.
    return TBrowserPane::tr("The certificate of %1 is not valid (%2). Open the page anyway?")
        .arg(host, reason);
}

// Which of a project's lines the writes carry: the turn's line, another line that fitted a shorter box, or
// the turn's line cut after a whole word; the turn's line when no box took any.
QString LineWritten(const QList<TFieldWrite>& writes, const QString& turnLine, const QStringList& lines)
{
    for (const TFieldWrite& write : writes)
        if (write.Value == turnLine)
            return turnLine;
    for (const TFieldWrite& write : writes)
        if (!write.Value.isEmpty() && lines.contains(write.Value))
            return write.Value;
    for (const TFieldWrite& write : writes)
        if (!write.Value.isEmpty() && turnLine.startsWith(write.Value))
            return write.Value;
    return turnLine;
}

struct TToolGlyph
{
    QToolButton* Button;
    QStyle::StandardPixmap Glyph;
};

} // namespace

TBrowserPane::TBrowserPane(TMessageDialog& messages, TSelectedProject selectedProject, QWidget* parent)
    : QWidget(parent), FUi(std::make_unique<Ui::TBrowserPane>()), FMessages(messages),
      FSelectedProject(std::move(selectedProject))
{
    FUi->setupUi(this);
    SetUpToolbar();
    // Waiting for a late form is a timer, not a loop of its own: the window stays as it is meanwhile.
    FFieldsTimer = new QTimer(this);
    FFieldsTimer->setInterval(250);
    connect(FFieldsTimer, &QTimer::timeout, this, [this] {
        if (FFilling || FAsking > 0)
            return;
        FFieldsTimer->stop();
        TryFill(false);
    });

    connect(FUi->btnHome, &QToolButton::clicked, this, Guarded(FMessages, [this] { btnHomeClick(); }));
    connect(FUi->btnBack, &QToolButton::clicked, this, &TBrowserPane::btnBackClick);
    connect(FUi->btnFoward, &QToolButton::clicked, this, &TBrowserPane::btnFowardClick);
    connect(FUi->btnStop, &QToolButton::clicked, this, &TBrowserPane::btnStopClick);
    connect(FUi->btnRefresh, &QToolButton::clicked, this, &TBrowserPane::btnRefreshClick);
    connect(FUi->btnFill, &QToolButton::clicked, this, Guarded(FMessages, [this] { btnFillClick(); }));
    connect(FUi->btnNextDirectory, &QToolButton::clicked, this, &TBrowserPane::NextDirectoryRequested);
    connect(FUi->btnSkipDirectory, &QToolButton::clicked, this, &TBrowserPane::SkipDirectoryRequested);
    FRunTimer = new QTimer(this);
    FRunTimer->setObjectName(QStringLiteral("tmrRunFill"));
    FRunTimer->setInterval(250);
    connect(FRunTimer, &QTimer::timeout, this, Guarded(FMessages, [this] { TryRunFill(); }));
    connect(FUi->edtAddress, &QLineEdit::returnPressed, this,
            Guarded(FMessages, [this] { edtAddressReturnPressed(); }));
    auto* addressShortcut = new QShortcut(QKeySequence(tr("Ctrl+L")), this);
    connect(addressShortcut, &QShortcut::activated, this, &TBrowserPane::FocusAddress);

    TEmbeddedWB* page = FUi->EmbeddedWB1;
    connect(page, &TEmbeddedWB::ProgressChange, this, &TBrowserPane::EmbeddedWB1ProgressChange);
    connect(page, &TEmbeddedWB::UrlChanged, this, [this](const QUrl& url) {
        // A Fill belongs to the page it was pressed on; the run's wait looks at the new page again.
        if (FFilling)
            EndTry();
        if (FUserFill)
            EndUserFill();
        ShowAddress(url);
        ShowHistoryState();
    });
    // The answers of a try cut short by a load are nothing: the page may still show its form.
    connect(page, &TEmbeddedWB::LoadStarted, this, [this] {
        if (FFilling)
            FinishTry(TFillResult::NoBoxYet);
    });
    connect(page, &TEmbeddedWB::DocumentComplete, this, &TBrowserPane::ShowHistoryState);
    connect(page, &TEmbeddedWB::DocumentComplete, this, [this] { FRunPageLoaded = true; });
    page->SetCertificateQuestion([this](const QString& host, const QString& reason) {
        return FMessages.Show(CertificateQuestion(host, reason), TMsgKind::Confirmation,
                              TMsgButtons::OkCancel) == mrOk;
    });
    page->SetPageDialog([this](const QUrl& origin, const QString& text, bool question) {
        const QString shown =
            tr("The page on %1 says:").arg(SiteDisplayName(SiteOf(origin))) + QStringLiteral("\n\n") + text;
        return FMessages.Show(shown, question ? TMsgKind::Confirmation : TMsgKind::Information,
                              question ? TMsgButtons::OkCancel : TMsgButtons::Ok) == mrOk;
    });
    page->SetStopDialogsQuestion([this] {
        return FMessages.Choose(tr("This page keeps opening dialogs. Stop its dialogs?"),
                                TMsgKind::Confirmation, {tr("Stop Its Dialogs"), tr("Let It Go On")}, 0) == 0;
    });
    connect(page, &TEmbeddedWB::NavigationRefused, this, [this](const QUrl& url) {
        emit StatusTextChanged(
            tr("Not opened: %1 addresses are not web pages").arg(url.scheme().left(40) + QLatin1Char(':')));
    });
    connect(page, &TEmbeddedWB::DocumentComplete, this, [this] { ShowAddress(FUi->EmbeddedWB1->Url()); });
}

// Defined here, where Ui::TBrowserPane is a complete type; the unique_ptr could not delete it from
// the header, which only declares it.
TBrowserPane::~TBrowserPane() = default;

void TBrowserPane::SetUpToolbar()
{
    const TToolGlyph glyphs[] = {
        {FUi->btnHome, QStyle::SP_DirHomeIcon},
        {FUi->btnBack, QStyle::SP_ArrowBack},
        {FUi->btnFoward, QStyle::SP_ArrowForward},
        {FUi->btnStop, QStyle::SP_BrowserStop},
        {FUi->btnRefresh, QStyle::SP_BrowserReload},
        {FUi->btnFill, QStyle::SP_DialogApplyButton},
        {FUi->btnNextDirectory, QStyle::SP_MediaSkipForward},
        {FUi->btnSkipDirectory, QStyle::SP_MediaSeekForward},
    };
    for (const TToolGlyph& glyph : glyphs) {
        glyph.Button->setIcon(QApplication::style()->standardIcon(glyph.Glyph));
        glyph.Button->setIconSize(QSize(20, 20));
        glyph.Button->setAutoRaise(true);
        glyph.Button->setCursor(Qt::PointingHandCursor);
        glyph.Button->setMinimumSize(25, 25);
    }
    FUi->lblNotSecure->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Marked in the palette's own colours, so the mark reads on a dark theme too.
    FUi->lblNotSecure->setStyleSheet(QStringLiteral("QLabel { color: palette(highlighted-text);"
                                                    " background: palette(highlight); padding: 2px 6px;"
                                                    " border-radius: 3px; }"));
}

TEmbeddedWB* TBrowserPane::Browser() const
{
    return FUi->EmbeddedWB1;
}

void TBrowserPane::OpenAddress(const QString& address, const QString& owner)
{
    if (PaneAddress(address).isEmpty()) {
        FMessages.Show(RefusedPaneAddressText(owner, address), TMsgKind::Warning, TMsgButtons::Ok);
        return;
    }
    FPageOwner.reset();
    FRunTimer->stop();
    // A try still waiting for the page on view belongs to it, not to the page asked for.
    if (FFilling) {
        EndTry();
        if (FUserFill)
            EndUserFill();
    }
    FUi->EmbeddedWB1->Navigate(address);
}

void TBrowserPane::OpenDirectory(const TPageOwner& directory)
{
    OpenAddress(directory.Address, tr("The directory \"%1\"").arg(directory.Name));
    // The owner is set after OpenAddress, which clears it. The address is tested again because
    // OpenAddress does not return whether it refused; after a refusal the earlier page is still on
    // view and keeps its own owner.
    if (!PaneAddress(directory.Address).isEmpty())
        FPageOwner = directory;
}

void TBrowserPane::StopIfBusy()
{
    if (FUi->EmbeddedWB1->Busy())
        FUi->EmbeddedWB1->Stop();
}

void TBrowserPane::btnHomeClick()
{
    StopIfBusy();
    OpenAddress(ProgramSettings().BrowserHomeURL, tr("The Home setting (BrowserHomeURL)"));
}

void TBrowserPane::btnBackClick()
{
    StopIfBusy();
    FUi->EmbeddedWB1->GoBack();
}

void TBrowserPane::btnFowardClick()
{
    StopIfBusy();
    FUi->EmbeddedWB1->GoForward();
}

void TBrowserPane::btnStopClick()
{
    StopIfBusy();
}

void TBrowserPane::btnRefreshClick()
{
    StopIfBusy();
    FUi->EmbeddedWB1->Refresh();
}

void TBrowserPane::btnFillClick()
{
    FillPageForm();
}

void TBrowserPane::FillPageForm()
{
    if (FFilling)
        return;
    StopWaitingForFields();
    if (!FSelectedProject || !FSelectedProject())
        return;
    FUserFill = true;
    FFillStarted.start();
    TryFill(true);
}

bool TBrowserPane::FillPending() const
{
    return FFilling || FFieldsTimer->isActive();
}

void TBrowserPane::StopWaitingForFields()
{
    FFieldsTimer->stop();
}

void TBrowserPane::EndUserFill()
{
    FUserFill = false;
    StopWaitingForFields();
    emit StatusTextChanged(QString());
}

void TBrowserPane::StopFill()
{
    if (FFilling)
        EndTry();
    FUserFill = false;
    StopWaitingForFields();
    FRunTimer->stop();
    FUi->EmbeddedWB1->EndScripts();
}

// Closing the window (or hiding it) ends what the Fill still waits for; a page of the pane hidden inside a
// window on view does not.
void TBrowserPane::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!window()->isVisible())
        StopFill();
}

void TBrowserPane::TryFill(bool first)
{
    const bool ran = RunGuarded(FMessages, [this, first] {
        FillOnce(TFillAsk::Ask, FFillStarted.elapsed() < FieldsWaitMs, [this, first](TFillResult result) {
            if (result != TFillResult::NoBoxYet) {
                FUserFill = false;
                return;
            }
            if (first)
                emit StatusTextChanged(tr("Waiting for the page to show its form\u2026"));
            FFieldsTimer->start();
        });
    });
    if (!ran)
        FUserFill = false;
}

void TBrowserPane::FinishTry(TFillResult result)
{
    TFillDone done = std::move(FTryDone);
    EndTry();
    if (done)
        RunGuarded(FMessages, done, result);
}

void TBrowserPane::EndTry()
{
    ++FFillTry;
    FFilling = false;
    FTryDone = nullptr;
}

// A try that failed (the failure has been reported) ends there: the person's Fill is over, the run's wait
// looks again.
void TBrowserPane::AbandonTry()
{
    EndTry();
    if (FTryAsk == TFillAsk::Ask)
        FUserFill = false;
}

void TBrowserPane::FillOnce(TFillAsk ask, bool mayWait, TFillDone done)
{
    // The project is asked for again at each try: the selection may have changed while the page was awaited.
    const TDProject* project = FSelectedProject ? FSelectedProject() : nullptr;
    if (!project) {
        done(TFillResult::NotHere);
        return;
    }
    // The values are taken now: the project may change or go while the page answers.
    const TFillValues values = TFillValues::FromProject(*project, FLineTurn ? FLineTurn() : 0);
    const bool byHints = ProgramSettings().FillByHints;
    FFilling = true;
    const quint64 fill = ++FFillTry;
    FTryDone = std::move(done);
    FTryAsk = ask;
    FUi->EmbeddedWB1->ListFormFields(
        byHints, [this, fill, ask, mayWait, values, byHints](const TFormListing& listing) {
            if (!IsCurrentTry(fill))
                return;
            if (!RunGuarded(FMessages, [&] { FillListed(fill, ask, mayWait, values, byHints, listing); }) &&
                IsCurrentTry(fill))
                AbandonTry();
        });
}

void TBrowserPane::FillListed(quint64 fill, TFillAsk ask, bool mayWait, const TFillValues& values,
                              bool byHints, const TFormListing& listing)
{
    if (listing.IsHtml && !listing.HasVisibleFields() && listing.ForeignFrames.isEmpty() && mayWait) {
        FinishTry(TFillResult::NoBoxYet);
        return;
    }
    TFillPlan plan =
        PlanFormFill(ExtractFieldCandidates(listing.Lines), listing.Fields, values, byHints, listing.Groups);
    // The questions are modal; meanwhile the page may move on, which ends this try.
    ++FAsking;
    const auto asked = qScopeGuard([this] { --FAsking; });
    // Asked only when there is something to write: the page's site is judged on the address of the
    // document listed, after any redirect.
    const QUrl page(listing.Url);
    if (!plan.Writes.isEmpty() && !MayFillOn(page, ask)) {
        if (!IsCurrentTry(fill))
            return;
        emit StatusTextChanged(tr("Nothing filled: this page is on %1").arg(SiteDisplayName(SiteOf(page))));
        FinishTry(TFillResult::NotHere);
        return;
    }
    TFillOutcome outcome;
    outcome.HiddenLeft = plan.HiddenLeft;
    outcome.FormsLeft = plan.FormsLeft;
    outcome.TooLong = plan.TooLong;
    outcome.ForeignFrames = listing.ForeignFrames;
    outcome.LeftForYou = plan.LeftForYou;
    if (IsCurrentTry(fill) && plan.WritesPassword() && page.scheme() != QLatin1String("https") &&
        !MayPutPasswordOn(page)) {
        plan.LeavePasswordOut();
        outcome.PasswordLeftOut = true;
    }
    if (!IsCurrentTry(fill))
        return;
    // The lines the sending will be recorded with: the ones written, a shorter line or a cut one where the
    // box's length asked for it.
    const TFilledLines lines{LineWritten(plan.Writes, values.FirstTitle, values.Titles),
                             LineWritten(plan.Writes, values.FirstDescription, values.Descriptions),
                             LineWritten(plan.Writes, values.FirstKeywords, values.KeywordLines)};
    FUi->EmbeddedWB1->FillFormFields(plan.Writes, listing.Origin, [this, fill, outcome, lines](int filled) {
        if (!IsCurrentTry(fill))
            return;
        if (!RunGuarded(FMessages, [&] { FillWritten(outcome, lines, filled); }) && IsCurrentTry(fill))
            AbandonTry();
    });
}

void TBrowserPane::FillWritten(TFillOutcome outcome, const TFilledLines& lines, int filled)
{
    outcome.Filled = filled;
    if (outcome.Filled > 0)
        FLastFilledLines = lines;
    emit StatusTextChanged(FillReport(outcome));
    FinishTry(outcome.Filled > 0 ? TFillResult::Filled : TFillResult::NothingToFill);
}

void TBrowserPane::FillWhenFormShows()
{
    // The page asked for has not begun to load yet: the one shown is the last directory's.
    FRunPageLoaded = false;
    FRunWaited.start();
    FRunTimer->start();
}

// One look of the run's wait: nothing while the page loads; then a Fill, until it writes, the page turns out
// to be another site's, or the wait is over.
void TBrowserPane::TryRunFill()
{
    TEmbeddedWB* browser = FUi->EmbeddedWB1;
    const bool timeUp = FRunWaited.elapsed() >= RunFormWaitMs;
    if ((!FRunPageLoaded || browser->Busy()) && !timeUp)
        return;
    if (FFilling || FAsking > 0)
        return;
    FillOnce(TFillAsk::Run, !timeUp, [this](TFillResult result) {
        if (result == TFillResult::NoBoxYet)
            return;
        FRunTimer->stop();
        if (result == TFillResult::Filled)
            FUi->EmbeddedWB1->FocusFilledForm();
    });
}

QWidget* TBrowserPane::PageWidget() const
{
    QWidget* view = FUi->EmbeddedWB1->View();
    if (!view)
        return FUi->EmbeddedWB1;
    return view->focusProxy() ? view->focusProxy() : view;
}

QWidget* TBrowserPane::AddressWidget() const
{
    return FUi->edtAddress;
}

bool TBrowserPane::MayFillOn(const QUrl& page, TFillAsk ask)
{
    const QString site = SiteOf(page);
    if (site.isEmpty())
        return false;
    const bool directorysOwn = FPageOwner && (site == SiteOf(PaneAddress(FPageOwner->Address)) ||
                                              FPageOwner->FillSites.contains(site));
    // The run never stops for a question: another site's page is left alone and the run goes on.
    if (ask == TFillAsk::Run)
        return directorysOwn;
    if (!FPageOwner) {
        const QStringList answers{tr("Fill"), tr("Cancel")};
        return FMessages.Choose(tr("This page is on %1 and was not opened from the directory list. Fill it "
                                   "anyway?")
                                    .arg(SiteDisplayName(site)),
                                TMsgKind::Confirmation, answers, 1) == 0;
    }
    const QString directorySite = SiteOf(PaneAddress(FPageOwner->Address));
    if (site == directorySite || FPageOwner->FillSites.contains(site))
        return true;
    const QStringList answers{tr("Fill"), tr("Fill always for this directory"), tr("Cancel")};
    const int answer =
        FMessages.Choose(tr("This page is on %1, not on %2, the directory's site. Fill it anyway?")
                             .arg(SiteDisplayName(site), SiteDisplayName(directorySite)),
                         TMsgKind::Confirmation, answers, 2);
    if (answer == 1) {
        FPageOwner->FillSites.append(site);
        emit FillSiteAllowed(site);
    }
    return answer == 0 || answer == 1;
}

bool TBrowserPane::MayPutPasswordOn(const QUrl& page)
{
    // The line break keeps the parts apart: name "A" at address "B" gives "A\nB", while a page of
    // no directory gives "\n" and its site.
    const QString key = FPageOwner ? FPageOwner->Name + QLatin1Char('\n') + FPageOwner->Address
                                   : QStringLiteral("\n") + SiteOf(page);
    const auto known = FPasswordAnswers.constFind(key);
    if (known != FPasswordAnswers.cend())
        return known.value();
    const QStringList answers{tr("Put It In"), tr("Leave It Out")};
    const bool yes = FMessages.Choose(tr("This page is not encrypted. Put the password in it?"),
                                      TMsgKind::Confirmation, answers, 1) == 0;
    // A refusal is remembered as well as a consent, for as long as the pane lives.
    FPasswordAnswers.insert(key, yes);
    return yes;
}

void TBrowserPane::EmbeddedWB1ProgressChange(int progress, int progressMax)
{
    emit ProgressChanged(progress, progressMax);
}

void TBrowserPane::FocusAddress()
{
    FUi->edtAddress->setFocus(Qt::ShortcutFocusReason);
    FUi->edtAddress->selectAll();
}

void TBrowserPane::edtAddressReturnPressed()
{
    const QString typed = FUi->edtAddress->text().trimmed();
    if (typed.isEmpty())
        return;
    StopIfBusy();
    OpenAddress(typed, tr("The address"));
}

void TBrowserPane::ShowAddress(const QUrl& url)
{
    // What the user is typing stays until Enter, even when the page on view moves on meanwhile.
    if (!FUi->edtAddress->hasFocus() || !FUi->edtAddress->isModified()) {
        // toDisplayString leaves out a password contained in the URL.
        FUi->edtAddress->setText(url.toDisplayString());
        FUi->edtAddress->setModified(false);
    }
    // A page whose certificate the user accepted although it was not valid is not secure either.
    const bool secure =
        url.scheme() == QLatin1String("https") && !FUi->EmbeddedWB1->HasCertificateException(url);
    // An empty URL shows no mark, nor does https with a valid certificate; http, or https on an
    // accepted exception, shows it. The next line gives screen readers the same state.
    FUi->lblNotSecure->setVisible(!url.isEmpty() && !secure);
    FUi->edtAddress->setAccessibleDescription(secure || url.isEmpty() ? QString() : tr("Not secure"));
}

void TBrowserPane::ShowHistoryState()
{
    // These are the same tests that make GoBack and GoForward throw, so a disabled button matches
    // a step that would fail.
    FUi->btnBack->setEnabled(FUi->EmbeddedWB1->CanGoBack());
    FUi->btnFoward->setEnabled(FUi->EmbeddedWB1->CanGoForward());
}
