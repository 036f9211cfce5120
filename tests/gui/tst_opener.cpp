// What the desktop's browser and mail program are given: web and mail addresses only, and Quillon's own help
// page for an empty address.

#include "browser/ui/UDesktopBrowser.h"
#include "support/DesktopRecorder.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Sets an environment variable for the life of the object.
class TEnvironmentValue
{
public:
    // The old value is read in the initialiser list, before the body overwrites it; the destructor
    // puts it back, also when a failing check leaves the test early.
    TEnvironmentValue(const char* name, const QByteArray& value) : FName(name), FOld(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~TEnvironmentValue() { qputenv(FName, FOld); }

private:
    // The pointer is kept, not a copy of the text, so the name has to outlive the object; string
    // literals do.
    const char* FName;
    QByteArray FOld;
};

// A file that cannot be opened reads as empty, so a caller may poll for one that does not exist
// yet.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Addresses handed over in the child on a real X display, one a line in the environment.
constexpr char ChildAddressesVariable[] = "QUILLON_OPENER_ADDRESSES";

} // namespace

// Calls OpenInDefaultBrowser with one address after another. Most checks look at a
// TDesktopRecorder, which must exist before the call; the last test goes through a real display
// and a separate process to see what an opener program is started with.
class TestOpener : public QObject
{
    Q_OBJECT

private slots:
    void onlyWebAndMailAddressesAreHandedOver_data();
    void onlyWebAndMailAddressesAreHandedOver();
    void emptyAddressOpensTheHelpPage();
    void helpPageThatCannotBeWrittenIsSaid();
    void nothingOnTheDesktopToOpenItIsSaid();
    void realDesktopGetsEachAddressAsOneArgument();
};

void TestOpener::onlyWebAndMailAddressesAreHandedOver_data()
{
    QTest::addColumn<QString>("address");
    // Also the switch between the two halves of the test: an empty value expects a refusal and a
    // reason.
    QTest::addColumn<QString>("handed"); // empty: refused

    QTest::newRow("http") << "http://reseller.example/guide?a=1"
                          << "http://reseller.example/guide?a=1";
    QTest::newRow("https") << "https://reseller.example/"
                           << "https://reseller.example/";
    QTest::newRow("mailto") << "mailto:sales@reseller.example"
                            << "mailto:sales@reseller.example";
    QTest::newRow("no scheme is http") << "www.reseller.example"
                                       << "http://www.reseller.example";
    QTest::newRow("desktop file") << "file:///usr/share/applications/x.desktop"
                                  << "";
    QTest::newRow("local path") << "/usr/bin/xterm"
                                << "";
    QTest::newRow("javascript") << "javascript:alert(1)"
                                << "";
    QTest::newRow("data") << "data:text/html,<script>alert(1)</script>"
                          << "";
    QTest::newRow("ftp") << "ftp://files.example/x"
                         << "";
}

void TestOpener::onlyWebAndMailAddressesAreHandedOver()
{
    QFETCH(QString, address);
    QFETCH(QString, handed);
    TDesktopRecorder desktop;
    QString why;
    const bool opened = OpenInDefaultBrowser(address, &why);
    if (handed.isEmpty()) {
        QVERIFY(!opened);
        QVERIFY(desktop.Opened.isEmpty());
        // The reason has to quote the refused address and name the schemes that are accepted, so
        // the user can see what was wrong.
        QVERIFY2(why.contains(QLatin1Char('"') + address + QLatin1Char('"')), qPrintable(why));
        QVERIFY(why.contains(QStringLiteral("http, https and mailto")));
    } else {
        QVERIFY(opened);
        QCOMPARE(desktop.Opened, QList<QUrl>{QUrl(handed)});
        // On success the reason stays empty.
        QCOMPARE(why, QString());
    }
}

