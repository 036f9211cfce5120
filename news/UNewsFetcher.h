#pragma once

#include "brand/UBrandSettings.h"
#include "news/UNews.h"
#include "news/UUpdateCheck.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class THttpClient;
class THttpReply;

// The news and update requests of the main window, without its widgets: each call starts one request
// through the window's client and returns at once; its callback runs from the event loop with the answer
// read, and only while the fetcher exists. Destroying the fetcher ends its requests. Callbacks never see an
// exception: every failure is a false result.
class TNewsFetcher : public QObject
{
    Q_OBJECT

public:
    // http belongs to the window and must outlive the fetcher.
    explicit TNewsFetcher(THttpClient& http, QObject* parent = nullptr);
    ~TNewsFetcher() override;

    void GetNewsList(const TBrandSettings& brand, const TNewsQuery& query,
                     std::function<void(const TNewsListResult&)> done);
    void GetLastNews(const TBrandSettings& brand, const TNewsQuery& query,
                     std::function<void(const TLastNewsResult&)> done);
    void GetNewsDetails(const TBrandSettings& brand, const TNewsQuery& query, const QString& newsId,
                        std::function<void(const TNewsDetailsResult&)> done);
    // The update information below baseUrl, read against the publisher's key and the running version.
    void GetUpdateOffer(const QString& baseUrl, const QByteArray& publicKey, const QString& programVersion,
                        std::function<void(const TUpdateOffer&)> done);
    // Replaces fileName with the answer, which appears only once the whole of it has arrived: a failure
    // leaves no file (and no older copy). done(false) on any failure.
    void DownloadToFile(const QString& url, const QString& fileName, std::function<void(bool)> done);

    QString LoadLastNewsId() const;
    // Throws EQuillonError when the file cannot be written.
    void SaveLastNewsId(const QString& newsId);

    // True from a call until its callback has returned.
    bool Busy() const { return FRunning > 0; }

private:
    void Await(THttpReply* reply, std::function<void(const THttpReply&)> done);
    void Later(std::function<void()> done);

    THttpClient& FHttp;
    QList<QPointer<THttpReply>> FPending;
    int FRunning = 0;
};
