/*
 * Fetches the brand's news in two ways: a timer looks once for a newer item and shows a balloon,
 * and the news button fetches the whole list and opens it in a dialog. Both start from the active
 * news tier and do without a request when there is none. The timer's path keeps its failures quiet
 * and goes on to the silent update check, while the button's path always ends in a dialog or a
 * message.
 */
#include "app/FMain.h"

#include "brand/UBrandSettings.h"
#include "news/UNews.h"
#include "news/ui/FNews.h"
#include "news/ui/THintBalloon.h"
#include "store/UErrors.h"
#include "store/UUtils.h"

#include <QTimer>
#include <QToolButton>

namespace {

TNewsQuery QueryOf(const QString& publId, const QString& branderCode, const QString& tierCode,
                   const QString& newsTarget)
{
    return {publId, branderCode, tierCode, newsTarget};
}

} // namespace

void TfrmMain::WireNews()
{
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
    connect(btnNews, &QToolButton::clicked, this, &TfrmMain::btnNewsClick);
}

bool TfrmMain::GetNewsList(const QString& publId, const QString& branderCode, const QString& tierCode,
                           const QString& newsTarget, QStringList& target)
{
    const TNewsQuery query = QueryOf(publId, branderCode, tierCode, newsTarget);
    // Without a client an empty reply goes through the same reader, so the caller gets an ordinary
    // result instead of a special case.
    const TNewsListResult result =
        IdHTTP1 ? FetchNewsList(*IdHTTP1, BrandSettings, query) : ReadNewsListReply(QByteArray());
    if (!result.Message.isEmpty())
        msgMain->Show(result.Message, TMsgKind::Warning, TMsgButtons::Ok);
    // Records are added to what target already holds, so a caller that wants only this reply
    // clears the list first, as btnNewsClick does.
    target.append(result.Records);
    return result.Ok;
}

bool TfrmMain::GetLastNews(const QString& publId, const QString& branderCode, const QString& tierCode,
                           const QString& newsTarget, QString& newsId, QString& title)
{
    // Unlike GetNewsList this shows no message; the timer relies on that.
    newsId.clear();
    const TNewsQuery query = QueryOf(publId, branderCode, tierCode, newsTarget);
    const TLastNewsResult result =
        IdHTTP1 ? FetchLastNews(*IdHTTP1, BrandSettings, query) : ReadLastNewsReply(QByteArray());
    newsId = result.NewsId;
    title = result.Title;
    return result.Ok;
}

QString TfrmMain::LoadLastNewsId()
{
    return LoadStoredLastNewsId();
}

void TfrmMain::SaveLastNewsId(const QString& newsId)
{
    StoreLastNewsId(newsId);
}

void TfrmMain::ShowNewsHint(const QString& text)
{
    // Each new balloon removes the one before it, so they never pile up; on the first call there
    // is none and deleting null does nothing.
    delete findChild<THintBalloon*>(QString(), Qt::FindDirectChildrenOnly);
    auto* balloon = new THintBalloon(text, this);
    balloon->ShowAt(btnNews->mapToGlobal(btnNews->rect().center()));
}

void TfrmMain::Timer1Timer()
{
    // A QTimer repeats by default; stopping it here makes this a single check for each start of
    // the timer.
    Timer1->stop();
    // The notice is the program's own idea: nothing about it is ever shown as an error, and the update
    // check follows whatever happened.
    try {
        if (const auto tier = ActiveNewsTier(BrandSettings)) {
            QString newestId;
            QString title;
            // Ids are compared through NewsIdNumber because as text "10" would sort before "9". An
            // id equal to the stored one gives no balloon. Nothing is stored here, so showing the
            // balloon does not mark the item as seen.
            if (GetLastNews(tier->PublId, BrandSettings.BranderCode, tier->TierCode,
                            QString::fromLatin1(NewsTargetUA), newestId, title) &&
                NewsIdNumber(newestId) > NewsIdNumber(LoadLastNewsId()))
                ShowNewsHint(QStringLiteral("You've Got A Message!\r\n") + title);
        }
    } catch (const EQuillonError&) {
        // An unreadable brand settings file gives no notice.
    }
    CheckForUpdates(true);
}

void TfrmMain::btnNewsClick()
{
    NewsList.clear();
    bool ok = false;
    if (const auto tier = ActiveNewsTier(BrandSettings))
        ok = GetNewsList(tier->PublId, BrandSettings.BranderCode, tier->TierCode,
                         QString::fromLatin1(NewsTargetUA), NewsList);
    // No active tier, a failed request and an empty list all fall through to the same message
    // below.
    if (ok && !NewsList.isEmpty()) {
        TfrmNews frmNews(*this, this);
        frmNews.exec();
        return;
    }
    msgMain->Show(QStringLiteral("There's no news for this application!"), TMsgKind::Information,
                  TMsgButtons::Ok);
}
