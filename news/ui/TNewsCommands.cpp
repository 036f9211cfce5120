#include "news/ui/TNewsCommands.h"

#include "base/UDataDir.h"
#include "base/UErrorGuard.h"
#include "base/UErrors.h"
#include "base/USafeSave.h"
#include "base/USettings.h"
#include "brand/UBrandReader.h"
#include "brand/UBrandSettings.h"
#include "news/UHttp.h"
#include "news/UNews.h"
#include "news/UUpdateSigning.h"
#include "news/ui/FNews.h"
#include "news/ui/THintBalloon.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace {

TNewsQuery QueryOf(const TNewsTier& tier)
{
    return {tier.PublId, BrandSettings.BranderCode, tier.TierCode, QString::fromLatin1(NewsTargetUA)};
}

QToolButton* MakeCommandButton(const char* name, const QString& hint, QStyle::StandardPixmap glyph)
{
    // Created without a parent; adding it to the bar's layout gives it one, which then owns it.
    auto* button = new QToolButton;
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setIcon(QApplication::style()->standardIcon(glyph));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumSize(41, 34);
    return button;
}

} // namespace

TNewsCommands::TNewsCommands(THttpClient& http, TMessageDialog& messages, QWidget* parent)
    : QWidget(parent), FHttp(http), FFetcher(new TNewsFetcher(http, this)), FQuietMessages(messages, http),
      FMessages(FQuietMessages)
{
    setObjectName(QStringLiteral("NewsCommands"));
    btnNews = MakeCommandButton("btnNews", tr("Check News"), QStyle::SP_MessageBoxInformation);
    bsSkinSpeedButton1 =
        MakeCommandButton("bsSkinSpeedButton1", tr("Check Updates"), QStyle::SP_BrowserReload);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(btnNews);
    layout->addWidget(bsSkinSpeedButton1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);

    connect(Timer1, &QTimer::timeout, this, Guarded(FMessages, [this] { Timer1Timer(); }));
    connect(btnNews, &QToolButton::clicked, this, Guarded(FMessages, [this] { btnNewsClick(); }));
    connect(bsSkinSpeedButton1, &QToolButton::clicked, this,
            Guarded(FMessages, [this] { btnUpdateClick(); }));
    // The client serves one request at a time: while one waits, the commands that would start another
    // wait with it.
    connect(&FHttp, &THttpClient::BusyChanged, this, [this](bool busy) {
        btnNews->setEnabled(!busy);
        bsSkinSpeedButton1->setEnabled(!busy);
    });
}

TNewsCommands::~TNewsCommands() = default;

// After a shutdown a question is answered with mrCancel without being shown. CheckForUpdates goes
// on only with mrOk, so it stops there and does not start the updater.
TModalResult TNewsCommands::TQuietWhenClosed::Show(const QString& text, TMsgKind kind, TMsgButtons buttons)
{
    return FHttp.IsShutDown() ? mrCancel : FInner.Show(text, kind, buttons);
}

void TNewsCommands::ShowBrand()
{
    // Reads the brand settings as they are now, so it has to be called again after they change.
    btnNews->setVisible(NewsButtonVisible(BrandSettings));
}

void TNewsCommands::StartNewsTimer()
{
    Timer1->start();
}

void TNewsCommands::ShowNewsHint(const QString& text)
{
    // Keeps at most one balloon per window. The search covers direct children because the window
    // is the balloon's parent, and deleting the null result of an empty search does nothing.
    delete window()->findChild<THintBalloon*>(QString(), Qt::FindDirectChildrenOnly);
    auto* balloon = new THintBalloon(text, window());
    balloon->ShowAt(btnNews->mapToGlobal(btnNews->rect().center()));
}

void TNewsCommands::Timer1Timer()
{
    Timer1->stop();
    const auto tier = ActiveNewsTier(BrandSettings);
    if (!tier) {
        CheckForUpdates(true);
        return;
    }
    FFetcher->GetLastNews(BrandSettings, QueryOf(*tier), [this](const TLastNewsResult& result) {
        // The notice is the program's own idea: nothing about it is ever shown as an error, and the update
        // check follows whatever happened.
        try {
            if (result.Ok && !FHttp.IsShutDown() &&
                NewsIdNumber(result.NewsId) > NewsIdNumber(FFetcher->LoadLastNewsId()))
                ShowNewsHint(tr("You've Got A Message!") + QStringLiteral("\r\n") + result.Title);
        } catch (const EQuillonError&) {
            // An unreadable brand settings file gives no notice.
        }
        RunGuarded(FMessages, [this] { CheckForUpdates(true); });
    });
}

