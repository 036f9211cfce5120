// Where the main window opens. Its size, place and splitter come back at the next start. On a 1366 x 768
// screen at 100 %, 125 % and 150 %: each scale runs in a process of its own (the scale is fixed when the
// application starts), on an offscreen screen of that size, and the window, frame included, must lie within
// the screen's available area.

#include "brand/ui/USkin.h"
#include "store/UDataFiles.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QPalette>
#include <QProcess>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray ScreenConfig = R"({"windowFrameMargins": true,
    "screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";

QPalette DarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xd6));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::ToolTipText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
    dark.setColor(QPalette::PlaceholderText, QColor(0x99, 0x99, 0x99));
    return dark;
}

QString RectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Runs one of the test's own functions in a child process on the 1366 x 768 offscreen screen at a scale.
QString RunInChild(const QString& function, const QString& scale)
{
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("screen.json")));
    if (!config.open(QIODevice::WriteOnly))
        return QStringLiteral("no screen configuration");
    config.write(ScreenConfig);
    config.close();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + config.fileName());
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    environment.insert(QStringLiteral("QUILLON_IN_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {function});
    if (!child.waitForFinished(60000))
        return QStringLiteral("the child did not finish");
    const QString output = QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError());
    return child.exitCode() == 0 && output.contains(QLatin1String("PASS   : TestWindowPlace::") + function)
               ? QString()
               : output;
}

} // namespace

class TestWindowPlace : public QObject
{
    Q_OBJECT

private slots:
    void theWindowFitsTheScreen_data()
    {
        QTest::addColumn<QString>("scale");
        QTest::newRow("100 %") << "1";
        QTest::newRow("125 %") << "1.25";
        QTest::newRow("150 %") << "1.5";
    }
    void theWindowFitsTheScreen()
    {
        QFETCH(QString, scale);
        const QString failure = RunInChild(QStringLiteral("windowWithinTheScreen"), scale);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void theWindowComesBackAsItWasLeft()
    {
        const QString failure =
            RunInChild(QStringLiteral("sizePlaceAndSplitterComeBack"), QStringLiteral("1"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The child's side. QUILLON_WINDOW_SHOT names a file to save a picture of the window to, to look at;
    // QUILLON_WINDOW_DARK shows it under a dark desktop palette.
    void windowWithinTheScreen()
    {
        if (qEnvironmentVariableIsEmpty("QUILLON_IN_CHILD"))
            QSKIP("runs in a child process");
        if (!qEnvironmentVariableIsEmpty("QUILLON_WINDOW_DARK"))
            QApplication::setPalette(DarkPalette());
        ApplyDesignSkin();
        TMainWindowFixture f;
        f.Dir.Write(QStringLiteral("Projects.dat"), "^Bike Repairs^Ann^Lee^ann@example.com^^^^^^^^\r\n");
        WriteDataFile(f.Dir.File(QStringLiteral("Directories.dat")),
                      "^Curlie^http://curlie.example/^Arts^Free^7^1200^^\r\n"
                      "^Best of the Web^http://botw.example/^Business^Paid^6^8500^^\r\n"
                      "^Jasmine Directory^http://jasmine.example/^Regional^Paid^4^N/A^^\r\n");
        f.Open();
        QVERIFY(f.Show());
        QTest::qWait(200);
        const QRect frame = f.Window->frameGeometry();
        const QRect available = f.Window->screen()->availableGeometry();
        QVERIFY2(
            available.contains(frame),
            qPrintable(QStringLiteral("frame %1, available %2").arg(RectText(frame), RectText(available))));
        const QString shot = qEnvironmentVariable("QUILLON_WINDOW_SHOT");
        if (!shot.isEmpty())
            f.Window->grab().save(shot);
    }

    void sizePlaceAndSplitterComeBack()
    {
        if (qEnvironmentVariableIsEmpty("QUILLON_IN_CHILD"))
            QSKIP("runs in a child process");
        TMainWindowFixture f;
        f.Open();
        QVERIFY(f.Show());
        const QRect left(30, 40, 1000, 600);
        f.Window->setGeometry(left);
        auto* splitter = f.Control<QSplitter>(QStringLiteral("splitter"));
        QVERIFY(splitter);
        splitter->setSizes({150, 250});
        const QList<int> sizes = splitter->sizes();
        QVERIFY(f.Window->close());

        f.Open();
        QVERIFY(f.Show());
        QCOMPARE(f.Window->geometry(), left);
        QCOMPARE(f.Control<QSplitter>(QStringLiteral("splitter"))->sizes(), sizes);
    }
};

QTEST_MAIN(TestWindowPlace)
#include "tst_windowplace.moc"
