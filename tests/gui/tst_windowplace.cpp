// Where the main window opens and how it shares its height. Its size, place and splitter come back at the
// next start. On a 1366 x 768 screen at 100 %, 125 % and 150 %: each scale runs in a process of its own (the
// scale is fixed when the application starts), on an offscreen screen of that size and on an Xvfb display of
// that size with a real window manager (openbox), whose frame and title bar the window must leave on the
// screen too.

#include "brand/ui/USkin.h"
#include "store/UDataFiles.h"
#include "support/DirectoryPanelSupport.h"
#include "support/MainWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QProcess>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <memory>

namespace {

// Checks window placement by having the test program start itself again. The slots named for the
// behaviour run in the parent and call RunInChild, which writes this screen description to a
// temporary file, sets the platform, scale and QUILLON_IN_CHILD variables, and launches the same
// executable with the name of one slot. That slot builds the real main window and does the
// measuring. The verdict travels back as text: an empty string for a pass, otherwise the child's
// output, which becomes the parent's failure message.
const QByteArray ScreenConfig = R"({"windowFrameMargins": true,
    "screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";

// A dark desktop palette: its frame and shade colours (light, mid, dark) derived from the button colour, as
// a desktop derives them.
QPalette DarkPalette()
{
    QPalette dark(QColor(0x3a, 0x3a, 0x3a), QColor(0x2b, 0x2b, 0x2b));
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

// Used in failure messages: QRect(30, 40, 1000, 600) reads "30,40 1000x600".
QString RectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// An Xvfb display of 1366 x 768 with openbox managing its windows, for the life of the object.
class TWindowManagerDisplay
{
public:
    TWindowManagerDisplay()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
            FError = QStringLiteral("Xvfb or openbox is not installed (scripts/deps.sh installs both)");
            return;
        }
        // Xvfb picks a free display and names it on its standard output.
        FServer.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp")});
        if (!FServer.waitForStarted() || !QTest::qWaitFor([this] { return FServer.canReadLine(); }, 20000)) {
            FError = QStringLiteral("Xvfb did not start");
            return;
        }
        FDisplay = QStringLiteral(":") + QString::fromLatin1(FServer.readLine().trimmed());
        // openbox runs its start-up command once it manages the display.
        const QString ready = FDir.filePath(QStringLiteral("ready"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), FDisplay);
        environment.insert(QStringLiteral("HOME"), FDir.path());
        FManager.setProcessEnvironment(environment);
        FManager.start(
            QStringLiteral("openbox"),
            {QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
        if (!FManager.waitForStarted() || !QTest::qWaitFor([&ready] { return QFile::exists(ready); }, 20000))
            FError = QStringLiteral("openbox did not start: ") + QString::fromLocal8Bit(FManager.readAll());
    }
    ~TWindowManagerDisplay()
    {
        for (QProcess* process : {&FManager, &FServer}) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(5000);
        }
    }
    TWindowManagerDisplay(const TWindowManagerDisplay&) = delete;
    TWindowManagerDisplay& operator=(const TWindowManagerDisplay&) = delete;

    QString Error() const { return FError; }
    QString Display() const { return FDisplay; }

private:
    QTemporaryDir FDir;
    QProcess FServer;
    QProcess FManager;
    QString FDisplay;
    QString FError;
};

// Runs one of the test's own functions in a child process at a scale: on the 1366 x 768 offscreen screen,
// or on the window manager's display when one is given.
QString RunInChild(const QString& function, const QString& scale,
                   const TWindowManagerDisplay* display = nullptr)
{
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("screen.json")));
    if (!config.open(QIODevice::WriteOnly))
        return QStringLiteral("no screen configuration");
    config.write(ScreenConfig);
    config.close();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (display) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display->Display());
        environment.insert(QStringLiteral("QUILLON_FRAMED"), QStringLiteral("1"));
    } else {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           QStringLiteral("offscreen:configfile=") + config.fileName());
    }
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

