/*
 * Runs the program's check for updates and its file download in a real main window against a
 * loopback server. TUpdateFixture writes the server's address and a new public key into the
 * settings, then opens the window and watches it for close events. A test serves signed or spoilt
 * update information, sets the answers to the coming questions, starts the check and waits for it
 * with FinishNews. It then judges the outcome by the messages shown, the updater starts recorded
 * and the closes counted. Answers and routes have to be in place before the check starts.
 */
#include "app/FMain.h"
#include "base/UDataDir.h"
#include "base/UFiles.h"
#include "news/UHttp.h"
#include "news/UUpdateCheck.h"
#include "news/ui/TNewsCommands.h"
#include "support/MainWindowFixture.h"
#include "support/NewsCommandsSupport.h"
#include "support/ScriptedMessageDialog.h"
#include "support/TestHttpServer.h"
#include "support/TestSupport.h"
#include "support/TmpfsMount.h"
#include "support/UpdateInfo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>
#include <clocale>
#include <optional>

namespace {

// Port 0 lets the system choose a free port. It is read before close, after which the server no
// longer has one; with nobody listening there, a connection is refused at once instead of timing
// out.
QString ClosedPortUrl(const QString& path)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
}

// Counts the close events the window receives.
class TCloseWatcher : public QObject
{
public:
    // Counts attempts to close, whether or not the window accepts them.
    int Closes = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            ++Closes;
        // False passes the event on, so the window still handles the close as it would without the
        // watcher.
        return false;
    }
};

// A main window in a temporary program folder whose update server is a loopback server, and the
// publisher's keys it trusts.
struct TUpdateFixture : TMainWindowFixture
{
    TTestHttpServer Server;
    // A new pair for each fixture: the public half goes into the settings, the secret half signs
    // what the server gives out.
    TSigningKeyPair Keys = GenerateSigningKeyPair();
    // It is destroyed before the window, which belongs to the base class; Qt drops a filter object
    // that no longer exists.
    TCloseWatcher Watcher;
    QString BaseUrl;