void TNewsCommands::btnNewsClick()
{
    NewsList.clear();
    const auto tier = ActiveNewsTier(BrandSettings);
    if (!tier) {
        FMessages.Show(tr("There's no news for this application!"), TMsgKind::Information, TMsgButtons::Ok);
        return;
    }
    FFetcher->GetNewsList(BrandSettings, QueryOf(*tier), [this](const TNewsListResult& result) {
        RunGuarded(FMessages, [this, &result] {
            if (!result.Message.isEmpty())
                FMessages.Show(result.Message, TMsgKind::Warning, TMsgButtons::Ok);
            NewsList = result.Records;
            if (!result.Ok || NewsList.isEmpty() || FHttp.IsShutDown()) {
                FMessages.Show(tr("There's no news for this application!"), TMsgKind::Information,
                               TMsgButtons::Ok);
                return;
            }
            // Reading an item remembers it; a file that cannot take the id is said, and the window stays
            // open.
            TfrmNews frmNews(
                NewsList, FHttp, FMessages,
                [this](const QString& newsId) {
                    RunGuarded(FMessages, [this, &newsId] { FFetcher->SaveLastNewsId(newsId); });
                },
                window());
            frmNews.exec();
        });
    });
}

void TNewsCommands::CheckForUpdates(bool silent)
{
    // Earlier versions kept the downloaded information in the program folder; the check keeps it in memory.
    QFile::remove(ProgramDir() + QLatin1String(UpdateInfoFileName));
    const QString baseUrl = ProgramSettings().UpdateBaseURL;
    FFetcher->GetUpdateOffer(
        baseUrl, DecodeKey(ProgramSettings().UpdatePublicKey, PublicKeySize), QLatin1String(ProgramVersion),
        [this, baseUrl, silent](const TUpdateOffer& offer) {
            RunGuarded(FMessages, [this, &baseUrl, silent, &offer] { OfferUpdate(offer, baseUrl, silent); });
        });
}

void TNewsCommands::OfferUpdate(const TUpdateOffer& offer, const QString& baseUrl, bool silent)
{
    if (offer.Status != TUpdateCheckStatus::Offered) {
        if (silent)
            return;
        const QString failure = UpdateCheckFailureText(offer);
        if (failure.isEmpty())
            FMessages.Show(UpdateMessage(NoUpdatesText), TMsgKind::Information, TMsgButtons::Ok);
        else
            FMessages.Show(failure, TMsgKind::Warning, TMsgButtons::Ok);
        return;
    }
    // Only a portable copy replaces its own files; an installed one is updated the way it was installed.
    if (!IsPortableCopy() || !IsProgramDirWritable()) {
        FMessages.Show(UpdateForInstalledCopyText(offer.VersionText), TMsgKind::Information, TMsgButtons::Ok);
        return;
    }
    if (FMessages.Show(UpdateOfferQuestion(offer.VersionText), TMsgKind::Information,
                       TMsgButtons::OkCancel) != mrOk)
        return;
    const QString updaterPath = ProgramDir() + QLatin1String(UpdaterFileName);
    const QFileInfo updater(updaterPath);
    if (!updater.exists()) {
        FMessages.Show(UpdateMessage(UpdaterMissingText), TMsgKind::Warning, TMsgButtons::Ok);
        return;
    }
    if (!updater.isExecutable()) {
        ShowUpdaterNotStarted(tr("%1 is not marked as a program that may run.").arg(updaterPath));
        return;
    }
    if (FMessages.Show(UpdateMessage(UpdateConfirmText), TMsgKind::Information, TMsgButtons::OkCancel) !=
        mrOk)
        return;
    if (!FUpdaterLauncher(updaterPath, {baseUrl, QLatin1String(ProgramVersion), QStringLiteral("A")})) {
        ShowUpdaterNotStarted(tr("the system refused to start %1.").arg(updaterPath));
        return;
    }
    emit UpdaterStarted();
}

// The reason is placed between the fixed text and the closing line, so why should be a finished
// phrase with its own full stop.
void TNewsCommands::ShowUpdaterNotStarted(const QString& why)
{
    FMessages.Show(UpdateMessage(UpdaterNotStartedText) + why +
                       tr("\n%1 stays open.").arg(ProgramDisplayName()),
                   TMsgKind::Warning, TMsgButtons::Ok);
}

void TNewsCommands::btnUpdateClick()
{
    CheckForUpdates(false);
}
