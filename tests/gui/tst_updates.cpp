#include "app/FMain.h"
#include "news/UHttp.h"
#include "news/UUpdateCheck.h"
#include "support/ScriptedMessageDialog.h"
#include "support/TestHttpServer.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>
#include <clocale>

namespace {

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
    int Closes = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            ++Closes;
        return false;
    }
};

// A main window in a temporary program folder whose update server is a loopback server.
struct TUpdateFixture
{
    TTempProgramDir Dir;
    TTestHttpServer Server;
    TScriptedMessageDialog* Messages = nullptr;
    std::unique_ptr<TfrmMain> Window;
    TCloseWatcher Watcher;
    QString BaseUrl;
    QString LaunchedProgram;
    QStringList LaunchedArguments;
    int Launches = 0;

    explicit TUpdateFixture(const QString& baseUrl = {})
    {
        BaseUrl = baseUrl.isEmpty() ? Server.Url(QStringLiteral("/liveupdate/quillon/")) : baseUrl;
        Dir.Write(QStringLiteral("quillon.ini"), "[Settings]\r\nUpdateBaseURL=" + BaseUrl.toUtf8() + "\r\n");
        ReloadProgramSettings();
        auto messages = std::make_unique<TScriptedMessageDialog>();
        Messages = messages.get();
        Window = std::make_unique<TfrmMain>(std::move(messages));
        Window->Timer1->stop();
        Window->installEventFilter(&Watcher);
        Window->UpdaterLauncher = [this](const QString& program, const QStringList& arguments) {
            ++Launches;
            LaunchedProgram = program;
            LaunchedArguments = arguments;
            return true;
        };
    }
    void ServeInfo(const QByteArray& text)
    {
        TTestHttpServer::TResponse info;
        info.Body = text;
        info.ContentType = "text/plain";
        Server.Route("/liveupdate/quillon/mainappupdate.inf", info);
    }
    void PlaceUpdater(const QByteArray& script = "#!/bin/sh\nexit 0\n")
    {
        Dir.Write(QStringLiteral("Updater"), script);
        QFile::setPermissions(Dir.File(QStringLiteral("Updater")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QString Offer(const QString& version)
{
    return UpdateOfferQuestion(version);
}

} // namespace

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
        QTest::newRow("refused") << "closed-port" << false;
        QTest::newRow("no host") << "http:///file.bin" << false;
    }
    void downloadToFile()
    {
        QFETCH(QString, path);
        QFETCH(bool, expected);
        TUpdateFixture f;
        const QByteArray content = QByteArray(200000, 'q') + "end";
        TTestHttpServer::TResponse file;
        file.Body = content;
        f.Server.Route("/file.bin", file);
        file.DropAfterBytes = 70000;
        f.Server.Route("/cut.bin", file);
        const QString url = path == QLatin1String("closed-port") ? ClosedPortUrl(QStringLiteral("/file.bin"))
                            : path.startsWith(QLatin1Char('/'))  ? f.Server.Url(path)
                                                                 : path;
        // An older copy is always replaced: by the new content or by nothing.
        f.Dir.Write(QStringLiteral("target.bin"), "old copy");

        QCOMPARE(f.Window->DownloadToFile(url, f.Dir.File(QStringLiteral("target.bin"))), expected);
        QCOMPARE(f.Dir.Exists(QStringLiteral("target.bin")), expected);
        if (expected)
            QCOMPARE(f.Dir.Read(QStringLiteral("target.bin")), content);
        QCOMPARE(QDir(f.Dir.Path()).entryList({QStringLiteral("target.bin*")}, QDir::Files | QDir::Hidden),
                 expected ? QStringList{QStringLiteral("target.bin")} : QStringList{});
        QVERIFY(!f.Window->IdHTTP1->Busy());
    }

    void closingTheWindowEndsADownloadCleanly()
    {
        TUpdateFixture f;
        TTestHttpServer::TResponse slow;
        slow.Body = "late";
        slow.DelayMs = 60000;
        f.Server.Route("/slow", slow);
        f.Window->show();
        QTimer::singleShot(200, f.Window.get(), [&f] { f.Window->close(); });
        QVERIFY(!f.Window->DownloadToFile(f.Server.Url(QStringLiteral("/slow")), f.Dir.File("slow.txt")));
        QVERIFY(!f.Dir.Exists(QStringLiteral("slow.txt")));
        QVERIFY(!f.Window->isVisible());
        f.Window.reset();
    }

    void requestCommandsWaitWhileARequestRuns()
    {
        TUpdateFixture f;
        TTestHttpServer::TResponse slow;
        slow.Body = "late";
        slow.DelayMs = 300;
        f.Server.Route("/slow", slow);
        bool newsDuring = true;
        bool updatesDuring = true;
        QTimer::singleShot(100, f.Window.get(), [&] {
            newsDuring = f.Window->btnNews->isEnabled();
            updatesDuring = f.Window->bsSkinSpeedButton1->isEnabled();
        });
        QVERIFY(f.Window->DownloadToFile(f.Server.Url(QStringLiteral("/slow")), f.Dir.File("slow.txt")));
        QVERIFY(!newsDuring);
        QVERIFY(!updatesDuring);
        QVERIFY(f.Window->btnNews->isEnabled());
        QVERIFY(f.Window->bsSkinSpeedButton1->isEnabled());
    }

    void checkWithoutAnOffer_data()
    {
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QStringList>("expected");
        const QByteArray equal = "[APPLICATION]\r\nName=Quillon\r\nVersion=2.0\r\n";
        const QStringList none{QLatin1String(NoUpdatesText)};
        QTest::newRow("equal, silent") << equal << true << true << QStringList();
        QTest::newRow("equal, on request") << equal << true << false << none;
        QTest::newRow("older") << QByteArray("[APPLICATION]\nVersion=1.9\n") << true << false << none;
        QTest::newRow("equal, written 2.00")
            << QByteArray("[APPLICATION]\nVersion=2.00\n") << true << false << none;
        QTest::newRow("not a number") << QByteArray("[APPLICATION]\nVersion=abc\n") << true << false << none;
        QTest::newRow("comma") << QByteArray("[APPLICATION]\nVersion=2,5\n") << true << false << none;
        QTest::newRow("no version key")
            << QByteArray("[APPLICATION]\nName=Quillon\n") << true << false << none;
        QTest::newRow("version in another section")
            << QByteArray("[OTHER]\nVersion=9.0\n") << true << false << none;
        QTest::newRow("unreachable, silent") << QByteArray() << false << true << QStringList();
        QTest::newRow("unreachable, on request") << QByteArray() << false << false << none;
    }
    void checkWithoutAnOffer()
    {
        QFETCH(QByteArray, info);
        QFETCH(bool, reachable);
        QFETCH(bool, silent);
        QFETCH(QStringList, expected);
        TUpdateFixture f(reachable ? QString() : ClosedPortUrl(QStringLiteral("/liveupdate/quillon/")));
        f.ServeInfo(info);
        f.PlaceUpdater();
        f.Window->CheckForUpdates(silent);
        QCOMPARE(f.Messages->Texts(), expected);
        for (const auto& shown : f.Messages->Shown) {
            QCOMPARE(shown.Kind, TMsgKind::Information);
            QCOMPARE(shown.Buttons, TMsgButtons::Ok);
        }
        QCOMPARE(f.Launches, 0);
        QCOMPARE(f.Watcher.Closes, 0);
        // The downloaded copy stays in the program folder.
        QCOMPARE(f.Dir.Read(QStringLiteral("mainappupdate.inf")), info);
    }

    void theButtonChecksOnRequest()
    {
        TUpdateFixture f;
        f.ServeInfo("[APPLICATION]\nVersion=2.0\n");
        f.Window->bsSkinSpeedButton1->click();
        QCOMPARE(f.Messages->Texts(), QStringList{QLatin1String(NoUpdatesText)});
        QCOMPARE(f.Server.Requests.value(0).Path, QByteArray("/liveupdate/quillon/mainappupdate.inf"));
    }

    void aNewerVersionIsOfferedAsWritten_data()
    {
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QString>("written");
        QTest::newRow("2.1") << QByteArray("[APPLICATION]\r\nName=Quillon\r\nVersion=2.1\r\n") << "2.1";
        QTest::newRow("2.10") << QByteArray("[APPLICATION]\nVersion=2.10\n") << "2.10";
        QTest::newRow("names in other case") << QByteArray("[application]\nVERSION=3\n") << "3";
    }
    void aNewerVersionIsOfferedAsWritten()
    {
        QFETCH(QByteArray, info);
        QFETCH(QString, written);
        for (const bool silent : {true, false}) {
            TUpdateFixture f;
            f.ServeInfo(info);
            f.PlaceUpdater();
            f.Messages->Answers = {mrCancel};
            f.Window->CheckForUpdates(silent);
            QCOMPARE(f.Messages->Texts(), QStringList{Offer(written)});
            QCOMPARE(f.Messages->Shown[0].Kind, TMsgKind::Information);
            QCOMPARE(f.Messages->Shown[0].Buttons, TMsgButtons::OkCancel);
            QCOMPARE(f.Launches, 0);
            QCOMPARE(f.Watcher.Closes, 0);
        }
    }

    void aMissingUpdaterIsReportedAndTheProgramGoesOn()
    {
        TUpdateFixture f;
        f.ServeInfo("[APPLICATION]\nVersion=2.1\n");
        f.Window->CheckForUpdates(true);
        QCOMPARE(f.Messages->Texts(), QStringList({Offer("2.1"), QLatin1String(UpdaterMissingText)}));
        QCOMPARE(f.Messages->Shown[1].Kind, TMsgKind::Warning);
        QCOMPARE(f.Messages->Shown[1].Buttons, TMsgButtons::Ok);
        QCOMPARE(f.Launches, 0);
        QCOMPARE(f.Watcher.Closes, 0);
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
        f.ServeInfo("[APPLICATION]\nVersion=2.1\n");
        f.PlaceUpdater();
        f.Messages->Answers = {mrOk, second};
        f.Window->CheckForUpdates(true);
        QCOMPARE(f.Messages->Texts(), QStringList({Offer("2.1"), QLatin1String(UpdateConfirmText)}));
        QVERIFY(f.Messages->Texts()[1].contains(QLatin1String("close to\n\rreplace")));
        QCOMPARE(f.Messages->Shown[1].Kind, TMsgKind::Information);
        QCOMPARE(f.Messages->Shown[1].Buttons, TMsgButtons::OkCancel);
        const bool started = second == mrOk;
        QCOMPARE(f.Launches, started ? 1 : 0);
        QCOMPARE(f.Watcher.Closes, started ? 1 : 0);
        if (started) {
            QCOMPARE(f.LaunchedProgram, f.Dir.File(QStringLiteral("Updater")));
            QCOMPARE(f.LaunchedArguments,
                     QStringList({f.BaseUrl, QStringLiteral("2.0"), QStringLiteral("A")}));
        }
    }

    void theUpdaterReallyStartsWithItsThreeArguments()
    {
        TUpdateFixture f;
        f.Window->UpdaterLauncher = &StartDetachedProgram;
        f.ServeInfo("[APPLICATION]\nVersion=2.1\n");
        f.PlaceUpdater(
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.tmp\"\n"
            "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/updater-args.txt\"\n");
        f.Window->CheckForUpdates(false);
        QTRY_VERIFY_WITH_TIMEOUT(f.Dir.Exists(QStringLiteral("updater-args.txt")), 10000);
        QCOMPARE(QString::fromUtf8(f.Dir.Read(QStringLiteral("updater-args.txt"))),
                 f.BaseUrl + QStringLiteral("\n2.0\nA\n"));
        QCOMPARE(f.Watcher.Closes, 1);
    }

    void aDecimalCommaLocaleStillReadsAPoint()
    {
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QByteArray previousC = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        {
            TUpdateFixture f;
            f.ServeInfo("[APPLICATION]\nVersion=2.1\n");
            f.Messages->Answers = {mrCancel};
            f.Window->CheckForUpdates(true);
            QCOMPARE(f.Messages->Texts(), QStringList{Offer("2.1")});
            QCOMPARE(VersionNumber(QStringLiteral("2.1")), 2.1f);
            QCOMPARE(VersionNumber(QStringLiteral("2,1")), 0.0f);
        }
        std::setlocale(LC_ALL, previousC.constData());
        QLocale::setDefault(previous);
    }
};

QTEST_MAIN(TestFMainUpdate)
#include "tst_updates.moc"