    explicit TUpdateFixture(const QString& baseUrl = {})
    {
        // A given address replaces the fixture's own server, which still runs but is then not
        // asked.
        BaseUrl = baseUrl.isEmpty() ? Server.Url(QStringLiteral("/liveupdate/quillon/")) : baseUrl;
        // The settings must be on disk before Open, so that the window starts with this address
        // and key. The filter can be installed only afterwards, when there is a window.
        WriteSettings("[Settings]\r\nUpdateBaseURL=" + BaseUrl.toUtf8() +
                      "\r\nUpdatePublicKey=" + Keys.PublicKey.toBase64() + "\r\n");
        Open();
        Window->installEventFilter(&Watcher);
    }
    TNewsCommands* News() const { return Control<TNewsCommands>(QStringLiteral("NewsCommands")); }
    // The information as the publisher signs it.
    void ServeVersion(const QByteArray& version) { ServeInfo(Signed(UpdateInfoBody(version))); }
    // Signing is separate from serving, so that a test can spoil the text in between or leave the
    // signature out.
    QByteArray Signed(const QByteArray& body) const { return SignedUpdateInfo(body, Keys.SecretKey); }
    // Serves the text exactly as given and adds no signature.
    void ServeInfo(const QByteArray& text)
    {
        TTestHttpServer::TResponse info;
        info.Body = text;
        info.ContentType = "text/plain";
        ServeInfo(info);
    }
    void ServeInfo(const TTestHttpServer::TResponse& info)
    {
        // This is the default BaseUrl followed by the file name, so the route has no effect when
        // the fixture was given another address.
        Server.Route("/liveupdate/quillon/mainappupdate.inf", info);
    }
    // Ends a request that the client's own time-outs failed to end, so a fault fails the test instead of
    // hanging it.
    void GuardAgainstHanging()
    {
        // The window is the timer's context, so the timer goes with it and cannot fire after a
        // test that ended sooner.
        QTimer::singleShot(20000, Window.get(),
                           [this] { Window->findChild<THttpClient*>("IdHTTP1")->Disconnect(); });
    }
    void PlaceUpdater(const QByteArray& script = "#!/bin/sh\nexit 0\n")
    {
        Dir.Write(QStringLiteral("Updater"), script);
        // The run bit matters: without it the program reports that the updater cannot start, as
        // the "no run bit" row shows.
        QFile::setPermissions(Dir.File(QStringLiteral("Updater")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QString Offer(const QString& version)
{
    return UpdateOfferQuestion(version);
}

// The fetcher's download, waited for: whether it succeeded. The call itself returns before the answer.
std::optional<bool> Download(TUpdateFixture& f, const QString& url, const QString& fileName)
{
    // Three results are kept apart: true, false, and no proper answer. An empty optional equals
    // neither of the other two, so it fails the comparison in any test.
    std::optional<bool> ok;
    f.News()->Fetcher().DownloadToFile(url, fileName, [&ok](bool succeeded) { ok = succeeded; });
    // A callback that has already run here came before DownloadToFile returned, which breaks the
    // rule that the answer comes later. It is given back as no answer, just like a wait that ran
    // out after 60 seconds.
    if (ok.has_value() || !WaitUntil([&ok] { return ok.has_value(); }, 60000))
        return std::nullopt;
    return ok;
}

} // namespace

// Each test makes its own TUpdateFixture, so folder, server, keys and window are new for every
// data row.
class TestFMainUpdate : public QObject
{
    Q_OBJECT

private slots:
    void downloadToFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        QTest::newRow("success") << "/file.bin" << true;
        QTest::newRow("not found") << "/missing.bin" << false;
        QTest::newRow("cut midway") << "/cut.bin" << false;
        QTest::newRow("endless") << "/endless.bin" << false;
        // This is a marker and not a path: it has no leading slash, and the test turns it into an
        // address nobody listens on.
        QTest::newRow("refused") << "closed-port" << false;
        // Neither a marker nor a path, so the test passes it on unchanged: an address with an
        // empty host.
        QTest::newRow("no host") << "http:///file.bin" << false;
    }
    void downloadToFile()
    {
        QFETCH(QString, path);
        QFETCH(bool, expected);
        TUpdateFixture f;
        // 200003 bytes, with a different ending, so that a file short of its last bytes does not
        // compare equal.
        const QByteArray content = QByteArray(200000, 'q') + "end";
        TTestHttpServer::TResponse file;
        file.Body = content;
        f.Server.Route("/file.bin", file);
        // The same body, but the connection ends after 70000 of the 200003 bytes. What did arrive
        // must not be left as the file.
        file.DropAfterBytes = 70000;
        f.Server.Route("/cut.bin", file);
        TTestHttpServer::TResponse endless;
        // The server never finishes this answer, so the failure has to come from the client.
        endless.Endless = true;
        f.Server.Route("/endless.bin", endless);
        const QString url = path == QLatin1String("closed-port") ? ClosedPortUrl(QStringLiteral("/file.bin"))
                            : path.startsWith(QLatin1Char('/'))  ? f.Server.Url(path)
                                                                 : path;
        // An older copy is always replaced: by the new content or by nothing.
        f.Dir.Write(QStringLiteral("target.bin"), "old copy");

        QCOMPARE(Download(f, url, f.Dir.File(QStringLiteral("target.bin"))), std::optional<bool>(expected));
        QCOMPARE(f.Dir.Exists(QStringLiteral("target.bin")), expected);
        if (expected)
            QCOMPARE(f.Dir.Read(QStringLiteral("target.bin")), content);
        // The pattern also catches names with something added after target.bin, so a partial copy
        // beside the target would be found.
        QCOMPARE(QDir(f.Dir.Path()).entryList({QStringLiteral("target.bin*")}, QDir::Files | QDir::Hidden),
                 expected ? QStringList{QStringLiteral("target.bin")} : QStringList{});
        QVERIFY(!f.Control<THttpClient>("IdHTTP1")->Busy());
    }

    void closingTheWindowEndsADownloadCleanly()
    {
        TUpdateFixture f;
        TTestHttpServer::TResponse slow;
        slow.Body = "late";
        // As long as Download itself waits, so a false result has to come from the closing at 200
        // ms and not from the server.
        slow.DelayMs = 60000;
        f.Server.Route("/slow", slow);
        f.Window->show();
        // Set before Download, which does not return until the request has ended; the timer fires
        // inside its wait.
        QTimer::singleShot(200, f.Window.get(), [&f] { f.Window->close(); });
        // False and not an empty optional: the callback is still called when the window closes
        // during a request.
        QCOMPARE(Download(f, f.Server.Url(QStringLiteral("/slow")), f.Dir.File("slow.txt")),
                 std::optional<bool>(false));
        QVERIFY(!f.Dir.Exists(QStringLiteral("slow.txt")));
        QVERIFY(!f.Window->isVisible());
        // Destroys the window here, inside the test, while the server still holds the late answer
        // back.
        f.Window.reset();
    }

    void requestCommandsWaitWhileARequestRuns()
    {
        TUpdateFixture f;
        TTestHttpServer::TResponse slow;
        slow.Body = "late";
        slow.DelayMs = 300;
        f.Server.Route("/slow", slow);
        // Both start as true, so the checks below also fail if the timer never ran.
        bool newsDuring = true;
        bool updatesDuring = true;
        // 100 ms falls inside the request, which is answered after 300 ms.
        QTimer::singleShot(100, f.Window.get(), [&] {
            newsDuring = f.Control<QToolButton>("btnNews")->isEnabled();
            updatesDuring = f.Control<QToolButton>("bsSkinSpeedButton1")->isEnabled();
        });
        QCOMPARE(Download(f, f.Server.Url(QStringLiteral("/slow")), f.Dir.File("slow.txt")),
                 std::optional<bool>(true));
        QVERIFY(!newsDuring);
        QVERIFY(!updatesDuring);
        QVERIFY(f.Control<QToolButton>("btnNews")->isEnabled());
        QVERIFY(f.Control<QToolButton>("bsSkinSpeedButton1")->isEnabled());
    }

    // Anything but a verified newer version offers nothing. Only the check on request says so, and it tells
    // "no updates" from "not reached" and "not verified".
    void checkWithoutAnOffer_data()
    {
        // The kind of answer, followed by a version where one matters. The running program is
        // version 2.0.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("shown"); // the start of the one message, or empty for none
        const QString none = QLatin1String(NoUpdatesText);
        const QString unverified = QLatin1String(UpdateNotVerifiedText);
        const QString unreachable = QLatin1String(UpdateServerUnreachableText);
        QTest::newRow("equal, silent") << "signed 2.0" << true << "";
        QTest::newRow("equal, on request") << "signed 2.0" << false << none;
        QTest::newRow("older") << "signed 1.9" << false << none;
        // Versions are compared as numbers, so 2.00 is not newer than 2.0.
        QTest::newRow("equal, written 2.00") << "signed 2.00" << false << none;
        QTest::newRow("unsigned, silent") << "unsigned 2.1" << true << "";
        QTest::newRow("unsigned, on request") << "unsigned 2.1" << false << unverified;
        QTest::newRow("forged, silent") << "forged 2.1" << true << "";
        QTest::newRow("forged, on request") << "forged 2.1" << false << unverified;
        QTest::newRow("signed with another key") << "other key 2.1" << false << unverified;
        // The signature is right but the version cannot be read, and this counts as not verified
        // rather than as no updates.
        QTest::newRow("signed, version not a number") << "signed abc" << false << unverified;
        QTest::newRow("signed, decimal comma") << "signed 2,5" << false << unverified;
        QTest::newRow("unreachable, silent") << "unreachable" << true << "";
        QTest::newRow("unreachable, on request") << "unreachable" << false << unreachable;
        QTest::newRow("not found") << "not found" << false << unreachable;
        QTest::newRow("endless answer, silent") << "endless" << true << "";
        QTest::newRow("endless answer, on request") << "endless" << false << unreachable;
        QTest::newRow("oversized answer") << "oversized" << false << unreachable;
    }
    void checkWithoutAnOffer()
    {
        QFETCH(QString, answer);
        QFETCH(bool, silent);
        QFETCH(QString, shown);
        TUpdateFixture f(answer == QLatin1String("unreachable")
                             ? ClosedPortUrl(QStringLiteral("/liveupdate/quillon/"))
                             : QString());
        // The last word is the version: "other key 2.1" gives 2.1. Kinds without a version give a
        // word too, such as "found" for "not found", but there the outcome does not depend on the
        // body.
        const QByteArray version = answer.section(QLatin1Char(' '), -1).toUtf8();
        TTestHttpServer::TResponse info;
        info.Body = f.Signed(UpdateInfoBody(version));
        // The default is information rightly signed with the trusted key, and each branch spoils
        // one thing. "forged" changes the version after signing, so the signature no longer fits;
        // "other key" signs with a pair whose public half is not in the settings; "oversized" pads
        // valid information with line ends to one byte over the limit.
        if (answer.startsWith(QLatin1String("unsigned")))
            info.Body = UpdateInfoBody(version);
        else if (answer.startsWith(QLatin1String("forged")))
            info.Body.replace("Version=" + version, "Version=9.0");
        else if (answer.startsWith(QLatin1String("other key")))
            info.Body = SignedUpdateInfo(UpdateInfoBody(version), GenerateSigningKeyPair().SecretKey);
        else if (answer == QLatin1String("not found"))
            info.Status = 404;
        else if (answer == QLatin1String("endless"))
            info.Endless = true;
        else if (answer == QLatin1String("oversized"))
            info.Body = f.Signed(UpdateInfoBody("2.1")).leftJustified(DefaultMaxAnswerBytes + 1, '\n');
        f.ServeInfo(info);
        // With an updater in place, an empty Launches shows that nothing was offered, not that
        // there was nothing to start.
        f.PlaceUpdater();
        // A copy an earlier version left in the program folder goes too.
        f.Dir.Write(QStringLiteral("mainappupdate.inf"), f.Signed(UpdateInfoBody("2.1")));
        f.GuardAgainstHanging();

        f.News()->CheckForUpdates(silent);
        QVERIFY(FinishNews(f.News()));

        if (shown.isEmpty()) {
            QCOMPARE(f.Messages->Texts(), QStringList());
        } else {
            QCOMPARE(f.Messages->Shown.size(), 1);
            const QString text = f.Messages->Texts()[0];
            QVERIFY2(text.startsWith(shown), qPrintable(text));
            // A failure says why.
            QVERIFY2(shown == QLatin1String(NoUpdatesText) || text.size() > shown.size() + 10,
                     qPrintable(text));
            // Having no updates is information; a check that could not be completed is a warning.
            QCOMPARE(f.Messages->Shown[0].Kind,
                     shown == QLatin1String(NoUpdatesText) ? TMsgKind::Information : TMsgKind::Warning);
            QCOMPARE(f.Messages->Shown[0].Buttons, TMsgButtons::Ok);
        }
        QVERIFY(f.Launches.isEmpty());
        QCOMPARE(f.Watcher.Closes, 0);
        QVERIFY(!f.Dir.Exists(QStringLiteral("mainappupdate.inf")));
        QVERIFY(!f.Control<THttpClient>("IdHTTP1")->Busy());
        if (answer == QLatin1String("endless")) {
            // The answer was cut off at the cap: the server's sending stops.
            QTRY_COMPARE(f.Server.OpenConnections(), 0);
            // Taken once no connection is open; if the figure is the same 300 ms later, the
            // sending has really stopped.
            const qint64 sent = f.Server.BodyBytesSent;
            QTest::qWait(300);
            QCOMPARE(f.Server.BodyBytesSent, sent);
            // The silent row shows no message, so silent is tested first and keeps Texts()[0] from
            // reaching into an empty list.
            QVERIFY(silent || f.Messages->Texts()[0].contains(QLatin1String("larger than")));
        }
    }

    void theButtonChecksOnRequest()
    {
        TUpdateFixture f;
        f.ServeVersion("2.0");
        // The message below shows that the button makes a check on request: a silent one would say
        // nothing about an equal version.
        f.Control<QToolButton>("bsSkinSpeedButton1")->click();
        QVERIFY(FinishNews(f.News()));
        QCOMPARE(f.Messages->Texts(), QStringList{QLatin1String(NoUpdatesText)});
        // value(0) gives an empty request when none arrived, so the comparison fails instead of
        // reading past the end.
        QCOMPARE(f.Server.Requests.value(0).Path, QByteArray("/liveupdate/quillon/mainappupdate.inf"));
    }

    void aNewerVersionIsOfferedAsWritten_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("written");
        QTest::newRow("2.1") << UpdateInfoBody("2.1") << "2.1";
        // The offer must say 2.10, not the 2.1 that a number turned back into text would give.
        QTest::newRow("2.10") << UpdateInfoBody("2.10") << "2.10";
        // Section and key names are accepted in any mix of case, and a version may have no decimal
        // point.
        QTest::newRow("names in other case")
            << QByteArray("[application]\nVERSION=3\n[files]\nQuillon=" + Sha256Of("new").toHex() + " 3\n")
            << "3";
    }
    void aNewerVersionIsOfferedAsWritten()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, written);
        // Silence covers only the outcomes without an offer, so both kinds of check must ask the
        // same question.
        for (const bool silent : {true, false}) {
            TUpdateFixture f;
            f.ServeInfo(f.Signed(body));
            f.PlaceUpdater();
            // Cancelling the offer ends it there: the second question is not asked, and nothing is
            // started or closed.
            f.Messages->Answers = {mrCancel};
            f.News()->CheckForUpdates(silent);
            QVERIFY(FinishNews(f.News()));
            QCOMPARE(f.Messages->Texts(), QStringList{Offer(written)});
            QCOMPARE(f.Messages->Shown[0].Kind, TMsgKind::Information);
            QCOMPARE(f.Messages->Shown[0].Buttons, TMsgButtons::OkCancel);
            QVERIFY(f.Launches.isEmpty());
            QCOMPARE(f.Watcher.Closes, 0);
            QVERIFY(!f.Dir.Exists(QStringLiteral("mainappupdate.inf")));
        }
    }

    void aMissingUpdaterIsReportedAndTheProgramGoesOn()
    {
        TUpdateFixture f;
        f.ServeVersion("2.1");
        // No updater is placed and no answer is set; the check goes on past the offer, so an
        // unscripted question counts as accepted here.
        f.News()->CheckForUpdates(true);
        QVERIFY(FinishNews(f.News()));
        // Even a silent check reports this, since the user has accepted an offer that cannot be
        // carried out.
        QCOMPARE(f.Messages->Texts(), QStringList({Offer("2.1"), QLatin1String(UpdaterMissingText)}));
        QCOMPARE(f.Messages->Shown[1].Kind, TMsgKind::Warning);
        QCOMPARE(f.Messages->Shown[1].Buttons, TMsgButtons::Ok);
        QVERIFY(f.Launches.isEmpty());
        QCOMPARE(f.Watcher.Closes, 0);
    }

    // An installed copy is updated the way it was installed: the user is told of the new version, and no
    // updater is started, whether its user cannot write its folder or can (an install prefix's bin/ that
    // belongs to the user, or to root running it).
    void anInstalledCopyTellsOfTheNewVersionOnly_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("read-only folder") << false;
        QTest::newRow("writable bin/") << true;
    }
    void anInstalledCopyTellsOfTheNewVersionOnly()
    {
        QFETCH(bool, writable);
        TTmpfsMount disk;
        const QString bin = disk.Path() + QStringLiteral("bin/");
        // The order counts: bin/ has to be made before the disk becomes read-only. Where no such
        // disk can be mounted the row is skipped, not failed.
        if (!disk.Mounted() || !QDir().mkpath(bin) || (!writable && !disk.MakeReadOnly()))
            QSKIP(qPrintable(QStringLiteral("no tmpfs here: ") + disk.Error()));
        TUpdateFixture f;
        f.PlaceUpdater();
        f.ServeVersion("2.1");
        // The updater beside the program, and the projects an earlier version left there.
        if (writable) {
            // Even with an updater and projects in the same folder, the copy must still be taken
            // as an installed one.
            QVERIFY(QFile::copy(f.Dir.File(QStringLiteral("Updater")), bin + QStringLiteral("Updater")));
            WriteFileAtomically(bin + QStringLiteral("Projects.dat"), "^Shop^^\r\n");
        }
        // The program folder is changed after the window has opened and before the check, so the
        // fixture's own files stay where they are.
        SetProgramDir(writable ? bin : disk.Path());
        // Declared after f and so run before f is destroyed, also when a failed check leaves the
        // test early.
        const auto back = qScopeGuard([&f] { SetProgramDir(f.Dir.Path()); });
        f.News()->CheckForUpdates(true);
        QVERIFY(FinishNews(f.News()));
        QCOMPARE(f.Messages->Texts(), QStringList({UpdateForInstalledCopyText(QStringLiteral("2.1"))}));
        QVERIFY(f.Launches.isEmpty());
        QCOMPARE(f.Watcher.Closes, 0);
    }

    // An updater that does not start leaves Quillon open and says why.
    void anUpdaterThatCannotStartIsReported_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("questions"); // asked before the message
        // A missing run bit is noticed before the second question; a failing start can be noticed
        // only after both.
        QTest::newRow("no run bit") << "no run bit" << 1;
        QTest::newRow("the start fails") << "start fails" << 2;
    }
    void anUpdaterThatCannotStartIsReported()
    {
        QFETCH(QString, fault);
        QFETCH(int, questions);
        TUpdateFixture f;
        f.ServeVersion("2.1");
        f.PlaceUpdater();
        if (fault == QLatin1String("no run bit")) {
            QFile::setPermissions(f.Dir.File(QStringLiteral("Updater")),
                                  QFile::ReadOwner | QFile::WriteOwner);
            // The real start is used here, so the outcome rests on the file's permissions.
            f.Window->SetUpdaterLauncher(&StartDetachedProgram);
        } else {
            f.Window->SetUpdaterLauncher([](const QString&, const QStringList&) { return false; });
        }
        f.Window->show();
        // Enough for both rows; the first row asks one question and leaves the second answer
        // unused.
        f.Messages->Answers = {mrOk, mrOk};
        f.News()->CheckForUpdates(false);
        QVERIFY(FinishNews(f.News()));
        // The questions plus the one warning: 2 messages without the run bit, 3 when the start
        // fails.
        QCOMPARE(f.Messages->Shown.size(), questions + 1);
        const QString message = f.Messages->Texts().last();
        QVERIFY2(message.startsWith(QLatin1String(UpdaterNotStartedText)), qPrintable(message));
        QVERIFY(message.contains(f.Dir.File(QStringLiteral("Updater"))));
        QCOMPARE(f.Messages->Shown.last().Kind, TMsgKind::Warning);
        // The window may close only after a successful start, or the user would be left with
        // neither program.
        QCOMPARE(f.Watcher.Closes, 0);
        QVERIFY(f.Window->isVisible());
    }

    void bothConfirmationsStartTheUpdaterAndClose_data()
    {
        QTest::addColumn<TModalResult>("second");
        QTest::newRow("confirmed") << mrOk;
        QTest::newRow("cancelled") << mrCancel;
    }
    void bothConfirmationsStartTheUpdaterAndClose()
    {
        QFETCH(TModalResult, second);
        TUpdateFixture f;
        f.ServeVersion("2.1");
        f.PlaceUpdater();
        f.Messages->Answers = {mrOk, second};
        f.News()->CheckForUpdates(true);
        QVERIFY(FinishNews(f.News()));
        QCOMPARE(f.Messages->Texts(), QStringList({Offer("2.1"), QLatin1String(UpdateConfirmText)}));
        QVERIFY(f.Messages->Texts()[1].contains(QLatin1String("close to\n\rreplace")));
        QCOMPARE(f.Messages->Shown[1].Kind, TMsgKind::Information);
        QCOMPARE(f.Messages->Shown[1].Buttons, TMsgButtons::OkCancel);
        // The second answer alone decides: with mrOk there is one start and one close, with
        // mrCancel neither.
        const bool started = second == mrOk;
        QCOMPARE(f.Launches.size(), started ? 1 : 0);
        QCOMPARE(f.Watcher.Closes, started ? 1 : 0);
        if (started) {
            QCOMPARE(f.Launches.first().Program, f.Dir.File(QStringLiteral("Updater")));
            // The order is part of the contract with the updater: the base address, the running
            // version 2.0, not the offered 2.1, and then A.
            QCOMPARE(f.Launches.first().Arguments,
                     QStringList({f.BaseUrl, QStringLiteral("2.0"), QStringLiteral("A")}));
        }
    }

    void theUpdaterReallyStartsWithItsThreeArguments()
    {
        TUpdateFixture f;
        // The updater is started as a separate process here, instead of the start being only
        // recorded.
        f.Window->SetUpdaterLauncher(&StartDetachedProgram);
        f.ServeVersion("2.1");
        // The script writes one argument to a line in args.tmp and only then renames it. The test
        // polls for the final name, so it cannot read a file that is half written.
        f.PlaceUpdater(
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.tmp\"\n"
            "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/updater-args.txt\"\n");
        f.News()->CheckForUpdates(false);
        QVERIFY(FinishNews(f.News()));
        // The updater runs detached, so its file may appear well after the check has ended.
        QTRY_VERIFY_WITH_TIMEOUT(f.Dir.Exists(QStringLiteral("updater-args.txt")), 10000);
        QCOMPARE(QString::fromUtf8(f.Dir.Read(QStringLiteral("updater-args.txt"))),
                 f.BaseUrl + QStringLiteral("\n2.0\nA\n"));
        QCOMPARE(f.Watcher.Closes, 1);
    }

    // A server that accepts the request and then says nothing holds the check only until the idle
    // time-out; the commands that wait for the client work again afterwards.
    void aServerThatStopsAnsweringEndsTheCheck_data()
    {
        QTest::addColumn<bool>("midway");
        QTest::newRow("says nothing") << false;
        QTest::newRow("stops midway") << true;
    }
    void aServerThatStopsAnsweringEndsTheCheck()
    {
        QFETCH(bool, midway);
        TUpdateFixture f;
        TTestHttpServer::TResponse info;
        info.Body = f.Signed(UpdateInfoBody("2.1"));
        info.Silent = !midway;
        // Either no answer at all, or 20 bytes and then nothing; -1 stands for no stall. Both must
        // run into the same time-out.
        info.StallAfterBytes = midway ? 20 : -1;
        f.ServeInfo(info);
        // 300 ms is what the message below gives as 0.3 seconds. The buttons are looked at after
        // 100 ms, while the request still hangs.
        f.Control<THttpClient>("IdHTTP1")->SetIdleTimeoutMs(300);
        f.GuardAgainstHanging();
        bool newsDuring = true;
        bool updatesDuring = true;
        QTimer::singleShot(100, f.Window.get(), [&] {
            newsDuring = f.Control<QToolButton>("btnNews")->isEnabled();
            updatesDuring = f.Control<QToolButton>("bsSkinSpeedButton1")->isEnabled();
        });

        f.Control<QToolButton>("bsSkinSpeedButton1")->click();
        QVERIFY(FinishNews(f.News()));

        QVERIFY(!newsDuring);
        QVERIFY(!updatesDuring);
        QCOMPARE(f.Messages->Shown.size(), 1);
        const QString message = f.Messages->Texts()[0];
        QVERIFY2(message.startsWith(QLatin1String(UpdateServerUnreachableText)), qPrintable(message));
        QVERIFY2(message.contains(QLatin1String("sent nothing for 0.3 seconds")), qPrintable(message));
        QVERIFY(f.Control<QToolButton>("btnNews")->isEnabled());
        QVERIFY(f.Control<QToolButton>("bsSkinSpeedButton1")->isEnabled());
        QVERIFY(f.Launches.isEmpty());
    }

    void aDecimalCommaLocaleStillReadsAPoint()
    {
        // A QLocale made without arguments is the current default, so this keeps what has to be
        // put back at the end.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // setlocale returns a pointer to storage that its next call may overwrite, so the name is
        // copied into a QByteArray.
        const QByteArray previousC = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        {
            // The inner scope destroys the window and its fixture before the locales are put back.
            TUpdateFixture f;
            f.ServeVersion("2.1");
            f.Messages->Answers = {mrCancel};
            f.News()->CheckForUpdates(true);
            QVERIFY(FinishNews(f.News()));
            // Read by the rules of the German locale, with its decimal comma, "2.1" would not be
            // the number 2.1, and the offer would not come.
            QCOMPARE(f.Messages->Texts(), QStringList{Offer("2.1")});
        }
        std::setlocale(LC_ALL, previousC.constData());
        QLocale::setDefault(previous);
    }
};

QTEST_MAIN(TestFMainUpdate)
#include "tst_updates.moc"
