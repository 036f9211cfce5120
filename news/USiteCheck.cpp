/*
 * Sorts web addresses into live, moved, parked, gone and the like by asking for them in parallel.
 * StartMore fills FProbes up to the concurrency limit, Send issues one request for a probe, and
 * ReplyFinished either sends the same probe again (redirect, or GET after HEAD) or passes a
 * verdict to Answer. Answer removes the probe, reports it and calls StartMore again, which keeps
 * the run going until FinishIfDone sees nothing left. FRunning is the shared switch: slots may
 * cancel from inside a signal, so it is tested again after signals.
 */
#include "news/USiteCheck.h"

#include "store/UListImport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>

namespace {

// Phrases parking and domain sale pages use, in small letters.
constexpr const char* ParkedPhrases[] = {
    "domain is for sale",
    "may be for sale",
    "buy this domain",
    "this domain is parked",
    "parked domain",
    "domain parking",
    "parked free, courtesy of",
    "is available for purchase",
    "inquire about this domain",
    "make an offer on this domain",
    "this web page is parked",
    "sedoparking",
};

bool IsRedirect(int status)
{
    // Other 3xx codes, such as 304, name no new address to follow and are judged further down like
    // a plain answer.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool IsWebScheme(const QUrl& url)
{
    return (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

} // namespace

TSiteCheckLimits TSiteCheckLimits::Of(const THttpClient& client)
{
    // Only the three times come from the client; the remaining limits keep the defaults of the
    // struct.
    TSiteCheckLimits limits;
    limits.ConnectTimeoutMs = client.ConnectTimeoutMs();
    limits.IdleTimeoutMs = client.IdleTimeoutMs();
    limits.DeadlineMs = client.DeadlineMs();
    return limits;
}

bool LooksParked(QByteArrayView body)
{
    // The phrases are in small letters and contains() minds case, so the body is lowered first.
    const QByteArray lower = body.toByteArray().toLower();
    return std::any_of(std::begin(ParkedPhrases), std::end(ParkedPhrases),
                       [&lower](const char* phrase) { return lower.contains(phrase); });
}

bool IsPageType(QByteArrayView contentType)
{
    const QByteArray type = contentType.toByteArray().trimmed().toLower();
    // Compared by prefix because parameters may follow: "Text/HTML; charset=utf-8" is lowered and
    // still counts as a page.
    return type.isEmpty() || type.startsWith("text/html") || type.startsWith("application/xhtml+xml");
}

// The state of one address across all its requests. Probes live on the heap, so the raw pointers
// held by the signal handlers stay valid when FProbes grows or shifts.
struct TSiteChecker::TProbe
{
    int Index = 0;
    QUrl Original;
    // The address asked now; it moves along with redirects, while Original stays for the
    // comparison at the end.
    QUrl Url;
    int Redirects = 0;
    bool Get = false;
    bool BodyFull = false;
    bool TimedOut = false;
    QByteArray Body;
    QNetworkReply* Reply = nullptr;
    std::unique_ptr<QTimer> Deadline;
};

TSiteChecker::TSiteChecker(const TSiteCheckLimits& limits, QObject* parent) : QObject(parent), FLimits(limits)
{
    // At least 1, since Send divides by it to pick a manager and StartMore would start nothing
    // with 0.
    FLimits.Concurrency = std::clamp(FLimits.Concurrency, 1, MaxCheckConcurrency);
}

TSiteChecker::~TSiteChecker()
{
    FRunning = false;
    for (const auto& probe : FProbes)
        if (probe->Reply) {
            // Disconnected before the abort, because abort() emits finished at once and would call
            // back into an object being destroyed.
            probe->Reply->disconnect(this);
            probe->Reply->abort();
            probe->Reply->deleteLater();
        }
}

void TSiteChecker::Start(const QStringList& addresses)
{
    Cancel();
    FAddresses = addresses;
    FNext = 0;
    FDone = 0;
    FRunning = true;
    StartMore();
    // An empty list, or one without any web address, leaves no reply that could end the run later.
    // Finished(false) then comes before Start returns.
    FinishIfDone();
}

void TSiteChecker::Cancel()
{
    if (!FRunning)
        return;
    // Cleared first, so nothing that runs from here on starts another probe or reports an answer.
    FRunning = false;
    for (const auto& probe : FProbes)
        if (probe->Reply) {
            QNetworkReply* reply = std::exchange(probe->Reply, nullptr);
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
    FProbes.clear();
    // Sent from the event loop, so Finished(true) does not reach the caller inside its own call to
    // Cancel.
    QTimer::singleShot(0, this, [this] { emit Finished(true); });
}

void TSiteChecker::StartMore()
{
    // FRunning is tested on each round because a slot on Checked, emitted below, may have called
    // Cancel.
    while (FRunning && int(FProbes.size()) < FLimits.Concurrency && FNext < FAddresses.size()) {
        auto probe = std::make_unique<TProbe>();
        probe->Index = FNext++;
        probe->Original = QUrl(FAddresses[probe->Index], QUrl::TolerantMode);
        probe->Url = probe->Original;
        if (!IsWebScheme(probe->Url)) {
            TSiteCheckAnswer answer{TCheckResult::NotAWebPage, {}, tr("not an http or https address")};
            ++FDone;
            emit Checked(probe->Index, answer);
            continue;
        }
        probe->Deadline = std::make_unique<QTimer>();
        probe->Deadline->setSingleShot(true);
        TProbe* raw = probe.get();
        // Started once for each probe, so the deadline covers its redirects and repeated requests
        // together. TimedOut is set before the abort, which emits finished at once and leads to
        // ReplyFinished. The probe may be gone when abort() returns.
        connect(probe->Deadline.get(), &QTimer::timeout, this, [raw] {
            raw->TimedOut = true;
            if (raw->Reply)
                raw->Reply->abort();
        });
        probe->Deadline->start(FLimits.DeadlineMs);
        probe->Get = !FLimits.HeadFirst;
        FProbes.push_back(std::move(probe));
        Send(*raw);
    }
}

void TSiteChecker::Send(TProbe& probe)
{
    QNetworkRequest request(probe.Url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(THttpClient::UserAgent));
    request.setRawHeader("Accept", THttpClient::Accept);
    // Qt must not follow redirects itself: ReplyFinished checks the scheme of each target and
    // counts the steps.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Qt's transfer time-out covers connecting and silence alike with one value, so the smaller of
    // the two limits is used.
    request.setTransferTimeout(std::min(FLimits.ConnectTimeoutMs, FLimits.IdleTimeoutMs));
    probe.Body.clear();
    probe.BodyFull = false;
    // Managers are made on first use and kept for later probes. With a concurrency of 16, the
    // addresses 3 and 19 both use slot 3.
    const size_t slot = size_t(probe.Index % FLimits.Concurrency);
    if (FManagers.size() <= slot)
        FManagers.resize(slot + 1, nullptr);
    if (!FManagers[slot]) {
        FManagers[slot] = new QNetworkAccessManager(this);
        FManagers[slot]->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    QNetworkAccessManager* manager = FManagers[slot];
    probe.Reply = probe.Get ? manager->get(request) : manager->head(request);
    TProbe* raw = &probe;
    if (probe.Get)
        connect(probe.Reply, &QIODevice::readyRead, this, [this, raw] {
            if (!raw->Reply || raw->BodyFull)
                return;
            // Reads no more than what is missing to the cap: with 60000 of 65536 bytes held, at
            // most 5536 more.
            raw->Body += raw->Reply->read(FLimits.MaxBodyBytes - raw->Body.size());
            if (raw->Body.size() >= FLimits.MaxBodyBytes) {
                // Enough to judge the page: the rest is not read.
                raw->BodyFull = true;
                // finished is emitted inside this call, and Answer may have destroyed the probe by
                // the time it returns, so nothing may use raw afterwards.
                raw->Reply->abort();
            }
        });
    connect(probe.Reply, &QNetworkReply::finished, this, [this, raw] { ReplyFinished(*raw); });
}

void TSiteChecker::ReplyFinished(TProbe& probe)
{
    // An empty Reply marks the request as over, and leaves the field free for the next Send.
    QNetworkReply* reply = std::exchange(probe.Reply, nullptr);
    if (!reply)
        return;
    reply->deleteLater();
    if (!FRunning)
        return;
    // Takes what arrived after the last readyRead. A full body was already cut off at the cap.
    if (probe.Get && !probe.BodyFull)
        probe.Body += reply->read(FLimits.MaxBodyBytes - probe.Body.size());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    // Tested before the status, since an aborted reply may already carry a 200 with half a page.
    // The text shows whole seconds, at least 1: a deadline of 500 ms reads as 1.
    if (probe.TimedOut) {
        Answer(probe, {TCheckResult::NoAnswer,
                       {},
                       tr("no answer within %n seconds", nullptr, std::max(1, FLimits.DeadlineMs / 1000))});
        return;
    }
    if (status == 0 && !probe.BodyFull) {
        // No HTTP answer at all. A HEAD a server broke off may still be answered by a GET.
        if (!probe.Get && error == QNetworkReply::RemoteHostClosedError) {
            // Get stays true from here on, so this second try happens once at most. The probe
            // keeps its place and its deadline.
            probe.Get = true;
            Send(probe);
            return;
        }
        Answer(probe, {TCheckResult::NoAnswer, {}, reply->errorString()});
        return;
    }
    if (IsRedirect(status)) {
        // Location may be relative, so it is resolved against the address just asked. Without the
        // header the target is the same address again, and the redirect limit ends the loop.
        const QUrl target = probe.Url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
        if (!IsWebScheme(target)) {
            Answer(probe, {TCheckResult::NotAWebPage, {}, tr("leads to %1").arg(target.toDisplayString())});
            return;
        }
        // With a limit of 5, five redirects are followed and the sixth is answered as NoAnswer.
        if (probe.Redirects >= FLimits.MaxRedirects) {
            Answer(probe,
                   {TCheckResult::NoAnswer, {}, tr("more than %n redirects", nullptr, FLimits.MaxRedirects)});
            return;
        }
        ++probe.Redirects;
        probe.Url = target;
        Send(probe);
        return;
    }
    // Believed from a HEAD as well, so this stands before the step that repeats a failed HEAD as
    // GET.
    if (status == 404 || status == 410) {
        Answer(probe, {TCheckResult::Gone, {}, QString::number(status)});
        return;
    }
    if (!probe.Get && (status >= 400 || status < 200)) {
        // Many servers refuse HEAD (405, 501, or an error of their own) and answer GET.
        probe.Get = true;
        Send(probe);
        return;
    }
    // Other refusals pass on: a GET answered with 403 and an HTML page ends as Ok with the detail
    // "403", unless the page looks parked.
    if (status >= 500) {
        Answer(probe, {TCheckResult::NoAnswer, {}, QString::number(status)});
        return;
    }
    const QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // Judged before a GET follows a HEAD, so an image or archive is answered without asking for
    // its contents.
    if (!IsPageType(type)) {
        Answer(probe, {TCheckResult::NotAWebPage, {}, QString::fromLatin1(type.left(100))});
        return;
    }
    // HEAD brings no body, and the parking check below needs one.
    if (!probe.Get && status < 300) {
        probe.Get = true;
        Send(probe);
        return;
    }
    // Comes before the Moved check, so an address that redirects to a parking page is Parked and
    // its target is not offered as a new address.
    if (LooksParked(probe.Body)) {
        Answer(probe, {TCheckResult::Parked, {}, QString::number(status)});
        return;
    }
    const QString final = probe.Url.toString();
    // The keys are compared, not the texts: a redirect that ends at an address with the same key
    // counts as Ok.
    if (probe.Redirects > 0 && SiteAddressKey(final) != SiteAddressKey(probe.Original.toString())) {
        Answer(probe, {TCheckResult::Moved, final, QString::number(status)});
        return;
    }
    Answer(probe, {TCheckResult::Ok, {}, QString::number(status)});
}

void TSiteChecker::Answer(TProbe& probe, TSiteCheckAnswer answer)
{
    // Copied now, because erasing the probe below destroys what the reference points to.
    const int index = probe.Index;
    const auto found =
        std::find_if(FProbes.begin(), FProbes.end(), [&probe](const auto& p) { return p.get() == &probe; });
    if (found != FProbes.end()) {
        // The probe may be the sender of the signal being handled: it goes once the event loop runs again.
        (*found)->Deadline->stop();
        (*found)->Deadline.release()->deleteLater();
        FProbes.erase(found);
    }
    // Raised before the signal, so a slot that reads DoneCount() finds this address included.
    ++FDone;
    emit Checked(index, answer);
    // The erased probe has left room for the next address. If the slot cancelled the run, this
    // call and the next do nothing.
    StartMore();
    FinishIfDone();
}

void TSiteChecker::FinishIfDone()
{
    if (FRunning && FProbes.empty() && FNext >= FAddresses.size()) {
        // Cleared before the signal, so Finished is sent once and a slot may call Start again
        // without cancelling anything.
        FRunning = false;
        emit Finished(false);
    }
}
