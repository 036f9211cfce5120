/*
 * Checks the news client from the choice of a brand's tier through the POST it sends to the
 * reading of the reply. Requests go through Fetched, which turns the fetcher's callback into a
 * plain result by waiting for it. Two kinds of server answer: FServer, whose data files init()
 * rewrites before each test, and TTestHttpServer, which records requests and sends scripted
 * replies that FServer would not give. A reply is Windows-1252 text that counts as good when it
 * holds "OK"; otherwise known error words become messages for the list and the details, while the
 * newest item fails without a message.
 */
#include "news/UNews.h"
#include "news/UNewsFetcher.h"
#include "support/EventWait.h"
#include "support/NewsServer.h"
#include "support/TestHttpServer.h"

#include <QTest>
#include <optional>

namespace {

// These texts are compared with the client's messages letter by letter, so a change of wording
// there has to be made here too. This one stands for a blank reply and for failures of the
// transport.
const QString TroubleAccessing =
    QStringLiteral("There is a trouble accessing the news site. Contact your provider.");
const QString TroubleSettings = QStringLiteral("There is a trouble in the settings file on the news site.");
const QString TroublePublisher =
    QStringLiteral("There is a trouble with the Publisher Id. Contact your provider.");
// Expected for an unknown product and also for a tier the publisher may not use; the user sees no
// difference between the two.
const QString TroubleProduct =
    QStringLiteral("There is a trouble with the product validation. Contact your provider.");
// Given for the details only. The list has no message for the same error word.
const QString TroubleNews = QStringLiteral("There is a trouble with this news. Contact your provider.");

// The defaults match the publisher that init() writes, so a test names only the part it wants to
// be wrong. The last value goes out as the field "newstarget".
TNewsQuery MasterQuery(const QString& publId = QString::fromLatin1(Publisher),
                       const QString& product = QString::fromLatin1(Product),
                       const QString& tier = QStringLiteral("BM"))
{
    return {publId, product, tier, QStringLiteral("UA")};
}

// The field names of a multipart/form-data body, in the order they were sent, with their values.
QList<QPair<QByteArray, QByteArray>> MultipartFields(const QByteArray& body)
{
    QList<QPair<QByteArray, QByteArray>> fields;
    const qsizetype lineEnd = body.indexOf("\r\n");
    // The body's first line is the boundary with its leading dashes. The closing boundary starts
    // with the same bytes, so the search for a value's end works for the last field too.
    const QByteArray boundary = body.left(lineEnd);
    qsizetype at = 0;
    while ((at = body.indexOf("name=\"", at)) >= 0) {
        // Skips the six characters of name=" to the first letter of the name.
        at += 6;
        const QByteArray name = body.mid(at, body.indexOf('"', at) - at);
        // A blank line separates a part's headers from its value, and the 4 steps over its two
        // line ends.
        const qsizetype valueStart = body.indexOf("\r\n\r\n", at) + 4;
        const qsizetype valueEnd = body.indexOf("\r\n" + boundary, valueStart);
        fields.append({name, body.mid(valueStart, valueEnd - valueStart)});
        // Going on from the end of the value keeps a name=" inside a value from being taken for
        // another field. An empty value gives an empty entry, not a missing one.
        at = valueEnd;
    }
    return fields;
}

// One request through the fetcher, waited for: the callback's result. A fetcher that called back inside
// the call, or never, fails the test.
template <typename TResult, typename TStart> TResult Fetched(THttpClient& http, TStart start)
{
    // Each request gets a fetcher of its own, so no state passes from one to the next; the HTTP
    // client is the caller's and may be shared.
    TNewsFetcher fetcher(http);
    std::optional<TResult> result;
    start(fetcher, [&result](const TResult& answer) { result = answer; });
    // Checked before any events are processed: the answer must still be out and the fetcher busy.
    // qFatal ends the program, because a function with a result can't use QVERIFY.
    if (result.has_value() || !fetcher.Busy())
        qFatal("The fetcher answered inside the call.");
    // The callback writes to a local variable by reference. Ending the program when time runs out
    // also means that no late answer can reach that variable after the function has returned.
    if (!WaitUntil([&] { return result.has_value(); }, 60000))
        qFatal("The fetcher never answered.");
    // A caller may start its next request once it has its answer, so the fetcher must be free by
    // then.
    if (fetcher.Busy())
        qFatal("The fetcher stays busy after its callback.");
    return *result;
}

TNewsListResult FetchNewsList(THttpClient& http, const TBrandSettings& brand, const TNewsQuery& query)
{
    // TResult has to be named, since it appears only in the return type and inside the function
    // and can't be deduced. The callback is a lambda without a nameable type, hence the auto
    // parameter.
    return Fetched<TNewsListResult>(
        http, [&](TNewsFetcher& fetcher, auto done) { fetcher.GetNewsList(brand, query, done); });
}

TLastNewsResult FetchLastNews(THttpClient& http, const TBrandSettings& brand, const TNewsQuery& query)
{
    return Fetched<TLastNewsResult>(
        http, [&](TNewsFetcher& fetcher, auto done) { fetcher.GetLastNews(brand, query, done); });
}

TNewsDetailsResult FetchNewsDetails(THttpClient& http, const TBrandSettings& brand, const TNewsQuery& query,
                                    const QString& newsId)
{
    return Fetched<TNewsDetailsResult>(
        http, [&](TNewsFetcher& fetcher, auto done) { fetcher.GetNewsDetails(brand, query, newsId, done); });
}

} // namespace

