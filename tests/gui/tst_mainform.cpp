/*
 * Builds the main window through the fixture and compares its live widgets with fixed
 * expectations. One test moves the keyboard focus with real Tab presses and records the object
 * names it passes; the other sets the application font, writes a brand file, opens the window and
 * gathers a line of text for each widget that is too small. The application font and BrandSettings
 * outlive a window, so init and cleanup reset both around each run. Font and brand have to be in
 * place before Open(), because the window is built from them.
 */
#include "brand/UBrandReader.h"
#include "brand/UBrandSettings.h"
#include "store/UDataFiles.h"
#include "support/MainWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// The main window's form as a keyboard user and a user with a large font meet it: Tab reaches every control
// of the main page in reading order, each with a name; the window's own bars and captions take at least the
// designed sizes and grow with the font instead of cutting their text.

namespace {

// With this brand loaded the font test expects btnThanks to be visible, so the welcome page can be
// measured before the main page.
QString WelcomeBrand()
{
    return QStringLiteral("<%%ApplicationName%%>Acme<%%/ApplicationName%%>"
                          "<%%Welcome1%%><html><body><h1>Welcome</h1></body></html><%%/Welcome1%%>");
}

// Call it before the window is opened. The text is written as a plain file first because
// EncryptDataFile works from one file to another; the result takes the name held in
// BrandSettingsFileName.
void WriteBrand(const TTempProgramDir& dir, const QString& plainText)
{
    dir.Write(QStringLiteral("brand.txt"), plainText.toUtf8());
    EncryptDataFile(dir.File(QStringLiteral("brand.txt")), dir.File(QLatin1String(BrandSettingsFileName)));
}

// A button may rely on its caption, but a list, combo box or edit field fails the cast and so
// needs an accessible name of its own.
bool Named(const QWidget* control)
{
    const auto* button = qobject_cast<const QAbstractButton*>(control);
    return !control->accessibleName().isEmpty() || (button && !button->text().isEmpty());
}

// Where the widget is cut: smaller than its caption needs, or than the designed least size.
QString Cut(const QWidget* widget, QSize least, QSize needed)
{
    // The larger value is taken for width and height separately: least 265x20 with needed 180x28
    // asks for 265x28.
    needed = needed.expandedTo(least);
    if (widget->width() >= needed.width() && widget->height() >= needed.height())
        return {};
    return QStringLiteral("%1 %2x%3 < %4x%5")
        .arg(widget->objectName())
        .arg(widget->width())
        .arg(widget->height())
        .arg(needed.width())
        .arg(needed.height());
}

QString Cut(const QWidget* widget, QSize least)
{
    return Cut(widget, least, widget->sizeHint());
}

} // namespace

class TestMainForm : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and every data row, so the large font of one
    // row is never taken for the starting font of the next.
    void init()
    {
        FFont = QApplication::font();
        BrandSettings = TBrandSettings{};
    }
    void cleanup()
    {
        QApplication::setFont(FFont);
        BrandSettings = TBrandSettings{};
    }

    void tabVisitsTheMainPageInReadingOrder()
    {
        TMainWindowFixture f;
        f.Open();
        QVERIFY(f.Show());
        // Without an active window QApplication::focusWidget() is null and the Tab presses would
        // have no target.
        f.Window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.Window.get()));

        const QStringList readingOrder{"btnmakemoney",
                                       "btnAbout",
                                       "btnNews",
                                       "bsSkinSpeedButton1",
                                       "bsSkinSpeedButton2",
                                       "btnAddDirectory",
                                       "btnEditDirectory",
                                       "btnDeleteDirectory",
                                       "btnGoDirectory",
                                       "btnListMenu",
                                       "edtFilter",
                                       "cbxStatusFilter",
                                       "lvwItems",
                                       "cbxProjects",
                                       "btnAddProject",
                                       "btnDeleteProject",
                                       "btnEditProject",
                                       "btnHome",
                                       "btnBack",
                                       "btnFoward",
                                       "btnStop",
                                       "btnRefresh",
                                       "btnFill",
                                       "btnNextDirectory",
                                       "btnSkipDirectory",
                                       "edtAddress"};
        QStringList expected;
        for (const QString& name : readingOrder) {
            const QWidget* control = f.Control(name);
            QVERIFY2(control, qPrintable(name));
            QVERIFY2(Named(control), qPrintable(name + QStringLiteral(" has no name")));
            // Tab passes over disabled controls, so they are left out of the expected walk, though
            // they still have to exist and have a name.
            if (control->isEnabled())
                expected.append(name);
        }

        f.Control(expected.first())->setFocus(Qt::TabFocusReason);
        QStringList visited;
        // The name is noted before Tab is pressed: for A, B, C it notes A, presses, notes B,
        // presses, notes C. Where the last press lands is not checked.
        for (int i = 0; i < expected.size(); ++i) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY2(focused, "nothing has the keyboard focus");
            visited.append(focused->objectName());
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        QCOMPARE(visited, expected);
    }

    void captionsGrowWithTheFont_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("designed font") << 1.0;
        QTest::newRow("large font") << 1.75;
    }
    void captionsGrowWithTheFont()
    {
        QFETCH(qreal, scale);
        QFont font = FFont;
        // Scaled from the font saved in init, so a 10 point font becomes 17.5 in the large row.
        font.setPointSizeF(FFont.pointSizeF() * scale);
        QApplication::setFont(font);
        TMainWindowFixture f;
        WriteBrand(f.Dir, WelcomeBrand());
        f.Open();
        QVERIFY(f.Show());
        auto* thanks = f.Control<QPushButton>(QStringLiteral("btnThanks"));
        QVERIFY(thanks && thanks->isVisible());
        // Measured now, while the welcome page shows; the click below leaves it. A zero in the
        // least size means that only the size hint counts in that direction.
        QStringList cut{Cut(thanks, QSize(265, 20)),
                        Cut(f.Control(QStringLiteral("panWelcomeButtons")), QSize(0, 39))};

        thanks->click();
        QApplication::processEvents();
        // The gauge's frame may be thinner than its style would like; its figure is what must show.
        const QWidget* gauge = f.Control(QStringLiteral("MainGauge"));
        cut << Cut(f.Control(QStringLiteral("panCommands")), QSize(0, 43))
            << Cut(f.Control(QStringLiteral("MainStatusBar")), QSize(0, 17))
            << Cut(f.Control(QStringLiteral("stpItems")), QSize(194, 0))
            << Cut(gauge, QSize(130, 0), QSize(gauge->sizeHint().width(), gauge->fontMetrics().height()));
        // Widgets that fit gave an empty string; what stays names every cut widget in one failure
        // message.
        cut.removeAll(QString());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

private:
    QFont FFont;
};

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