// The window's data as a user has it: a project and a few directories.
void OpenWithSampleData(TMainWindowFixture& f)
{
    f.Dir.Write(QStringLiteral("Projects.dat"), "^Bike Repairs^Ann^Lee^ann@example.com^^^^^^^^\r\n");
    WriteDataFile(f.Dir.File(QStringLiteral("Directories.dat")),
                  "^Curlie^http://curlie.example/^Arts^Free^7^1200^^\r\n"
                  "^Best of the Web^http://botw.example/^Business^Paid^6^8500^^\r\n"
                  "^Jasmine Directory^http://jasmine.example/^Regional^Paid^4^N/A^^\r\n");
    f.Open();
}

void AddScaleRows()
{
    QTest::addColumn<QString>("scale");
    QTest::newRow("100 %") << "1";
    QTest::newRow("125 %") << "1.25";
    QTest::newRow("150 %") << "1.5";
}

// The directory panel's controls that must never be squeezed or drawn over one another.
const char* const PanelControls[] = {
    "btnAddDirectory", "btnEditDirectory", "btnDeleteDirectory", "btnGoDirectory",   "btnListMenu",
    "edtFilter",       "cbxStatusFilter",  "lvwItems",           "lblSelectProject", "cbxProjects",
    "btnAddProject",   "btnDeleteProject", "btnEditProject"};

// What is wrong with the panel as laid out now: a control lower than it needs, outside the panel or over
// another control.
QStringList CrowdedControls(QWidget& panel)
{
    QStringList crowded;
    QList<std::pair<QString, QRect>> placed;
    const QRect inside = panel.rect();
    for (const char* name : PanelControls) {
        auto* control = panel.findChild<QWidget*>(QLatin1String(name));
        if (!control) {
            crowded.append(QLatin1String(name) + QStringLiteral(" missing"));
            continue;
        }
        const QRect area(control->mapTo(&panel, QPoint(0, 0)), control->size());
        if (control->height() < control->minimumSizeHint().height())
            crowded.append(QStringLiteral("%1 %2 high, needs %3")
                               .arg(QLatin1String(name))
                               .arg(control->height())
                               .arg(control->minimumSizeHint().height()));
        if (!inside.contains(area))
            crowded.append(QLatin1String(name) + QStringLiteral(" outside the panel"));
        for (const auto& [other, otherArea] : placed)
            if (area.intersects(otherArea))
                crowded.append(QStringLiteral("%1 over %2").arg(QLatin1String(name), other));
        placed.append({QLatin1String(name), area});
    }
    return crowded;
}

} // namespace

