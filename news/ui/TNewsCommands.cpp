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
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace {

TNewsQuery QueryOf(const QString& publId, const QString& branderCode, const QString& tierCode,
                   const QString& newsTarget)
{
    return {publId, branderCode, tierCode, newsTarget};
}

QToolButton* MakeCommandButton(const char* name, const QString& hint, QStyle::StandardPixmap glyph)
{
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
    : QWidget(parent), FHttp(http), FQuietMessages(messages, http), FMessages(FQuietMessages)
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

TModalResult TNewsCommands::TQuietWhenClosed::Show(const QString& text, TMsgKind kind, TMsgButtons buttons)
{
    return FHttp.IsShutDown() ? mrCancel : FInner.Show(text, kind, buttons);
}

void TNewsCommands::ShowBrand()
{
    btnNews->setVisible(NewsButtonVisible(BrandSettings));
}

void TNewsCommands::StartNewsTimer()
{
    Timer1->start();
}

bool TNewsCommands::GetNewsList(const QString& publId, const QString& branderCode, const QString& tierCode,
                                const QString& newsTarget, QStringList& target)
{
    const TNewsListResult result =
        FetchNewsList(FHttp, BrandSettings, QueryOf(publId, branderCode, tierCode, newsTarget));
    if (!result.Message.isEmpty())
        FMessages.Show(result.Message, TMsgKind::Warning, TMsgButtons::Ok);
    target.append(result.Records);
    return result.Ok;
}

bool TNewsCommands::GetLastNews(const QString& publId, const QString& branderCode, const QString& tierCode,
                                const QString& newsTarget, QString& newsId, QString& title)
{
    const TLastNewsResult result =
        FetchLastNews(FHttp, BrandSettings, QueryOf(publId, branderCode, tierCode, newsTarget));
    newsId = result.NewsId;
    title = result.Title;
    return result.Ok;
}

QString TNewsCommands::LoadLastNewsId()
{
    return LoadStoredLastNewsId();
}

void TNewsCommands::SaveLastNewsId(const QString& newsId)
{
    StoreLastNewsId(newsId);
}

void TNewsCommands::ShowNewsHint(const QString& text)
{
    delete window()->findChild<THintBalloon*>(QString(), Qt::FindDirectChildrenOnly);
    auto* balloon = new THintBalloon(text, window());
    balloon->ShowAt(btnNews->mapToGlobal(btnNews->rect().center()));
}

void TNewsCommands::Timer1Timer()
{
    Timer1->stop();
    // The notice is the program's own idea: nothing about it is ever shown as an error, and the update
    // check follows whatever happened.
    try {
        if (const auto tier = ActiveNewsTier(BrandSettings)) {
            QString newestId;
            QString title;
            if (GetLastNews(tier->PublId, BrandSettings.BranderCode, tier->TierCode,
                            QString::fromLatin1(NewsTargetUA), newestId, title) &&
                NewsIdNumber(newestId) > NewsIdNumber(LoadLastNewsId()))
                ShowNewsHint(tr("You've Got A Message!") + QStringLiteral("\r\n") + title);
        }
    } catch (const EQuillonError&) {
        // An unreadable brand settings file gives no notice.
    }
    CheckForUpdates(true);
}

void TNewsCommands::btnNewsClick()
{
    NewsList.clear();
    bool ok = false;
    if (const auto tier = ActiveNewsTier(BrandSettings))
        ok = GetNewsList(tier->PublId, BrandSettings.BranderCode, tier->TierCode,
                         QString::fromLatin1(NewsTargetUA), NewsList);
    if (ok && !NewsList.isEmpty()) {
        // Reading an item remembers it; a file that cannot take the id is said, and the window stays open.
        TfrmNews frmNews(
            NewsList, FHttp, FMessages,
            [this](const QString& newsId) {
                RunGuarded(FMessages, [this, &newsId] { SaveLastNewsId(newsId); });
            },
            window());
        frmNews.exec();
        return;
    }
    FMessages.Show(tr("There's no news for this application!"), TMsgKind::Information, TMsgButtons::Ok);
}

bool TNewsCommands::DownloadToFile(const QString& url, const QString& fileName)
{
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        return false;
    // The file appears only when the whole answer has arrived: a failure never leaves part of it.
    try {
        TSafeSave file(fileName);
        QCoreApplication::processEvents();
        FHttp.Get(url, file.Device());
        FHttp.Disconnect();
        file.Commit();
        return true;
    } catch (const std::exception&) {
        FHttp.Disconnect();
        return false;
    }
}

void TNewsCommands::CheckForUpdates(bool silent)
{
    // Earlier versions kept the downloaded information in the program folder; the check keeps it in memory.
    QFile::remove(ProgramDir() + QLatin1String(UpdateInfoFileName));
    const QString baseUrl = ProgramSettings().UpdateBaseURL;
    const TUpdateOffer offer =
        FetchUpdateOffer(FHttp, baseUrl, DecodeKey(ProgramSettings().UpdatePublicKey, PublicKeySize),
                         QLatin1String(ProgramVersion));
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