void TestOpener::emptyAddressOpensTheHelpPage()
{
    QTemporaryDir cache;
    // Sends the cache folder into the temporary one, so the help page is not written to the user's
    // own cache.
    const TEnvironmentValue cacheHome("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    TDesktopRecorder desktop;
    // Blanks alone count as empty. The second round also meets the page that the first one wrote,
    // which must not get in the way.
    for (const QString& empty : {QString(), QStringLiteral("  ")}) {
        desktop.Opened.clear();
        QVERIFY(OpenInDefaultBrowser(empty));
        QCOMPARE(desktop.Opened.size(), 1);
        const QUrl page = desktop.Opened.first();
        QVERIFY(page.isLocalFile());
        // The slash belongs to the prefix: without it a neighbour such as "/tmp/ab" would pass for
        // a page inside "/tmp/a".
        QVERIFY2(page.toLocalFile().startsWith(cache.path() + QLatin1Char('/')), qPrintable(page.toString()));
        const QByteArray content = ReadFile(page.toLocalFile());
        QVERIFY(content.contains("<title>Quillon help</title>"));
        QVERIFY(content.contains("A first submission"));
    }
}

void TestOpener::helpPageThatCannotBeWrittenIsSaid()
{
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath(QStringLiteral("cache"));
    // A plain file stands where the cache folder should be, so no folder can be made below it.
    // Unlike missing write permission, this stops root too.
    QFile blocker(notAFolder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const TEnvironmentValue cacheHome("XDG_CACHE_HOME", notAFolder.toLocal8Bit());
    TDesktopRecorder desktop;
    QString why;
    QVERIFY(!OpenInDefaultBrowser(QString(), &why));
    QVERIFY(desktop.Opened.isEmpty());
    QVERIFY2(why.contains(notAFolder), qPrintable(why));
}

void TestOpener::nothingOnTheDesktopToOpenItIsSaid()
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QSKIP("needs a platform without desktop services");
    // No recorder: the offscreen platform has nothing that opens addresses.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("does not support")));
    QString why;
    QVERIFY(!OpenInDefaultBrowser(QStringLiteral("https://reseller.example/"), &why));
    QCOMPARE(why, QStringLiteral("No program on this desktop opened \"https://reseller.example/\"."));
}

// On a real X display the desktop's services start xdg-open; a stand-in on PATH writes down its arguments.
// The test starts Xvfb and runs itself there as a child, which opens the addresses it is given.
void TestOpener::realDesktopGetsEachAddressAsOneArgument()
{
    // The variable is set only for the child, which opens the addresses and leaves the checking to
    // the parent. split keeps empty parts, so the empty address at the end of the list arrives and
    // opens the help page.
    if (qEnvironmentVariableIsSet(ChildAddressesVariable)) {
        for (const QString& address : qEnvironmentVariable(ChildAddressesVariable).split(QLatin1Char('\n')))
            OpenInDefaultBrowser(address);
        return;
    }
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("Xvfb is not installed");

    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("opened.txt"));
    // Appears only if a shell carries out the touch command inside the first address.
    const QString pwned = dir.filePath(QStringLiteral("pwned"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bin")));
    const QString opener = dir.filePath(QStringLiteral("bin/xdg-open"));
    {
        // The block closes the script before it is used: Linux refuses to run a file that is still
        // open for writing.
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Writes the number of arguments, a bar and the arguments: one address handed over whole
        // gives "1|" and the address. arg() fills in %1 and leaves the %s to the shell's printf.
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$*\" >> '%1'\n").arg(record).toUtf8());
    }
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess display;
    // With -displayfd 1 the server picks a free display itself and writes its number to standard
    // output, so no fixed number can clash with a running display.
    display.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("320x240x24")});
    QVERIFY(display.waitForStarted(10000));
    // Ends on a line or on the death of the server, whichever comes first, so a failed start does
    // not use up the whole 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(display.canReadLine() || display.state() != QProcess::Running, 20000);
    const QByteArray displayNumber = display.readLine().trimmed();
    QVERIFY2(!displayNumber.isEmpty(), "Xvfb gave no display");

    // The first address has a blank, quotes, a semicolon and a command for the shell; the next has
    // a blank in its query. No address may hold a line break, as that separates them in the
    // variable.
    const QStringList addresses = {
        QStringLiteral("http://dir.example/a b?x=\"1\"&y=$(touch %1);").arg(pwned),
        QStringLiteral("mailto:sales@reseller.example?subject=Hello there"),
        QStringLiteral("file:///usr/share/applications/x.desktop"),
        QStringLiteral("javascript:alert(1)"),
        QString(),
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // An answer of "99" and a line break is trimmed above and becomes ":99".
    environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(displayNumber));
    environment.insert(QStringLiteral("PATH"),
                       dir.filePath(QStringLiteral("bin")) + QStringLiteral(":/usr/bin:/bin"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    environment.insert(QString::fromLatin1(ChildAddressesVariable), addresses.join(QLatin1Char('\n')));
    // Nothing in the child may say which desktop it is on: the plain X path is the one under test.
    for (const char* name :
         {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "BROWSER", "DEFAULT_BROWSER"})
        environment.remove(QString::fromLatin1(name));
    QProcess child;
    child.setProcessEnvironment(environment);
    // The function's name as argument makes the child run this one test and no other.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("realDesktopGetsEachAddressAsOneArgument")});
    QVERIFY(child.waitForFinished(60000));
    // Only now may the display go: the child needed it up to its end.
    display.terminate();
    display.waitForFinished(10000);
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             child.readAllStandardOutput() + child.readAllStandardError());

    const QString helpPage = dir.filePath(QStringLiteral("cache/tst_opener/help.html"));
    // Each address starts its own opener, so the lines may come in any order.
    QStringList expected = {
        QStringLiteral("1|http://dir.example/a%20b?x=%221%22&y=$(touch%20") + pwned + QStringLiteral(");"),
        QStringLiteral("1|mailto:sales@reseller.example?subject=Hello%20there"),
        QStringLiteral("1|file://") + helpPage,
    };
    expected.sort();
    const auto recorded = [&record] {
        QStringList lines = QString::fromUtf8(ReadFile(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    };
    // The openers may still be running after the child has ended, so the record is read again
    // until it has three lines.
    QTRY_COMPARE_WITH_TIMEOUT(recorded().size(), expected.size(), 10000);
    QCOMPARE(recorded(), expected);
    QVERIFY(QFile::exists(helpPage));
    QVERIFY(!QFile::exists(pwned));
}

QTEST_MAIN(TestOpener)
#include "tst_opener.moc"
