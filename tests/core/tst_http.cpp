/*
 * Drives the client through GET, multipart POST, redirect, cookie, refusal, cancellation, time-out
 * and size-cap cases, comparing what the caller gets with what the server recorded. A test sets up
 * routes on its own server, starts a request, and lets one helper turn the asynchronous reply into
 * a plain return value or a thrown EHttpError. Listening to the reply has to begin before the
 * event loop runs again, since the outcome is captured from its signal. The data-driven tests keep
 * their cases in a companion slot with the suffix _data, run once per row with a fresh server and
 * client. Several end by checking that the client is idle and can be used again.
 */
#include "news/UHttp.h"
#include "support/EventWait.h"
#include "support/TestHttpServer.h"

#include <QBuffer>
#include <QPointer>
#include <QTcpServer>
#include <QTest>

// The HTTP client against a real server on the loopback interface.
class TestHttp : public QObject
{
    Q_OBJECT

private:
    // Waits for the reply, which the call gave back before it finished, and throws its failure as an
    // EHttpError; the answer when it succeeds.
    // What a reply's Finished told; listening starts before any event runs.
    struct TAwaited
    {
        // The lambda keeps this object's address, so the object has to stay where it is until the
        // reply finishes or is destroyed; a copy would never be told. With the reply as context
        // object, the connection goes away with the reply.
        explicit TAwaited(THttpReply* reply)
        {
            // The outcome is copied out while the signal is delivered, so Result() reads only this
            // object and does not touch the reply afterwards.
            connect(reply, &THttpReply::Finished, reply, [this, reply] {
                Finished = true;
                Ok = reply->Ok();
                Error = reply->ErrorText();
                Body = reply->Body();
            });
        }
        QByteArray Result() const
        {
            // A reply that never ends raises a different exception from a failed request.
            // FailureOf() catches only EHttpError, so a hang can't pass for the expected failure.
            if (!Finished && !WaitUntil([this] { return Finished; }, 60000))
                throw std::logic_error("the reply never finished");
            if (!Ok)
                throw EHttpError(Error);
            return Body;
        }
        bool Finished = false;
        bool Ok = false;
        QString Error;
        QByteArray Body;
    };
    // The temporary lives until the end of the full expression, which covers the whole wait, so
    // the address its lambda holds stays valid.
    static QByteArray Wait(THttpReply* reply) { return TAwaited(reply).Result(); }
    // The answer is written to the buffer passed to Get(), not taken from the value Wait()
    // returns. Buffer and bytes are locals, which works because Wait() blocks until the reply has
    // finished; on failure the exception leaves and the partial body is dropped.
    static QByteArray GetBody(THttpClient& client, const QString& url)
    {
        QByteArray body;
        QBuffer buffer(&body);
        buffer.open(QIODevice::WriteOnly);
        Wait(client.Get(url, &buffer));
        return body;
    }
    // No target device is given here, so the answer comes from the reply's own body.
    static QByteArray Post(THttpClient& client, const QString& url, const QList<THttpField>& fields)
    {
        return Wait(client.PostMultipart(url, fields));
    }
    // The message of the EHttpError the call throws; empty when it succeeds.
    template <typename TCall> static QString FailureOf(TCall call)
    {
        // Success is told by the empty string, so a test that expects a failure has to look for
        // text in the message. Exceptions of other types pass through and fail the test.
        try {
            call();
        } catch (const EHttpError& error) {
            return error.Message();
        }
        return {};
    }
    // Gives an address where nothing listens: the system picks a free port for the probe, which is
    // then closed, so a connection to it is refused.
    static QString ClosedPortUrl()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        // The port has to be read before close(), as a server that isn't listening reports port 0.
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1/file.txt").arg(port);
    }