// The news client: reply reading on its own, then the three operations against the reference service.
class TestNewsClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QUILLON_REQUIRE_NEWS_SERVER(FServer); }
    // QTest calls this before each test function and each of its data rows. It puts back the
    // publisher, which errorWordsOfTheService removes, and empties the news, so no row sees what
    // an earlier one wrote.
    void init()
    {
        FServer.WritePublisher(Publisher, Product);
        FServer.WriteNews("");
    }

    // --- the tier table and the request -----------------------------------------------------------

    void activeTier_data()
    {
        QTest::addColumn<QString>("branderType");
        QTest::addColumn<bool>("publIdSet");
        QTest::addColumn<QString>("tierCode");
        QTest::newRow("Master") << "Master" << true << "BM";
        QTest::newRow("Platinum") << "Platinum" << true << "BP";
        QTest::newRow("Gold") << "Gold" << true << "BG";
        // The brand's type alone is not enough: without a publisher id for it no tier is active.
        QTest::newRow("Gold without publisher id") << "Gold" << false << "";
        QTest::newRow("Free") << "Free" << true << "";
        QTest::newRow("case counts") << "master" << true << "";
        QTest::newRow("empty") << "" << true << "";
    }
    void activeTier()
    {
        QFETCH(QString, branderType);
        QFETCH(bool, publIdSet);
        QFETCH(QString, tierCode);
        TBrandSettings brand;
        brand.BranderType = branderType;
        const QString id = publIdSet ? QStringLiteral("id") : QString();
        // All three tiers get the same id and different base URLs, so only BranderType can decide,
        // and a mix-up of the URLs would show.
        brand.MasterPublID = brand.PlatinumPublID = brand.GoldPublID = id;
        brand.MasterNewsBaseURL = QStringLiteral("m/");
        brand.PlatinumNewsBaseURL = QStringLiteral("p/");
        brand.GoldNewsBaseURL = QStringLiteral("g/");
        const auto tier = ActiveNewsTier(brand);
        QCOMPARE(tier.has_value(), !tierCode.isEmpty());
        if (tier) {
            QCOMPARE(tier->TierCode, tierCode);
            // The expected URL follows from the type's first letter: "Master" gives "m/", "Gold"
            // gives "g/".
            QCOMPARE(NewsBaseUrlOfTier(brand, tier->TierCode),
                     branderType.left(1).toLower() + QLatin1Char('/'));
        }
    }

    void requestFieldsGoInOrder_data()
    {
        // The kind travels as an int because the enum is not declared to Qt's meta-type system
        // here; the test casts it back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QByteArray>("fourthName");
        QTest::addColumn<QByteArray>("fourthValue");
        QTest::newRow("list") << int(TNewsRequestKind::List) << QByteArray("/getlastnews.php")
                              << QByteArray("conttype") << QByteArray("all");
        // The list and the newest item use the same script. Only the value of "conttype" tells the
        // service which of them is wanted.
        QTest::newRow("last") << int(TNewsRequestKind::LastNews) << QByteArray("/getlastnews.php")
                              << QByteArray("conttype") << QByteArray("lastcode");
        QTest::newRow("details") << int(TNewsRequestKind::Details) << QByteArray("/getnewsdetails.php")
                                 << QByteArray("newsid") << QByteArray("42");
    }
    void requestFieldsGoInOrder()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, script);
        QFETCH(QByteArray, fourthName);
        QFETCH(QByteArray, fourthValue);
        TTestHttpServer peer;
        THttpClient http;
        const TBrandSettings brand = MasterBrand(peer.Url(QStringLiteral("/")));
        // The results are dropped on purpose: the peer has no reply prepared, and only the request
        // it recorded matters.
        switch (TNewsRequestKind(kind)) {
        case TNewsRequestKind::List:
            FetchNewsList(http, brand, MasterQuery());
            break;
        case TNewsRequestKind::LastNews:
            FetchLastNews(http, brand, MasterQuery());
            break;
        case TNewsRequestKind::Details:
            FetchNewsDetails(http, brand, MasterQuery(), QStringLiteral("42"));
            break;
        }
        // Exactly one request, so an operation neither repeats itself nor asks for something else
        // first.
        QCOMPARE(peer.Requests.size(), 1);
        QCOMPARE(peer.Requests[0].Method, QByteArray("POST"));
        QCOMPARE(peer.Requests[0].Path, script);
        const QList<QPair<QByteArray, QByteArray>> expected = {
            {"memusername", Publisher}, {"prodcode", Product}, {"prodtype", "BM"},
            {fourthName, fourthValue},  {"newstarget", "UA"},  {"something", ""},
        };
        // Comparing lists checks the order as well as the values, including the sixth field, which
        // is sent although it is empty.
        QCOMPARE(MultipartFields(peer.Requests[0].Body), expected);
    }

    // The service speaks Windows-1252: the fields go out in it, a character it lacks as "?".
    void requestFieldsGoOutInWindows1252()
    {
        TTestHttpServer peer;
        THttpClient http;
        FetchNewsDetails(http, MasterBrand(peer.Url(QStringLiteral("/"))),
                         MasterQuery(QStringLiteral("Caf\u00e9 \u20ac"), QStringLiteral("Pro\u4e2d")),
                         QStringLiteral("\u00fc7"));
        QCOMPARE(peer.Requests.size(), 1);
        const auto fields = MultipartFields(peer.Requests[0].Body);
        // In Windows-1252 "é" is 0xE9 and the euro sign 0x80, one byte each. In UTF-8 they would
        // take two and three.
        QCOMPARE(fields.value(0).second, QByteArray("Caf\xe9 \x80"));
        QCOMPARE(fields.value(1).second, QByteArray("Pro?"));
        // The literal is in two pieces because a hexadecimal escape takes all the hex digits that
        // follow: in one piece the 7 would belong to it.
        QCOMPARE(fields.value(3).second, QByteArray("\xfc"
                                                    "7"));
    }

    void baseUrlsWithAndWithoutSlashReachTheSameScript_data()
    {
        QTest::addColumn<bool>("trailingSlash");
        QTest::newRow("with /") << true;
        QTest::newRow("without /") << false;
    }
    void baseUrlsWithAndWithoutSlashReachTheSameScript()
    {
        QFETCH(bool, trailingSlash);
        FServer.WriteNews("3^Third^2026-03-01\n");
        THttpClient http;
        // The service answers with the record in both cases, so the script was found; a lost or
        // doubled slash would show as a failed request or an empty list.
        const TNewsListResult result =
            FetchNewsList(http, MasterBrand(FServer.BaseUrl(trailingSlash)), MasterQuery());
        QVERIFY(result.Ok);
        QCOMPARE(result.Records, QStringList{QStringLiteral("3^Third^2026-03-01")});
        // The join adds a slash only where the base lacks one.
        QCOMPARE(JoinNewsUrl(QStringLiteral("http://h/news"), QStringLiteral("a.php")),
                 QStringLiteral("http://h/news/a.php"));
        QCOMPARE(JoinNewsUrl(QStringLiteral("http://h/news/"), QStringLiteral("a.php")),
                 QStringLiteral("http://h/news/a.php"));
    }

    // --- the list -----------------------------------------------------------------------------------

    void listWithRecords()
    {
        // Titles reach the client as Windows-1252, whatever the data file was saved in.
        FServer.WriteNews("1^First^2026-01-01\n2^Caf\xC3\xA9 \xE2\x82\xAC news^2026-02-01\n5^Only a title\n");
        THttpClient http;
        const TNewsListResult result = FetchNewsList(http, MasterBrand(FServer.BaseUrl()), MasterQuery());
        QVERIFY(result.Ok);
        QVERIFY(result.Message.isEmpty());
        // The records come back in the reverse of the file's order, highest id first. The one
        // without a date gets its empty last piece, so "5^Only a title" ends in "^".
        QCOMPARE(result.Records, (QStringList{QStringLiteral("5^Only a title^"),
                                              QStringLiteral("2^Caf\u00E9 \u20AC news^2026-02-01"),
                                              QStringLiteral("1^First^2026-01-01")}));
    }

    void listOfOkAloneHasNoRecords()
    {
        THttpClient http;
        // Its init() has left the news empty, so the service has only "OK" to say. No news is a
        // success with no records and no message.
        const TNewsListResult result = FetchNewsList(http, MasterBrand(FServer.BaseUrl()), MasterQuery());
        QVERIFY(result.Ok);
        QVERIFY(result.Message.isEmpty());
        QVERIFY(result.Records.isEmpty());
    }

    // --- error words ----------------------------------------------------------------------------------

    void errorWordsOfTheService_data()
    {
        QTest::addColumn<QString>("publId");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("tier");
        QTest::addColumn<bool>("settingsReadable");
        QTest::addColumn<QString>("newsId");
        QTest::addColumn<QString>("listMessage");
        QTest::addColumn<QString>("detailsMessage");
        QTest::newRow("unknown publisher")
            << "NOBODY" << Product << "BM" << true << "1" << TroublePublisher << TroublePublisher;
        QTest::newRow("unknown product") << Publisher << "OTHER"
                                         << "BM" << true << "1" << TroubleProduct << TroubleProduct;
        // The publisher is written with "BM" alone, so a "BP" request names a right publisher and
        // a right product and fails on the tier.
        QTest::newRow("tier not allowed")
            << Publisher << Product << "BP" << true << "1" << TroubleProduct << TroubleProduct;
        QTest::newRow("settings unreadable")
            << Publisher << Product << "BM" << false << "1" << TroubleSettings << TroubleSettings;
        // The empty list message in the two news id rows is never compared: the list takes no news
        // id, and the test asks for it only when the id is "1".
        QTest::newRow("unknown news")
            << Publisher << Product << "BM" << true << "99" << QString() << TroubleNews;
        QTest::newRow("news id not a number")
            << Publisher << Product << "BM" << true << "../1" << QString() << TroubleNews;
    }
    void errorWordsOfTheService()
    {
        QFETCH(QString, publId);
        QFETCH(QString, product);
        QFETCH(QString, tier);
        QFETCH(bool, settingsReadable);
        QFETCH(QString, newsId);
        QFETCH(QString, listMessage);
        QFETCH(QString, detailsMessage);
        // Item 1 exists with a body, so the rows with id "1" can fail only for the reason they
        // name.
        FServer.WriteNews("1^One^2026-01-01\n");
        FServer.WriteBody(1, "<p>one</p>");
        FServer.WritePublisher(Publisher, Product, "BM");
        if (!settingsReadable)
            FServer.RemoveData(QStringLiteral("publishers.ini"));
        TBrandSettings brand = MasterBrand(FServer.BaseUrl());
        // A "BP" query takes its URL from the Platinum field. With the same address in all three
        // it reaches the service, and the refusal comes from there and not from an empty URL.
        brand.PlatinumNewsBaseURL = brand.GoldNewsBaseURL = brand.MasterNewsBaseURL;
        const TNewsQuery query = MasterQuery(publId, product, tier);
        THttpClient http;

        const TNewsDetailsResult details = FetchNewsDetails(http, brand, query, newsId);
        QVERIFY(!details.Ok);
        QCOMPARE(details.Message, detailsMessage);
        QVERIFY(details.Body.isEmpty());

        if (newsId == QLatin1String("1")) {
            const TNewsListResult list = FetchNewsList(http, brand, query);
            QVERIFY(!list.Ok);
            QCOMPARE(list.Message, listMessage);
            QVERIFY(list.Records.isEmpty());
            const TLastNewsResult last = FetchLastNews(http, brand, query);
            QVERIFY(!last.Ok);
            // The newest item reports a failure without a message, even where the list gives one
            // for the same reply.
            QVERIFY(last.Message.isEmpty());
        }
    }

    // Replies the reference service never sends, from a scripted peer.
    void repliesOfOtherServices_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("listMessage");
        QTest::addColumn<QString>("detailsMessage");
        QTest::newRow("INVALIDNEWS to the list")
            << QByteArray("INVALIDNEWS") << false << QString() << TroubleNews;
        // White space alone counts as no reply at all and so reads like a failure to reach the
        // site.
        QTest::newRow("blank") << QByteArray(" \r\n\t") << false << TroubleAccessing << TroubleAccessing;
        // The length is given because the literal ends in a zero byte, which belongs to the test:
        // 2 + 1 + 11 + 1 + 1 = 16. Without it the array would stop before that byte.
        QTest::newRow("padded error word")
            << QByteArray("\r\n INVALIDUSER \0", 16) << false << TroublePublisher << TroublePublisher;
        // Error words count only in capitals. An unknown reply fails with an empty message, so Ok
        // and not the message tells success from failure.
        QTest::newRow("error word in other case")
            << QByteArray("invaliduser") << false << QString() << QString();
        QTest::newRow("anything else") << QByteArray("Internal error") << false << QString() << QString();
        // "OK" is looked for anywhere in the reply, but only in capitals, as the next row shows.
        QTest::newRow("OK anywhere") << QByteArray("xxOKxx") << true << QString() << QString();
        QTest::newRow("lower-case ok") << QByteArray("ok") << false << QString() << QString();
    }
    void repliesOfOtherServices()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(QString, listMessage);
        QFETCH(QString, detailsMessage);
        TTestHttpServer peer;
        TTestHttpServer::TResponse response;
        // Both scripts give the same bytes, so a difference between the two messages comes from
        // the client.
        response.Body = reply;
        peer.Route("/getlastnews.php", response);
        peer.Route("/getnewsdetails.php", response);
        THttpClient http;
        const TBrandSettings brand = MasterBrand(peer.Url(QStringLiteral("/")));
        const TNewsListResult list = FetchNewsList(http, brand, MasterQuery());
        QCOMPARE(list.Ok, ok);
        QCOMPARE(list.Message, listMessage);
        const TNewsDetailsResult details = FetchNewsDetails(http, brand, MasterQuery(), QStringLiteral("1"));
        QCOMPARE(details.Ok, ok);
        QCOMPARE(details.Message, detailsMessage);
    }

    void transportFailuresReadAsEmptyReplies_data()
    {
        QTest::addColumn<QString>("baseUrl");
        // The rows from here on either hold a real base URL, possibly empty, or a word that picks
        // the peer's behavior and is replaced by the peer's URL in the test.
        QTest::newRow("dead server") << DeadServerUrl();
        QTest::newRow("empty base URL") << QString();
        QTest::newRow("HTTP error status") << "status";
        QTest::newRow("server that never answers") << "silent";
        QTest::newRow("endless reply") << "endless";
    }
    void transportFailuresReadAsEmptyReplies()
    {
        QFETCH(QString, baseUrl);
        TTestHttpServer peer;
        TTestHttpServer::TResponse broken;
        broken.Status = 500;
        // The body would pass as a good reply, so the failure has to come from the status.
        broken.Body = "OK";
        TTestHttpServer::TResponse silent;
        silent.Silent = true;
        TTestHttpServer::TResponse endless;
        endless.Endless = true;
        // The bytes that arrive hold "OK" many times over. A client that judged the part received
        // so far would report success.
        endless.Body = QByteArray("OK\xAF", 3).repeated(1000);
        const TTestHttpServer::TResponse& answer = baseUrl == QLatin1String("silent")    ? silent
                                                   : baseUrl == QLatin1String("endless") ? endless
                                                                                         : broken;
        peer.Route("/getlastnews.php", answer);
        peer.Route("/getnewsdetails.php", answer);
        // Turns the words into the peer's URL. The dead server's address and the empty URL stay,
        // and with them the peer is never asked.
        if (!baseUrl.startsWith(QLatin1String("http")) && !baseUrl.isEmpty())
            baseUrl = peer.Url(QStringLiteral("/"));
        THttpClient http;
        // Set before the first request: a silent server then costs 300 ms a request, far below the
        // 60 seconds that Fetched waits.
        http.SetIdleTimeoutMs(300);
        const TBrandSettings brand = MasterBrand(baseUrl);
        const TNewsListResult list = FetchNewsList(http, brand, MasterQuery());
        QVERIFY(!list.Ok);
        // Whatever went wrong on the way, the user reads the same message as for a blank reply.
        QCOMPARE(list.Message, TroubleAccessing);
        const TNewsDetailsResult details = FetchNewsDetails(http, brand, MasterQuery(), QStringLiteral("1"));
        QVERIFY(!details.Ok);
        QCOMPARE(details.Message, TroubleAccessing);
        const TLastNewsResult last = FetchLastNews(http, brand, MasterQuery());
        QVERIFY(!last.Ok);
        QVERIFY(last.Message.isEmpty());
    }

    // --- the newest item ------------------------------------------------------------------------------

    void lastNewsFromTheService()
    {
        // The newest item is in the middle of the file, so taking the first or the last line would
        // give 12 or 9 and not 13.
        FServer.WriteNews("12^Twelve^2026-01-12\n13^Thirteen \xC3\xA9^2026-01-13\n9^Nine^2026-01-09\n");
        THttpClient http;
        const TLastNewsResult last = FetchLastNews(http, MasterBrand(FServer.BaseUrl()), MasterQuery());
        QVERIFY(last.Ok);
        QCOMPARE(last.NewsId, QStringLiteral("13"));
        QCOMPARE(last.Title, QStringLiteral("Thirteen \u00E9"));

        FServer.WriteNews("");
        const TLastNewsResult none = FetchLastNews(http, MasterBrand(FServer.BaseUrl()), MasterQuery());
        // No news is still Ok, with an empty id. Callers have to look at both, since a failure
        // leaves the id empty too.
        QVERIFY(none.Ok);
        QVERIFY(none.NewsId.isEmpty());
        QVERIFY(none.Title.isEmpty());
    }

    void lastNewsReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("newsId");
        QTest::addColumn<QString>("title");
        // The byte 0xAF separates the record from the closing "OK", and "^" separates the pieces
        // of the record.
        QTest::newRow("id and title") << QByteArray("7^Seven\xAFOK") << true << "7"
                                      << "Seven";
        QTest::newRow("id without ^") << QByteArray("7\xAFOK") << true << "7"
                                      << "";
        QTest::newRow("separator and OK alone") << QByteArray("\xAFOK") << true << ""
                                                << "";
        QTest::newRow("OK alone") << QByteArray("OK") << true << ""
                                  << "";
        QTest::newRow("further pieces ignored") << QByteArray("7^Seven^x^y\xAFOK") << true << "7"
                                                << "Seven";
        // The record could be read, but without "OK" nothing of it may be handed on.
        QTest::newRow("failure keeps outputs empty") << QByteArray("7^Seven") << false << ""
                                                     << "";
    }
    void lastNewsReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(QString, newsId);
        QFETCH(QString, title);
        // Reads the bytes directly, with no server or fetcher in between.
        const TLastNewsResult result = ReadLastNewsReply(reply);
        QCOMPARE(result.Ok, ok);
        QCOMPARE(result.NewsId, newsId);
        QCOMPARE(result.Title, title);
    }

    void newsIdsCompareAsSigned32BitNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::newRow("plain") << "13" << 13;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("not a number") << "abc" << 0;
        QTest::newRow("trailing text") << "12a" << 0;
        // A "$" in front is not read as hexadecimal, and a number followed by text is not read up
        // to the text: what is not wholly a decimal number is 0.
        QTest::newRow("hex prefix") << "$1A" << 0;
        QTest::newRow("negative") << "-5" << -5;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        // One above the largest value gives 0. It neither wraps to a negative number nor stops at
        // the largest.
        QTest::newRow("overflow") << "2147483648" << 0;
        // Written as a subtraction because 2147483648 does not fit an int, so the minus sign would
        // be applied to a wider type.
        QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
        QTest::newRow("far too long") << "99999999999999999999999" << 0;
    }
    void newsIdsCompareAsSigned32BitNumbers()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QCOMPARE(NewsIdNumber(text), number);
    }

    // --- bodies ---------------------------------------------------------------------------------------

    void bodyTravelsEscaped()
    {
        // Everything the escaping covers, and a character that Windows-1252 holds above 0x7F.
        const QByteArray body = "  <p>Join for $10 \xE2\x82\xAC \xC2\xAFOK\x01 OK</p>\r\n";
        // The body holds U+00AF followed by "OK". In Windows-1252 that character is the byte 0xAF,
        // so unescaped it would look like the end of the reply, and the body would be cut there.
        FServer.WriteNews("4^Four^2026-01-04\n");
        FServer.WriteBody(4, body);
        THttpClient http;
        const TNewsDetailsResult result =
            FetchNewsDetails(http, MasterBrand(FServer.BaseUrl()), MasterQuery(), QStringLiteral("4"));
        QVERIFY(result.Ok);
        // The whole text has to come back, with the spaces in front and the line end behind, so
        // the body must not be trimmed.
        QCOMPARE(result.Body, QString::fromUtf8(body));
    }

    void detailsReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("body");
        // An escape is "$" and two hex digits; 24 is the code of "$" itself. The blank and the 5
        // after it are plain text.
        QTest::newRow("$24") << QByteArray("<b>$24 5</b>\xAFOK") << true << "<b>$ 5</b>";
        QTest::newRow("8-bit body") << QByteArray("caf\xE9 \x80\xAFOK") << true << "caf\u00E9 \u20AC";
        // "G1" is not hexadecimal. One bad escape empties the whole body, while Ok stays true
        // because the reply did hold "OK".
        QTest::newRow("malformed escape") << QByteArray("<b>$G1</b>\xAFOK") << true << "";
        // The "$" has no digits after it before the separator, so it is malformed in the same way.
        QTest::newRow("$ last") << QByteArray("price $\xAFOK") << true << "";
        QTest::newRow("not ok") << QByteArray("<b>body</b>") << false << "";
    }
    void detailsReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(QString, body);
        TTestHttpServer peer;
        TTestHttpServer::TResponse response;
        response.Body = reply;
        peer.Route("/getnewsdetails.php", response);
        THttpClient http;
        const TNewsDetailsResult result = FetchNewsDetails(http, MasterBrand(peer.Url(QStringLiteral("/"))),
                                                           MasterQuery(), QStringLiteral("1"));
        QCOMPARE(result.Ok, ok);
        QCOMPARE(result.Body, body);
    }

private:
    // One service for the whole class, shared by the tests; init() is what keeps them apart.
    TNewsServer FServer;
};

QTEST_GUILESS_MAIN(TestNewsClient)
#include "tst_newsclient.moc"
