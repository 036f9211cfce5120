/*
 * Drives the updater from start to finish against a test HTTP server and judges a run by its
 * result and by the files it leaves in the program folder. TUpdaterFixture supplies a signed
 * update, the server that offers it and an installed old program. A test spoils one of these or
 * the options first, then builds a TUpdater and runs it to its end. A successful run must leave
 * the new files beside the user's own, while a refused or cancelled one must leave the old files
 * as they were.
 */
#include "news/UPublish.h"
#include "support/TestHttpServer.h"
#include "support/TestSupport.h"
#include "support/UpdaterFixture.h"
#include "updater/UUpdater.h"

#include <QLockFile>
#include <QTest>

// Qt Test calls the private slots as tests and feeds a slot from the one with the same name plus
// _data, running it once per row. A fixture is built inside the test body, so no row sees the
// files or server routes of another.
class TestUpdater : public QObject
{
    Q_OBJECT

private slots:
    // The refused rows differ in the rule they break, so a loosened check shows up as one named
    // row. "lib/../../x" begins inside the folder and still climbs out of it: lib, back to the
    // folder, then its parent.
    void safeUpdatePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "Quillon" << true;
        QTest::newRow("in a folder") << "lib/libfoo.so.1" << true;
        QTest::newRow("parent") << "../Quillon" << false;
        QTest::newRow("parent inside") << "lib/../../x" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("empty part") << "lib//x" << false;
        QTest::newRow("hidden") << ".update-backup/x" << false;
        QTest::newRow("backslash") << "lib\\x" << false;
        QTest::newRow("drive") << "C:x" << false;
        QTest::newRow("space") << "a b" << false;
        QTest::newRow("empty") << "" << false;
        // The name is plain and would pass the other rules. It is refused because the signed
        // information is itself served under this name, so an update must not list it as one of
        // its files.
        QTest::newRow("the information file") << "mainappupdate.inf" << false;
    }
    void safeUpdatePaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, safe);
        QCOMPARE(IsSafeUpdatePath(path), safe);
    }

    // The same bytes are read twice, once as an ordinary ini file and once as a signed manifest.
    // This holds the two readers to one format: adding the signature must leave the APPLICATION
    // section readable without any key.
    void theSignedInformationKeepsTheApplicationSection()
    {
        TUpdaterFixture f;
        const TIniFile ini = TIniFile::FromText(QString::fromUtf8(f.Info()));
        QCOMPARE(ini.ReadString("APPLICATION", "Version"), QStringLiteral("2.1"));
        QCOMPARE(ini.ReadString("APPLICATION", "Name"), QStringLiteral("Quillon"));
        const TUpdateManifest manifest = ReadSignedManifest(f.Info(), f.PublicKey);
        QCOMPARE(manifest.Files.size(), NewVersion.size());
        // The checks by index rely on the order of the list: the program comes first and carries
        // the executable mark, and the entry after it does not.
        QCOMPARE(manifest.Files[0].Path, QStringLiteral("Quillon"));
        QVERIFY(manifest.Files[0].Executable);
        QVERIFY(!manifest.Files[1].Executable);
    }

    // Signing by a relative name must still list paths from inside the update folder, so the first
    // entry is "Quillon" with no folder name before it.
    void aFolderNamedRelativelyIsSigned()
    {
        TUpdaterFixture f;
        const QString previous = QDir::currentPath();
        const QFileInfo update(f.Update.path());
        // The parent becomes the current folder, so that the bare folder name resolves to the
        // update.
        QDir::setCurrent(update.absolutePath());
        const TUpdateManifest manifest =
            SignUpdateFolder(update.fileName(), f.SecretKeyFile(), "2.2", "Quillon");
        // The current folder belongs to the whole process and a failing QCOMPARE returns at once,
        // so it is set back before the first check. Otherwise one failure would leave later tests
        // running in the wrong folder.
        QDir::setCurrent(previous);
        QCOMPARE(manifest.Files[0].Path, QStringLiteral("Quillon"));
        // The fixture signs version 2.1 by default, so reading 2.2 here shows that the call
        // rewrote the information file in the update folder.
        QCOMPARE(ReadSignedManifest(f.Info(), f.PublicKey).Version, QStringLiteral("2.2"));
    }

    void aSignedUpdateIsInstalledAndStarted()
    {
        TUpdaterFixture f;
        TUpdater updater(f.Options());
        QList<int> percents;
        // The lambda fills a local list by reference, which is sound because the updater is run to
        // its end inside this function.
        connect(&updater, &TUpdater::Progress, this,
                [&](const QString&, int percent) { percents.append(percent); });
        const TUpdateResult result = RunToEnd(updater);
        QVERIFY2(result.Installed, qPrintable(result.Message));
        // The expected folder is the new version plus two files with their old contents: an
        // install must not touch the user's projects or the portable settings. As the whole folder
        // is compared, a file left behind by the install would fail the test too.
        TFiles expected = NewVersion;
        expected.insert("Projects.dat", OldVersion.value("Projects.dat"));
        expected.insert("portable.ini", OldVersion.value("portable.ini"));
        TFiles installed = ReadFiles(f.Program.Path());
        // The lock file is a trace of the run and not part of either version, so it is taken out
        // before comparing. Removing a key that is absent does nothing.
        installed.remove(QStringLiteral("Quillon.lock"));
        QCOMPARE(installed, expected);
        // File contents say nothing about rights, so the executable mark is checked apart, both
        // where it must be set and where it must not.
        QVERIFY(QFileInfo(f.Program.File("Quillon")).isExecutable());
        QVERIFY(!QFileInfo(f.Program.File("data.txt")).isExecutable());
        QCOMPARE(percents.last(), 100);
        QVERIFY(updater.StartProgram());
        // The started program writes this file in its own time, so the test polls for up to ten
        // seconds. The version inside tells which program ran: 2.1 is the new one.
        QTRY_VERIFY_WITH_TIMEOUT(f.Program.Exists("started.txt"), 10000);
        QCOMPARE(f.Program.Read("started.txt"), QByteArray("2.1\n"));
    }

    // The fault text selects a branch in the test below and the message is a fragment the result
    // must contain. A fault with no matching branch would leave the update intact, which then
    // installs and fails the row. "old version" has no branch because it is handled where the
    // fixture is built.
    void aFaultyUpdateIsRefused_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("tampered file") << "tampered"
                                       << "does not match its listed digest";
        QTest::newRow("bad signature") << "other key"
                                       << "does not match the publisher's key";
        QTest::newRow("changed after signing") << "edited"
                                               << "does not match the publisher's key";
        QTest::newRow("unsigned") << "unsigned"
                                  << "is not signed";
        QTest::newRow("no publisher key") << "no key"
                                          << "No valid publisher key";
        QTest::newRow("not newer") << "old version"
                                   << "is not newer";
        QTest::newRow("path out of the folder") << "traversal"
                                                << "form that is not allowed";
        QTest::newRow("download cut midway") << "cut"
                                             << "could not be downloaded";
        QTest::newRow("file missing on server") << "missing"
                                                << "could not be downloaded";
        QTest::newRow("no information") << "no info"
                                        << "update information could not be downloaded";
        QTest::newRow("fails while moving into place") << "blocked"
                                                       << "could not be put in place";
        QTest::newRow("listed file without end") << "endless file"
                                                 << "larger than the 300000 bytes";
        QTest::newRow("listed file longer than signed") << "longer file"
                                                        << "larger than the 300000 bytes";
        QTest::newRow("information without end") << "endless info"
                                                 << "update information could not be downloaded";
        // The 0.3 seconds come from RequestTimeoutMs = 300, so this text changes together with
        // that option.
        QTest::newRow("server stops answering") << "silent"
                                                << "sent nothing for 0.3 seconds";
        QTest::newRow("information a byte now and then") << "trickling info"
                                                         << "did not arrive within 0.5 seconds";
        // The limit grows with the signed size: 300000 bytes at 1000000 bytes per second add 0.3 s
        // to the base of 0.5 s, which gives the 0.8 s in the message.
        QTest::newRow("file slower than the slow rate") << "trickling file"
                                                        << "did not arrive within 0.8 seconds";
    }
    void aFaultyUpdateIsRefused()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        // An offer of 2.0 has the same number that the old program writes when it is started, so
        // an equal version counts as not newer.
        TUpdaterFixture f(fault == QLatin1String("old version") ? QStringLiteral("2.0")
                                                                : QStringLiteral("2.1"));
        TUpdaterOptions options = f.Options();
        // This limits silence on a connection, whereas the deadline below limits the whole
        // transfer. Both are short to keep the test quick, and they differ so that the message
        // shows which one ended the run.
        options.RequestTimeoutMs = 300;
        // The deadlines: 0.5 s for the information, and 0.3 s more for the 300000 bytes of data.txt.
        options.DeadlineMs = 500;
        options.SlowBytesPerSecond = 1000000;
        TFiles old = OldVersion;
        TTestHttpServer::TResponse misbehaving;
        if (fault == QLatin1String("tampered")) {
            QByteArray tampered = NewVersion.value("lib/helper.txt");
            // One byte is replaced and the length stays the same, so the size cannot give the
            // change away and the digest has to.
            tampered[0] = 'N';
            WriteFiles(f.UpdateDir, {{"lib/helper.txt", tampered}});
        } else if (fault == QLatin1String("other key")) {
            // The update and its signature stay intact; it is the key the updater expects that
            // changes.
            options.PublicKey = GenerateSigningKeyPair().PublicKey;
        } else if (fault == QLatin1String("edited")) {
            f.ServeInfo(f.Info().replace("Version=2.1", "Version=2.2"));
        } else if (fault == QLatin1String("unsigned")) {
            f.ServeInfo(f.Info().left(f.Info().indexOf("[SIGNATURE]")));
        } else if (fault == QLatin1String("no key")) {
            options.PublicKey.clear();
        } else if (fault == QLatin1String("traversal")) {
            // The manifest is signed with the publisher's real secret key, so the signature holds
            // and the refusal has to come from the path. The digest and the size of 1 also agree
            // with the content "x".
            const QByteArray secret =
                DecodeKey(QString::fromLatin1(ReadFiles(f.Publisher.path() + "/").value("update-secret.key")),
                          SecretKeySize);
            TUpdateManifest manifest{"Quillon", "2.1", {{"../escaped", Sha256Of("x"), 1, false}}};
            f.ServeInfo(SignManifest(manifest, secret));
        } else if (fault == QLatin1String("cut")) {
            TTestHttpServer::TResponse cut;
            cut.Body = NewVersion.value("data.txt");
            // The body is offered in full but the connection drops after 100000 of its 300000
            // bytes, so the end of the connection must not pass for the end of the file.
            cut.DropAfterBytes = 100000;
            f.Server.Route("/data.txt", cut);
        } else if (fault == QLatin1String("missing")) {
            QFile::remove(f.UpdateDir + "docs/readme.txt");
        } else if (fault == QLatin1String("no info")) {
            QFile::remove(f.UpdateDir + "mainappupdate.inf");
        } else if (fault == QLatin1String("endless file")) {
            misbehaving.Endless = true;
            f.Server.Route("/data.txt", misbehaving);
        } else if (fault == QLatin1String("longer file")) {
            // One byte over the signed size, 300001 in place of 300000, tests the limit at its
            // edge; the endless body above tests that reading stops at all.
            misbehaving.Body = NewVersion.value("data.txt") + "n";
            f.Server.Route("/data.txt", misbehaving);
        } else if (fault == QLatin1String("endless info")) {
            misbehaving.Endless = true;
            f.Server.Route("/mainappupdate.inf", misbehaving);
        } else if (fault.startsWith(QLatin1String("trickling"))) {
            misbehaving.Endless = true;
            // A send every 50 ms stays well inside the 300 ms allowed for silence, so the silence
            // limit does not fire and the deadline must end the transfer.
            misbehaving.TrickleEveryMs = 50;
            f.Server.Route(fault == QLatin1String("trickling info") ? "/mainappupdate.inf" : "/data.txt",
                           misbehaving);
        } else if (fault == QLatin1String("silent")) {
            misbehaving.Silent = true;
            f.Server.Route("/lib/helper.txt", misbehaving);
        } else if (fault == QLatin1String("blocked")) {
            // "docs" is a file here, so "docs/readme.txt" cannot be placed after the others were moved.
            old.insert("docs", "a file where the update wants a folder");
            WriteFiles(f.Program.Path(), {{"docs", old.value("docs")}});
        }

        TUpdater updater(options);
        const TUpdateResult result = RunToEnd(updater);
        QVERIFY(!result.Installed);
        QVERIFY2(result.Message.contains(message), qPrintable(result.Message));
        QVERIFY(result.Message.contains(QStringLiteral("left unchanged")));
        // After a refusal the old program is complete, so the result allows it to be started
        // again.
        QVERIFY(result.MayStartProgram);
        TFiles left = ReadFiles(f.Program.Path());
        left.remove(QStringLiteral("Quillon.lock"));
        QCOMPARE(left, old);
        // In the "blocked" case files had already been moved when the install failed, so putting
        // them back must restore rights as well as contents.
        QVERIFY(QFileInfo(f.Program.File("Quillon")).isExecutable());
        // This path lies beside the program folder, where the comparison of its contents would not
        // notice a stray file.
        QVERIFY(!f.Program.Exists("../escaped"));
        // Every connection ended with the run.
        QTRY_COMPARE(f.Server.OpenConnections(), 0);
    }

    // As text "2.10" sorts before "2.9", since 1 comes before 9, and as a decimal it is smaller
    // too. Compared part by part, 10 is greater than 9, so the two rows catch either mistake from
    // both sides.
    void versionsCompareAsDottedNumbers_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("installs");
        QTest::newRow("2.10 over 2.9") << "2.9"
                                       << "2.10" << true;
        QTest::newRow("2.9 over 2.10") << "2.10"
                                       << "2.9" << false;
    }
    void versionsCompareAsDottedNumbers()
    {
        QFETCH(QString, installed);
        QFETCH(QString, offered);
        QFETCH(bool, installs);
        TUpdaterFixture f(offered);
        TUpdaterOptions options = f.Options();
        // Just the version the updater is told changes; the files on disk remain those of
        // OldVersion, which is what the last check compares with.
        options.OldVersion = installed;
        TUpdater updater(options);
        const TUpdateResult result = RunToEnd(updater);
        QCOMPARE(result.Installed, installs);
        if (!installs)
            QVERIFY2(result.Message.contains(QStringLiteral("is not newer")), qPrintable(result.Message));
        QCOMPARE(f.Program.Read("data.txt"), (installs ? NewVersion : OldVersion).value("data.txt"));
    }

    // Cancel ends the run at once with nothing changed; the old program is started unless it is still
    // running.
    void cancellingChangesNothing_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::newRow("waiting for Quillon to close") << "waiting";
        QTest::newRow("reading the information") << "information";
        QTest::newRow("downloading a file") << "file";
    }
    void cancellingChangesNothing()
    {
        QFETCH(QString, phase);
        TUpdaterFixture f;
        // Holding this lock stands for a running Quillon. It is taken in the "waiting" phase
        // alone; in the others a silent route makes the run hang at the chosen request.
        QLockFile running(f.Program.File(InstanceLockFileName));
        TTestHttpServer::TResponse silent;
        silent.Silent = true;
        if (phase == QLatin1String("waiting"))
            QVERIFY(running.tryLock(0));
        else
            f.Server.Route(phase == QLatin1String("information") ? "/mainappupdate.inf" : "/lib/helper.txt",
                           silent);
        TUpdaterOptions options = f.Options();
        // The wait is far longer than the 300 ms before Cancel, so a run that ends soon was ended
        // by the cancelling and not by its own time limit.
        options.WaitForExitMs = 60000;
        TUpdater updater(options);
        // The timer fires from the event loop while RunToEnd is waiting. With the updater as its
        // context, it cannot call an updater that has been destroyed.
        QTimer::singleShot(300, &updater, &TUpdater::Cancel);
        const TUpdateResult result = RunToEnd(updater);
        QVERIFY(!result.Installed);
        QVERIFY(result.Cancelled);
        QVERIFY2(result.Message.contains(QStringLiteral("cancelled")), qPrintable(result.Message));
        // In the "waiting" phase the lock is still held, so starting the program would give a
        // second copy.
        QCOMPARE(result.MayStartProgram, phase != QLatin1String("waiting"));
        TFiles left = ReadFiles(f.Program.Path());
        left.remove(QStringLiteral("Quillon.lock"));
        QCOMPARE(left, OldVersion);
        QTRY_COMPARE(f.Server.OpenConnections(), 0);
        if (result.MayStartProgram) {
            QVERIFY(updater.StartProgram());
            QTRY_VERIFY_WITH_TIMEOUT(f.Program.Exists("started.txt"), 10000);
            QCOMPARE(f.Program.Read("started.txt"), QByteArray("2.0\n"));
        }
    }

    void theOldVersionStartsAgainAfterARefusal()
    {
        TUpdaterFixture f;
        // Cutting off the signature section is a quick way to a refusal; what matters here is that
        // the same updater object can start the old program afterwards.
        f.ServeInfo(f.Info().left(f.Info().indexOf("[SIGNATURE]")));
        TUpdater updater(f.Options());
        QVERIFY(!RunToEnd(updater).Installed);
        QVERIFY(updater.StartProgram());
        QTRY_VERIFY_WITH_TIMEOUT(f.Program.Exists("started.txt"), 10000);
        QCOMPARE(f.Program.Read("started.txt"), QByteArray("2.0\n"));
    }

    void nothingIsReplacedWhileQuillonRuns()
    {
        TUpdaterFixture f;
        QLockFile running(f.Program.File(InstanceLockFileName));
        QVERIFY(running.tryLock(0));
        TUpdaterOptions options = f.Options();
        options.WaitForExitMs = 300;
        TUpdater updater(options);
        const TUpdateResult result = RunToEnd(updater);
        QVERIFY(!result.Installed);
        QVERIFY(!result.MayStartProgram);
        QVERIFY(result.Message.contains(QStringLiteral("still running")));
        // The lock is waited for before anything is fetched, so a run that gives up has sent no
        // request at all.
        QCOMPARE(f.Server.Requests.size(), 0);
        QCOMPARE(f.Program.Read("data.txt"), OldVersion.value("data.txt"));
    }

    // Working folders and folders on the way that are links, or not folders, are refused and never followed:
    // the files a link points to stay as they are, and so does the installed version.
    void linksInTheProgramFolderAreNotFollowed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("message");
        QTest::newRow("staging folder is a link") << ".update-staging" << true << "is a link or not a folder";
        QTest::newRow("backup folder is a link") << ".update-backup" << true << "is a link or not a folder";
        QTest::newRow("staging folder is a file")
            << ".update-staging" << false << "is a link or not a folder";
        QTest::newRow("backup folder is a file") << ".update-backup" << false << "is a link or not a folder";
        QTest::newRow("journal is a link") << ".update-journal" << true << "is a link or not a file";
        QTest::newRow("a listed file's folder is a link")
            << "lib" << true << "will not write through the link";
    }
    void linksInTheProgramFolderAreNotFollowed()
    {
        QFETCH(QString, name);
        QFETCH(bool, link);
        QFETCH(QString, message);
        TUpdaterFixture f;
        QTemporaryDir elsewhere;
        // The names matter: helper.txt is also a file of the update, so an install that followed a
        // link at "lib" would overwrite this one. notes.txt would show a folder being emptied
        // through a link.
        const TFiles precious{{"helper.txt", "someone else's helper"}, {"notes.txt", "keep me"}};
        WriteFiles(elsewhere.path() + QLatin1Char('/'), precious);
        TFiles old = OldVersion;
        // A link cannot take a name in use, and rmdir removes empty folders only, so the helper
        // goes first and then its folder. The expected contents lose the helper too.
        if (name == QLatin1String("lib")) {
            QVERIFY(QFile::remove(f.Program.File("lib/helper.txt")));
            QVERIFY(QDir(f.Program.Path()).rmdir("lib"));
            old.remove("lib/helper.txt");
        }
        // A link leads to the folder outside, while the other rows get a regular file at the name,
        // which must then still be there after the run.
        if (link)
            QVERIFY(QFile::link(elsewhere.path(), f.Program.File(name)));
        else
            WriteFiles(f.Program.Path(), {{name, "a file"}}), old.insert(name, "a file");

        const TUpdateResult result = f.Run();
        QVERIFY(!result.Installed);
        QVERIFY2(result.Message.contains(message), qPrintable(result.Message));
        QCOMPARE(ReadFiles(elsewhere.path() + QLatin1Char('/')), precious);
        TFiles left = ReadFiles(f.Program.Path());
        left.remove(QStringLiteral("Quillon.lock"));
        // Listing the program folder can lead through the link and report its files as, say,
        // "lib/notes.txt". They are not the program's own, so they are dropped before comparing.
        for (const QString& linked : precious.keys())
            left.remove(name + QLatin1Char('/') + linked);
        QCOMPARE(left, old);
        // The entry itself must also stay what it was; replacing the link with a real folder would
        // be a change to the user's files.
        QCOMPARE(QFileInfo(f.Program.File(name)).isSymLink(), link);
    }

    void anInterruptedInstallIsPutBackFirst()
    {
        TUpdaterFixture f;
        // A crash mid-install left the old helper in the backup folder and a half-new program folder.
        WriteFiles(f.Program.Path(),
                   {{".update-backup/lib/helper.txt", "old helper"}, {"lib/helper.txt", "half"}});
        // Information that cannot be accepted makes the run fail, so the old helper seen
        // afterwards was put back by the recovery and not by a new install. The comparison also
        // shows that no file remains in the backup folder.
        f.ServeInfo("not an update");
        QVERIFY(!f.Run().Installed);
        TFiles left = ReadFiles(f.Program.Path());
        left.remove(QStringLiteral("Quillon.lock"));
        QCOMPARE(left, OldVersion);
    }
};

// The updater's timers and network traffic need an event loop but no window, so a core application
// is enough.
QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