class TestWindowPlace : public QObject
{
    Q_OBJECT

private slots:
    void theWindowFitsTheScreen_data() { AddScaleRows(); }
    void theWindowFitsTheScreen()
    {
        QFETCH(QString, scale);
        const QString failure = RunInChild(QStringLiteral("windowWithinTheScreen"), scale);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // A real window manager frames the window only once it is shown; frame and title bar stay on the screen.
    void theFramedWindowFitsTheScreen_data() { AddScaleRows(); }
    void theFramedWindowFitsTheScreen()
    {
        QFETCH(QString, scale);
        const TWindowManagerDisplay display;
        if (!display.Error().isEmpty())
            QSKIP(qPrintable(display.Error()));
        const QString failure = RunInChild(QStringLiteral("windowWithinTheScreen"), scale, &display);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void theSplitterKeepsBothSidesUsable_data() { AddScaleRows(); }
    void theSplitterKeepsBothSidesUsable()
    {
        QFETCH(QString, scale);
        const QString failure = RunInChild(QStringLiteral("splitterLimits"), scale);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void theTextsShowWhole_data() { AddScaleRows(); }
    void theTextsShowWhole()
    {
        QFETCH(QString, scale);
        const QString failure = RunInChild(QStringLiteral("wholeTexts"), scale);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void theWindowComesBackAsItWasLeft()
    {
        const QString failure =
            RunInChild(QStringLiteral("sizePlaceAndSplitterComeBack"), QStringLiteral("1"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The child's side. QUILLON_WINDOW_SHOT names a file to save a picture of the window to (of the whole
    // screen, frame included, under the window manager), to look at; QUILLON_WINDOW_DARK shows it under a
    // dark desktop palette.
    void windowWithinTheScreen()
    {
        if (qEnvironmentVariableIsEmpty("QUILLON_IN_CHILD"))
            QSKIP("runs in a child process");
        const bool framed = !qEnvironmentVariableIsEmpty("QUILLON_FRAMED");
        if (!qEnvironmentVariableIsEmpty("QUILLON_WINDOW_DARK"))
            QApplication::setPalette(DarkPalette());
        ApplyDesignSkin();
        TMainWindowFixture f;
        OpenWithSampleData(f);
        QVERIFY(f.Show());
        const QRect available = f.Window->screen()->availableGeometry();
        // The window manager's frame comes after the window is shown, and the window is fitted to it then.
        if (framed)
            QTRY_VERIFY_WITH_TIMEOUT(f.Window->frameGeometry() != f.Window->geometry(), 10000);
        QTest::qWait(framed ? 500 : 200);
        const QRect frame = f.Window->frameGeometry();
        QVERIFY2(
            available.contains(frame),
            qPrintable(QStringLiteral("frame %1, available %2").arg(RectText(frame), RectText(available))));

        // Without a brand's banner the page has that room too, and it gets most of the split.
        QVERIFY(f.Control<QWidget>(QStringLiteral("panBanner"))->isHidden());
        auto* splitter = f.Control<QSplitter>(QStringLiteral("splitter"));
        QVERIFY(splitter);
        const QList<int> sizes = splitter->sizes();
        QVERIFY2(sizes.value(1) * 5 >= (sizes.value(0) + sizes.value(1)) * 3,
                 qPrintable(QStringLiteral("list %1, page %2").arg(sizes.value(0)).arg(sizes.value(1))));
        QVERIFY(CrowdedControls(*splitter->widget(0)).isEmpty());

        // The picture shows a selected directory too.
        const QString shot = qEnvironmentVariable("QUILLON_WINDOW_SHOT");
        if (!shot.isEmpty()) {
            auto* list = f.Control<QTreeView>(QStringLiteral("lvwItems"));
            list->setCurrentIndex(list->model()->index(1, 0));
            list->setFocus();
            QTest::qWait(100);
        }
        if (!shot.isEmpty())
            (framed ? f.Window->screen()->grabWindow(0) : f.Window->grab()).save(shot);
    }

    // Dragged as far as it goes either way, the splitter leaves the list's controls whole and apart, and the
    // page room for a form's first fields.
    void splitterLimits()
    {
        if (qEnvironmentVariableIsEmpty("QUILLON_IN_CHILD"))
            QSKIP("runs in a child process");
        ApplyDesignSkin();
        TMainWindowFixture f;
        OpenWithSampleData(f);
        QVERIFY(f.Show());
        auto* splitter = f.Control<QSplitter>(QStringLiteral("splitter"));
        QVERIFY(splitter);
        QWidget* panel = splitter->widget(0);
        auto* page = f.Control<QWidget>(QStringLiteral("EmbeddedWB1"));
        QVERIFY(page);
        const int pageMinimum = 8 * page->fontMetrics().lineSpacing();
        for (const bool listSmallest : {true, false}) {
            const int whole = splitter->sizes().value(0) + splitter->sizes().value(1);
            splitter->setSizes(listSmallest ? QList<int>{0, whole} : QList<int>{whole, 0});
            QApplication::processEvents();
            const QString side =
                listSmallest ? QStringLiteral("list smallest: ") : QStringLiteral("page smallest: ");
            const QStringList crowded = CrowdedControls(*panel);
            QVERIFY2(crowded.isEmpty(), qPrintable(side + crowded.join(QStringLiteral("; "))));
            QVERIFY2(
                page->height() >= pageMinimum,
                qPrintable(
                    side +
                    QStringLiteral("page %1 high, at least %2 wanted").arg(page->height()).arg(pageMinimum)));
        }
    }

    // Every status in the status choice and the Status column, and every caption with its sort mark, in
    // whole words.
    void wholeTexts()
    {
        if (qEnvironmentVariableIsEmpty("QUILLON_IN_CHILD"))
            QSKIP("runs in a child process");
        ApplyDesignSkin();
        TMainWindowFixture f;
        OpenWithSampleData(f);
        QVERIFY(f.Show());
        auto* statuses = f.Control<QComboBox>(QStringLiteral("cbxStatusFilter"));
        QVERIFY(statuses);
        QStyleOptionComboBox option;
        option.initFrom(statuses);
        option.rect = statuses->rect();
        const QRect field = statuses->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                              QStyle::SC_ComboBoxEditField, statuses);
        for (int i = 0; i < statuses->count(); ++i) {
            const int needed = statuses->fontMetrics().horizontalAdvance(statuses->itemText(i));
            QVERIFY2(needed <= field.width() - 2, qPrintable(QStringLiteral("\"%1\" needs %2, has %3")
                                                                 .arg(statuses->itemText(i))
                                                                 .arg(needed)
                                                                 .arg(field.width() - 2)));
        }

        auto* list = f.Control<QTreeView>(QStringLiteral("lvwItems"));
        QVERIFY(list);
        QAbstractItemModel* model = list->model();
        constexpr int statusColumn = 5;
        QCOMPARE(model->index(0, statusColumn).data().toString(), QStringLiteral("Not submitted"));
        for (int row = 0; row < model->rowCount(); ++row)
            QVERIFY(list->columnWidth(statusColumn) >=
                    list->sizeHintForIndex(model->index(row, statusColumn)).width());
        // A sorted column shows a mark before its caption.
        for (int column = 0; column < model->columnCount(); ++column) {
            ClickListHeader(list, column);
            const QString caption = model->headerData(column, Qt::Horizontal).toString();
            QVERIFY2(list->header()->sectionSize(column) >= list->header()->sectionSizeHint(column),
                     qPrintable(QStringLiteral("\"%1\" %2 wide, needs %3")
                                    .arg(caption)
                                    .arg(list->header()->sectionSize(column))
                                    .arg(list->header()->sectionSizeHint(column))));
        }
    }

    void sizePlaceAndSplitterComeBack()
    {
        if (qEnvironmentVariableIsEmpty("QUILLON_IN_CHILD"))
            QSKIP("runs in a child process");
        TMainWindowFixture f;
        f.Open();
        QVERIFY(f.Show());
        // At scale 1 this rectangle ends at 1030 across and 640 down, well inside 1366 x 768, so
        // fitting the window to the screen gives no reason to alter it.
        const QRect left(30, 40, 1000, 600);
        f.Window->setGeometry(left);
        auto* splitter = f.Control<QSplitter>(QStringLiteral("splitter"));
        QVERIFY(splitter);
        splitter->setSizes({150, 250});
        // QSplitter shares out its real width in proportion to the sizes asked for, so the sizes
        // it settled on are kept for comparison, not 150 and 250.
        const QList<int> sizes = splitter->sizes();
        QVERIFY(f.Window->close());

        // Open() destroys the first window and builds another on the same folder. The old splitter
        // pointer is dead from here on, which is why the control is looked up again below.
        f.Open();
        QVERIFY(f.Show());
        QCOMPARE(f.Window->geometry(), left);
        QCOMPARE(f.Control<QSplitter>(QStringLiteral("splitter"))->sizes(), sizes);
    }
};

QTEST_MAIN(TestWindowPlace)
#include "tst_windowplace.moc"
