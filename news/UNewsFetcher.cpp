/*
 * Wraps the asynchronous requests of THttpClient in callbacks that get a parsed result. The public
 * calls hand a reply to Await, which counts it in FRunning, keeps it in FPending and turns the
 * reply's bytes into a result when Finished comes. Failures known before a request exists go
 * through Later, so the caller sees the same order either way: the call returns first, then the
 * callback runs. The destructor ends what FPending still holds.
 */
#include "news/UNewsFetcher.h"

#include "news/UHttp.h"
#include "base/USafeSave.h"

#include <QFile>
#include <QTimer>
#include <memory>

TNewsFetcher::TNewsFetcher(THttpClient& http, QObject* parent) : QObject(parent), FHttp(http) {}

TNewsFetcher::~TNewsFetcher()
{
    for (const QPointer<THttpReply>& reply : std::as_const(FPending))
        if (reply) {
            // Ended before its callback (and what the callback holds, such as a download's file) goes.
            reply->Abort();
            reply->disconnect(this);
        }
}

void TNewsFetcher::Await(THttpReply* reply, std::function<void(const THttpReply&)> done)
{
    // Counted before the connection is made and given back after done returns, so Busy() still
    // says true inside the callback.
    ++FRunning;
    FPending.append(reply);
    connect(reply, &THttpReply::Finished, this, [this, reply, done = std::move(done)] {
        const QPointer<TNewsFetcher> alive(this);
        // Taken off the list before done runs: if done destroys the fetcher, the destructor must
        // not abort the reply whose signal is being handled.
        FPending.removeAll(reply);
        done(*reply);
        // The callback may have closed what owns the fetcher.
        if (alive)
            --FRunning;
    });
}

void TNewsFetcher::Later(std::function<void()> done)
{
    ++FRunning;
    // The zero timer has this as its context, so the callback is dropped if the fetcher goes
    // before the event loop gets to it.
    QTimer::singleShot(0, this, [this, done = std::move(done)] {
        const QPointer<TNewsFetcher> alive(this);
        done();
        if (alive)
            --FRunning;
    });
}

void TNewsFetcher::GetNewsList(const TBrandSettings& brand, const TNewsQuery& query,
                               std::function<void(const TNewsListResult&)> done)
{
    Await(PostNewsRequest(FHttp, brand, TNewsRequestKind::List, query),
          [done = std::move(done)](const THttpReply& reply) {
              done(ReadNewsListReply(NewsReplyBytes(reply)));
          });
}

void TNewsFetcher::GetLastNews(const TBrandSettings& brand, const TNewsQuery& query,
                               std::function<void(const TLastNewsResult&)> done)
{
    Await(PostNewsRequest(FHttp, brand, TNewsRequestKind::LastNews, query),
          [done = std::move(done)](const THttpReply& reply) {
              done(ReadLastNewsReply(NewsReplyBytes(reply)));
          });
}

void TNewsFetcher::GetNewsDetails(const TBrandSettings& brand, const TNewsQuery& query, const QString& newsId,
                                  std::function<void(const TNewsDetailsResult&)> done)
{
    Await(PostNewsRequest(FHttp, brand, TNewsRequestKind::Details, query, newsId),
          [done = std::move(done)](const THttpReply& reply) {
              done(ReadNewsDetailsReply(NewsReplyBytes(reply)));
          });
}

void TNewsFetcher::GetUpdateOffer(const QString& baseUrl, const QByteArray& publicKey,
                                  const QString& programVersion,
                                  std::function<void(const TUpdateOffer&)> done)
{
    // The name is appended as it is, so baseUrl must end with its own slash: "a/b" would ask for
    // "a/bmainappupdate.inf".
    Await(FHttp.Get(baseUrl + QLatin1String(UpdateInfoFileName)),
          [publicKey, programVersion, done = std::move(done)](const THttpReply& reply) {
              done(UpdateOfferOfReply(reply, publicKey, programVersion));
          });
}

void TNewsFetcher::DownloadToFile(const QString& url, const QString& fileName, std::function<void(bool)> done)
{
    std::shared_ptr<TSafeSave> file;
    try {
        // The old copy goes before the request starts, which is why a later failure leaves none
        // behind.
        if (QFile::exists(fileName) && !QFile::remove(fileName)) {
            Later([done = std::move(done)] { done(false); });
            return;
        }
        file = std::make_shared<TSafeSave>(fileName);
    } catch (const EQuillonError&) {
        Later([done = std::move(done)] { done(false); });
        return;
    }
    // The reply writes into the file's device, so the lambda shares ownership and keeps it open
    // until the callback is gone. Commit is reached only after a reply that is Ok, and a Commit
    // that throws turns the result to false.
    Await(FHttp.Get(url, &file->Device()), [file, done = std::move(done)](const THttpReply& reply) {
        bool ok = reply.Ok();
        if (ok) {
            try {
                file->Commit();
            } catch (const EQuillonError&) {
                ok = false;
            }
        }
        done(ok);
    });
}

QString TNewsFetcher::LoadLastNewsId() const
{
    return LoadStoredLastNewsId();
}

void TNewsFetcher::SaveLastNewsId(const QString& newsId)
{
    StoreLastNewsId(newsId);
}