private slots:
    void getSendsTheClientHeadersAndReturnsTheBody()
    {
        TTestHttpServer server;
        TTestHttpServer::TResponse ok;
        // The length counts 5 letters, the byte AF and 6 more characters, 12 in all. AF alone is
        // not valid UTF-8, so a client that decoded the body as text would change it and fail the
        // comparison.
        ok.Body = QByteArray("hello\xAF world", 12);
        server.Route("/a.txt", ok);
        THttpClient client;
        QCOMPARE(GetBody(client, server.Url("/a.txt")), ok.Body);
        QCOMPARE(server.Requests.size(), 1);
        // Header names are looked up in lower case, whatever case the client sent them in.
        const auto& headers = server.Requests[0].Headers;
        QCOMPARE(headers.value("user-agent"),
                 QByteArray("Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 4.0)"));
        QCOMPARE(headers.value("accept"), QByteArray("text/html, */*"));
        QCOMPARE(headers.value("content-type"), QByteArray("text/html"));
        QVERIFY(!client.Busy());
    }

    void aCompressedAnswerArrivesUnpacked()
    {
        // Many servers compress text: the announced length is then that of the packed bytes.
        const QByteArray text = QByteArray("[APPLICATION]\r\nVersion=2.1\r\n").repeated(50);
        TTestHttpServer server;
        TTestHttpServer::TResponse packed;
        // qCompress() puts a four-byte length ahead of the zlib data, which an HTTP peer doesn't
        // expect, so it is cut off. The text is 28 bytes repeated 50 times, 1400 bytes, and packs
        // to far fewer; a client that held the unpacked size against the announced one would
        // wrongly fail here.
        packed.Body = qCompress(text).mid(4); // a zlib stream, as "deflate" sends it
        packed.Headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("deflate")));
        server.Route("/mainappupdate.inf", packed);
        THttpClient client;
        QCOMPARE(GetBody(client, server.Url("/mainappupdate.inf")), text);
    }

    void everyFailureThrows_data()
    {
        // A value that starts with a slash is a path on the test server, "closed-port" is a marker
        // replaced at run time, and the rest are requested as they stand.
        QTest::addColumn<QString>("url");
        QTest::newRow("not found") << "/missing";
        QTest::newRow("server error") << "/broken";
        QTest::newRow("refused") << "closed-port";
        QTest::newRow("no host") << "http:///file.txt";
        QTest::newRow("no scheme or host") << "file.txt";
        QTest::newRow("not http") << "file:///etc/hostname";
        // The top-level domain "invalid" is reserved and never resolves, so the lookup fails on a
        // machine with or without a network.
        QTest::newRow("unknown name") << "http://no-such-host.invalid/x";
    }
    void everyFailureThrows()
    {
        QFETCH(QString, url);
        TTestHttpServer server;
        TTestHttpServer::TResponse broken;
        broken.Status = 500;
        server.Route("/broken", broken);
        // The real port is known only once the server runs, so the full address is built here and
        // not in the data rows.
        if (url.startsWith(QLatin1Char('/')))
            url = server.Url(url);
        else if (url == QLatin1String("closed-port"))
            url = ClosedPortUrl();
        THttpClient client;
        QVERIFY_THROWS_EXCEPTION(EHttpError, GetBody(client, url));
        QVERIFY_THROWS_EXCEPTION(EHttpError, Post(client, url, {{"a", "b"}}));
        // A client left busy by the failed GET would refuse the POST, and that refusal is an
        // EHttpError too. This check is what tells a true failure from a client that stayed
        // occupied.
        QVERIFY(!client.Busy());
    }

    void aBodyCutShortThrows_data()
    {
        // The body has 200000 bytes and the connection is dropped after this many. At 199999 just
        // one byte is lacking, so only an exact check against the full length notices it.
        QTest::addColumn<int>("dropAfter");
        QTest::newRow("early") << 5000;
        QTest::newRow("after many chunks") << 70000;
        QTest::newRow("one byte short") << 199999;
    }
    void aBodyCutShortThrows()
    {
        QFETCH(int, dropAfter);
        TTestHttpServer server;
        TTestHttpServer::TResponse cut;
        cut.Body = QByteArray(200000, 'x');
        cut.DropAfterBytes = dropAfter;
        server.Route("/cut", cut);
        THttpClient client;
        QVERIFY_THROWS_EXCEPTION(EHttpError, GetBody(client, server.Url("/cut")));
    }

    void multipartPostSendsEachFieldAsOnePartInOrder()
    {
        TTestHttpServer server;
        QList<QPair<QByteArray, QByteArray>> parts;
        QByteArray contentType;
        // The handler takes the request body apart by hand, independently of the client's code,
        // and leaves the pieces in the captured locals. They are read after Post() has returned.
        server.Route("/post.php", [&](const TTestHttpServer::TRequest& request) {
            contentType = request.Headers.value("content-type");
            // Nine is the length of "boundary=". The value may be quoted, and the quotes aren't
            // part of the delimiter used in the body, so the next step strips them.
            QByteArray boundary = contentType.mid(contentType.indexOf("boundary=") + 9);
            if (boundary.startsWith('"') && boundary.endsWith('"'))
                boundary = boundary.mid(1, boundary.size() - 2);
            const QByteArray body = request.Body;
            const QByteArray delimiter = "--" + boundary;
            qsizetype at = body.indexOf(delimiter);
            while (at >= 0) {
                const qsizetype start = at + delimiter.size();
                // The closing delimiter is the boundary followed by two more dashes; no part comes
                // after it.
                if (body.mid(start, 2) == "--")
                    break;
                // The line break before a delimiter belongs to the delimiter, not to the field's
                // value, so it is included in the search.
                const qsizetype next = body.indexOf("\r\n" + delimiter, start);
                // Skips the line break after the delimiter. With boundary B and the body
                // "--B\r\nH\r\n\r\n17\r\n--B--", start is 3 and next is 12, so the part is the 7
                // bytes from 5 on: "H\r\n\r\n17". The head then ends at 1 and the value is "17".
                const QByteArray part = body.mid(start + 2, next - start - 2);
                const qsizetype headEnd = part.indexOf("\r\n\r\n");
                parts.append({part.left(headEnd), part.mid(headEnd + 4)});
                // Steps over the line break to land on the next delimiter, 14 in the example
                // above. Without a further delimiter the loop ends.
                at = next < 0 ? -1 : next + 2;
            }
            TTestHttpServer::TResponse r;
            // The literal is split because a hexadecimal escape takes in the hex digits that
            // follow it: the "d" of "done" would become part of the escape.
            r.Body = "OK\xAF"
                     "done";
            return r;
        });
        THttpClient client;
        const QByteArray reply =
            Post(client, server.Url("/post.php"), {{"publid", "17"}, {"empty", ""}, {"code", "G\xE9"}});
        QCOMPARE(reply, QByteArray("OK\xAF"
                                   "done"));
        QVERIFY(contentType.startsWith("multipart/form-data; boundary="));
        QCOMPARE(parts.size(), 3);
        // The whole head is compared, so an additional header in a part, such as a content type,
        // would fail the test.
        QCOMPARE(parts[0].first, QByteArray("Content-Disposition: form-data; name=\"publid\""));
        QCOMPARE(parts[0].second, QByteArray("17"));
        QCOMPARE(parts[1].first, QByteArray("Content-Disposition: form-data; name=\"empty\""));
        // An empty field still has to be sent as a part of its own; left out, it would make the
        // count above 2.
        QCOMPARE(parts[1].second, QByteArray());
        QCOMPARE(parts[2].first, QByteArray("Content-Disposition: form-data; name=\"code\""));
        // The byte E9 has to arrive as it was given. Re-encoded as UTF-8 it would be two bytes.
        QCOMPARE(parts[2].second, QByteArray("G\xE9"));
    }

    void cookiesAreSentBack()
    {
        TTestHttpServer server;
        TTestHttpServer::TResponse login;
        login.Headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=abc123; Path=/")));
        server.Route("/login", login);
        server.Route("/next", TTestHttpServer::TResponse{});
        THttpClient client;
        GetBody(client, server.Url("/login"));
        // The cookie was received by a GET and is expected on a POST, so both kinds of request
        // have to share one cookie store.
        Post(client, server.Url("/next"), {{"x", "1"}});
        QCOMPARE(server.Requests.size(), 2);
        QVERIFY(!server.Requests[0].Headers.contains("cookie"));
        // Only the name and value go back; the Path attribute tells the client where the cookie
        // applies and isn't sent.
        QCOMPARE(server.Requests[1].Headers.value("cookie"), QByteArray("session=abc123"));
    }

    void redirectsAreFollowed()
    {
        TTestHttpServer server;
        server.Route("/old", TTestHttpServer::Redirect("/new"));
        TTestHttpServer::TResponse target;
        target.Body = "moved here";
        server.Route("/new", target);
        THttpClient client;
        QCOMPARE(GetBody(client, server.Url("/old")), QByteArray("moved here"));
        // Both addresses were asked for, and the caller saw one reply with the final body.
        QCOMPARE(server.Requests.size(), 2);
    }

    void aSecondRequestWhileOneWaitsIsRefusedAtOnce()
    {
        TTestHttpServer server;
        TTestHttpServer::TResponse slow;
        slow.Body = "slow";
        // The delay keeps the first request open long enough for the second to be made and
        // refused.
        slow.DelayMs = 300;
        server.Route("/slow", slow);
        server.Route("/fast", TTestHttpServer::TResponse{});
        THttpClient client;
        QList<bool> busyChanges;
        // Connected before the first request, or the change to busy could be missed.
        connect(&client, &THttpClient::BusyChanged, this, [&](bool busy) { busyChanges.append(busy); });
        const TAwaited first(client.Get(server.Url("/slow")));
        QVERIFY(client.Busy());
        const TAwaited second(client.Get(server.Url("/fast")));
        QVERIFY(WaitUntil([&] { return second.Finished; }, 5000));
        // The refusal has to come while the first request is still open; one that arrived after it
        // would mean the second had been queued.
        QVERIFY(!first.Finished);
        QVERIFY2(second.Error.contains(QLatin1String("Another request is under way")),
                 qPrintable(second.Error));
        QCOMPARE(first.Result(), QByteArray("slow"));
        // The refused request never reached the server, and below, the refusal caused no busy
        // change: one true and one false, both from the first request.
        QCOMPARE(server.Requests.size(), 1);
        QCOMPARE(busyChanges, QList<bool>({true, false}));
    }

    // A request returns before anything arrives: the event loop runs on meanwhile (a timer fires), and every
    // reply's Finished comes from the event loop, never inside the call that ended it, a refusal's and an
    // abort's too.
    void aRequestReturnsAtOnceAndFinishesFromTheEventLoop()
    {
        TTestHttpServer server;
        TTestHttpServer::TResponse silent;
        silent.Silent = true;
        server.Route("/hang", silent);
        THttpClient client;
        THttpReply* reply = client.Get(server.Url("/hang"));
        // No event has been processed since Get(), so the reply can't have finished yet, and the
        // listener below is attached in time.
        QVERIFY(!reply->IsFinished());
        QVERIFY(client.Busy());
        const TAwaited hanging(reply);
        bool timerRan = false;
        QTimer::singleShot(0, this, [&] { timerRan = true; });
        // Runs the event loop until the server has the request, which also gives the zero-delay
        // timer its chance to fire.
        QTRY_COMPARE(server.Requests.size(), 1);
        QVERIFY(timerRan);
        QVERIFY(!hanging.Finished);

        const TAwaited refused(client.Get(server.Url("/other")));
        // The client is free as soon as Abort() returns, but neither reply has told its end: both
        // are delivered later, when Result() below runs the event loop.
        reply->Abort();
        QVERIFY(!client.Busy());
        QVERIFY(!refused.Finished);
        QVERIFY(!hanging.Finished);
        QVERIFY(FailureOf([&] { refused.Result(); }).contains(QLatin1String("Another request is under way")));
        QVERIFY(FailureOf([&] { hanging.Result(); }).contains(QLatin1String("cancelled")));
        QCOMPARE(server.Requests.size(), 1);
    }

    void disconnectEndsTheWaitingRequest()
    {
        TTestHttpServer server;
        TTestHttpServer::TResponse never;
        never.DelayMs = 60000;
        server.Route("/hang", never);
        THttpClient client;
        // Fires inside the wait that GetBody() starts next, long before the server's 60-second
        // delay is over.
        QTimer::singleShot(100, &client, &THttpClient::Disconnect);
        QVERIFY_THROWS_EXCEPTION(EHttpError, GetBody(client, server.Url("/hang")));
        QVERIFY(!client.Busy());
        // The client serves the next request as usual.
        server.Route("/after", TTestHttpServer::TResponse{});
        // Needs no check of its own: a failed request would throw out of the test.
        GetBody(client, server.Url("/after"));
    }

    // A server that stops answering ends the request at the time-out, whatever it still sends nothing of.
    void aServerThatStopsAnsweringTimesOut_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("post");
        QTest::addColumn<QString>("failure");
        // The 0.3 seconds are the 300 ms set in the test. The placeholder stays open until the
        // address, with its port, is known.
        const QString idle = QStringLiteral("The server of \"%1\" sent nothing for 0.3 seconds");
        QTest::newRow("accepts and never answers") << "silent" << false << idle;
        QTest::newRow("accepts a post and never answers") << "silent" << true << idle;
        QTest::newRow("stops midway") << "stall" << false << idle;
        QTest::newRow("never completes the connection")
            << "full" << false << "No connection to \"%1\" within 0.3 seconds";
    }
    void aServerThatStopsAnsweringTimesOut()
    {
        QFETCH(QString, server);
        QFETCH(bool, post);
        QFETCH(QString, failure);
        TTestHttpServer peer;
        TTestHttpServer::TResponse silent;
        silent.Silent = true;
        peer.Route("/hang", silent);
        TTestHttpServer::TResponse stall;
        stall.Body = QByteArray(5000, 'x');
        // 1000 of 5000 bytes arrive before the silence, so the idle time-out has to work after
        // data has come in, not just while the first byte is awaited.
        stall.StallAfterBytes = 1000;
        peer.Route("/stall", stall);
        TFullListener full;
        // Only the row that needs the full queue is skipped where it can't be set up; the others
        // still run.
        if (server == QLatin1String("full") && !full.IsListening())
            QSKIP("No listener with a full queue could be set up here.");
        // The full listener tests the connection time-out; the two routes accept the connection
        // and test the idle one.
        const QString url = server == QLatin1String("full")    ? full.Url(QStringLiteral("/x"))
                            : server == QLatin1String("stall") ? peer.Url("/stall")
                                                               : peer.Url("/hang");
        THttpClient client;
        client.SetConnectTimeoutMs(300);
        client.SetIdleTimeoutMs(300);
        // Were the time-out missing, this would end the request and the message would say so.
        QTimer::singleShot(20000, &client, &THttpClient::Disconnect);
        const QString message = FailureOf([&] {
            if (post)
                Post(client, url, {{"a", "b"}});
            else
                GetBody(client, url);
        });
        QVERIFY2(message.contains(failure.arg(url)), qPrintable(message));
        QVERIFY(!client.Busy());
        // The client serves the next request as usual.
        peer.Route("/after", TTestHttpServer::TResponse{});
        GetBody(client, peer.Url("/after"));
    }

    // A server that sends a byte now and then is never idle; the deadline ends the request: the default one
    // for a small answer, and for a caller's cap as long again as the cap takes at the slow rate.
    void aServerThatKeepsTricklingEndsAtTheDeadline_data()
    {
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<int>("bodyBytes");   // 0: for ever
        QTest::addColumn<QString>("failure"); // empty: the answer arrives
        // The default cap adds nothing to the deadline, which stays at the 400 ms set in the test.
        QTest::newRow("small answer, for ever") << DefaultMaxAnswerBytes << 0 << "within 0.4 seconds";
        QTest::newRow("a file's cap, for ever") << qint64(1000) << 0 << "within 1.4 seconds";
        // The cap of 1000 bytes at 1000 bytes a second adds 1 second to the 0.4, giving 1.4. One
        // byte every 20 ms would need about 20 seconds for this body, so it is cut off.
        QTest::newRow("a file slower than the rate") << qint64(1000) << 1000 << "within 1.4 seconds";
        // Three bytes take about 60 ms, well within the 400 ms, so this slow answer has to arrive
        // whole.
        QTest::newRow("a file within the rate") << qint64(3) << 3 << "";
    }
    void aServerThatKeepsTricklingEndsAtTheDeadline()
    {
        QFETCH(qint64, cap);
        QFETCH(int, bodyBytes);
        QFETCH(QString, failure);
        TTestHttpServer peer;
        TTestHttpServer::TResponse trickle;
        trickle.TrickleEveryMs = 20;
        trickle.Endless = bodyBytes == 0;
        trickle.Body = bodyBytes == 0 ? QByteArray("x") : QByteArray(bodyBytes, 'y');
        peer.Route("/trickle", trickle);
        THttpClient client;
        // Kept far above the 20 ms between bytes and above the longest deadline of 1.4 seconds, so
        // that the idle time-out can't be what ends the request.
        client.SetIdleTimeoutMs(2000);
        client.SetDeadlineMs(400);
        client.SetSlowBytesPerSecond(1000);
        QTimer::singleShot(20000, &client, &THttpClient::Disconnect);
        QByteArray body;
        QBuffer target(&body);
        target.open(QIODevice::WriteOnly);
        const QString message = FailureOf([&] { Wait(client.Get(peer.Url("/trickle"), &target, cap)); });
        if (failure.isEmpty()) {
            QVERIFY2(message.isEmpty(), qPrintable(message));
            QCOMPARE(body, trickle.Body);
        } else {
            QVERIFY2(message.contains(QStringLiteral("did not arrive ") + failure), qPrintable(message));
        }
        QVERIFY(!client.Busy());
        // Ending the reply isn't enough: the connection has to be closed as well, or the endless
        // sender would go on.
        QTRY_COMPARE(peer.OpenConnections(), 0);
    }

    // After a shutdown (the window closed) the request under way ends and no later one is made.
    void aShutDownClientRequestsNothing()
    {
        TTestHttpServer peer;
        TTestHttpServer::TResponse silent;
        silent.Silent = true;
        peer.Route("/endless", silent);
        THttpClient client;
        // The first request is ended from inside its wait, as with Disconnect(), but the client
        // stays closed afterwards.
        QTimer::singleShot(100, &client, &THttpClient::Shutdown);
        QVERIFY(
            FailureOf([&] { GetBody(client, peer.Url("/endless")); }).contains(QLatin1String("cancelled")));
        // The different message shows that this request was turned down for the shutdown and not
        // started and cancelled; the server's count of 1 confirms it.
        QVERIFY(FailureOf([&] { GetBody(client, peer.Url("/endless")); }).contains(QLatin1String("closing")));
        QCOMPARE(peer.Requests.size(), 1);
        QTRY_COMPARE(peer.OpenConnections(), 0);
    }

    void theTimeOutsAreAtMostThirtySeconds()
    {
        // No setter is called, so these are the values a new client starts with. Zero and negative
        // values are rejected too.
        THttpClient client;
        QVERIFY(client.ConnectTimeoutMs() > 0 && client.ConnectTimeoutMs() <= 30000);
        QVERIFY(client.IdleTimeoutMs() > 0 && client.IdleTimeoutMs() <= 30000);
    }

    // Reading stops at the cap: the server's sending stops with it and the target holds no more than the cap.
    void anAnswerBeyondTheCapFails_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<bool>("fails");
        QTest::newRow("endless") << "endless" << qint64(100000) << true;
        QTest::newRow("endless, default cap") << "endless" << DefaultMaxAnswerBytes << true;
        QTest::newRow("announced one byte longer") << "announced" << qint64(100000) << true;
        QTest::newRow("one byte longer, compressed") << "compressed" << qint64(100000) << true;
        QTest::newRow("exactly the cap") << "exact" << qint64(100000) << false;
    }
    void anAnswerBeyondTheCapFails()
    {
        QFETCH(QString, answer);
        QFETCH(qint64, cap);
        QFETCH(bool, fails);
        TTestHttpServer server;
        TTestHttpServer::TResponse response;
        // For a cap of 100000 the body is 100001 bytes, or 100000 in the "exact" row, which places
        // the limit precisely: the cap itself is still allowed.
        response.Body = QByteArray(cap + (answer == QLatin1String("exact") ? 0 : 1), 'x');
        response.Endless = answer == QLatin1String("endless");
        if (answer == QLatin1String("compressed")) {
            // The packed form of one repeated letter is far smaller than the cap, so the announced
            // length gives no warning. Only counting the unpacked bytes finds the one too many.
            response.Body = qCompress(response.Body).mid(4);
            response.Headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("deflate")));
        }
        server.Route("/big", response);
        THttpClient client;
        QByteArray body;
        QBuffer buffer(&body);
        buffer.open(QIODevice::WriteOnly);
        const QString message = FailureOf([&] { Wait(client.Get(server.Url("/big"), &buffer, cap)); });
        QCOMPARE(message.isEmpty(), !fails);
        if (!fails) {
            QCOMPARE(body.size(), cap);
            return;
        }
        QVERIFY2(message.contains(QStringLiteral("larger than the %1 bytes").arg(cap)), qPrintable(message));
        // The target may hold a part of the answer after a failure, but never more than the cap.
        QVERIFY(body.size() <= cap);
        QTRY_COMPARE(server.OpenConnections(), 0);
        // The count is taken once the connection is gone and compared again 300 ms later, which
        // shows that the server has stopped sending and not merely slowed down.
        const qint64 sent = server.BodyBytesSent;
        QTest::qWait(300);
        QCOMPARE(server.BodyBytesSent, sent);
        // What the connection's buffers in the kernel held when it closed (tens of MiB on loopback), no more.
        QVERIFY2(sent < cap + 64 * 1024 * 1024, qPrintable(QString::number(sent)));
    }

    void aNewsReplyIsCappedToo()
    {
        TTestHttpServer server;
        TTestHttpServer::TResponse endless;
        endless.Endless = true;
        server.Route("/getlastnews.php", endless);
        THttpClient client;
        const QString message = FailureOf([&] {
            // No cap is passed, so the default one has to apply to the answer of a POST as well.
            Post(client, server.Url("/getlastnews.php"), {{"a", "b"}});
        });
        QVERIFY2(message.contains(QStringLiteral("larger than the %1 bytes").arg(DefaultMaxAnswerBytes)),
                 qPrintable(message));
        QTRY_COMPARE(server.OpenConnections(), 0);
    }

    // Destroying the client ends its request at the server and calls no one back.
    void destroyingTheClientEndsTheWaitingRequest()
    {
        TTestHttpServer server;
        TTestHttpServer::TResponse never;
        never.DelayMs = 60000;
        server.Route("/hang", never);
        // Created on the heap so that it can be destroyed in the middle of a request.
        auto* client = new THttpClient;
        THttpReply* reply = client->Get(server.Url("/hang"));
        // Becomes null when the reply is destroyed, which lets the test see that the reply goes
        // with its client without touching freed memory.
        const QPointer<THttpReply> alive(reply);
        const TAwaited awaited(reply);
        // Waits for the connection to exist; otherwise the later count of 0 would prove nothing.
        QTRY_COMPARE(server.OpenConnections(), 1);
        delete client;
        QVERIFY(!alive);
        QTRY_COMPARE(server.OpenConnections(), 0);
        // Gives a late signal the chance to arrive before the check that none did.
        QTest::qWait(50);
        QVERIFY(!awaited.Finished);
    }
};

// The main function creates an application object without a GUI, enough for the event loop that
// the sockets and timers need, so the test runs without a display.
QTEST_GUILESS_MAIN(TestHttp)
#include "tst_http.moc"
