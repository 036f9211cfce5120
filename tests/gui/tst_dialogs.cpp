#include "store/UDataFiles.h"
#include "support/MainWindowFixture.h"
#include "support/ScriptedMessageDialog.h"

#include "brand/UBrandSettings.h"
#include "brand/ui/FAbout.h"
#include "brand/ui/USkin.h"
#include "news/ui/FNews.h"
#include "store/ui/FCheck.h"
#include "store/ui/FDirectory.h"
#include "store/ui/FImport.h"
#include "store/ui/FProject.h"
#include "store/ui/TDirectoryPanel.h"
#include "updater/UUpdater.h"
#include "updater/ui/FUpdater.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>
#include <memory>

// Every dialog as a user meets it: each control named for a screen reader and reached with Tab, captions
// shown whole at a large font, and text readable on a dark desktop palette with the program's skin; the main
// window's texts, selection and button frames on a dark and a light palette too.

namespace {

// A dialog, and the page of its tab control to show (or -1).
struct TDialogCase
{
    // Builds a new dialog on every call and hands ownership to the caller. The factories for
    // project, directory and updater hold a reference to a TStores, which must still exist when
    // this is called.
    std::function<std::unique_ptr<QWidget>()> Make;
    int Page = -1;
};

// What the dialogs are constructed from, by reference. Tests declare it before the dialog, so the
// dialog is destroyed first and its references stay valid for its whole life.
struct TStores
{
    TDProjects Projects;
    TDDirectories Directories;
    TScriptedMessageDialog Messages;
    TUpdater Updater{TUpdaterOptions{}};
};

// The news window's form alone: the window itself needs the program's news client around it.
class TNewsForm : public QDialog
{
public:
    TNewsForm() { Form.setupUi(this); }
    Ui::TfrmNews Form;
};

QMap<QString, TDialogCase> DialogCases(TStores& stores)
{
    const auto project = [&stores] {
        return std::make_unique<TfrmProject>(stores.Projects, stores.Messages);
    };
    return {
        {QStringLiteral("project, personal page"), {project, 0}},
        {QStringLiteral("project, website page"), {project, 1}},
        {QStringLiteral("directory"),
         {[&stores] { return std::make_unique<TfrmDirectory>(stores.Directories, stores.Messages); }}},
        {QStringLiteral("about"), {[] { return std::make_unique<TfrmAbout>(); }}},
        {QStringLiteral("check"), {[&stores] {
             // Two directories, the filter showing one and that one selected: every choice is open.
             for (const char* title : {"Alpha", "Beta"}) {
                 auto directory = std::make_unique<TDDirectory>();
                 directory->Title = QLatin1String(title);
                 directory->URL = QStringLiteral("http://%1.example/").arg(QLatin1String(title));
                 stores.Directories.Add(std::move(directory));
             }
             return std::make_unique<TfrmCheck>(stores.Directories, std::vector<int>{0}, 0,
                                                TSiteCheckLimits{});
         }}},
        {QStringLiteral("import"), {[&stores] {
             return std::make_unique<TfrmImport>(
                 TListSource::File(QStringLiteral(QUILLON_TEST_DATA_DIR "/lists/public-list.csv")),
                 stores.Directories, stores.Messages,
                 [](const QString&, const QString&) { return QString(); });
         }}},
        {QStringLiteral("news"), {[] { return std::make_unique<TNewsForm>(); }}},
        {QStringLiteral("updater"), {[&stores] { return std::make_unique<TfrmUpdater>(stores.Updater); }}},
    };
}

// Only the keys are used here and no factory is called, so no dialog is built while rows are being
// listed. The local TStores is there because DialogCases takes one, and it may die with this
// function.
void AddDialogRows()
{
    QTest::addColumn<QString>("dialog");
    TStores stores;
    for (const QString& name : DialogCases(stores).keys())
        QTest::newRow(qPrintable(name)) << name;
}

std::unique_ptr<QWidget> ShowDialog(const TDialogCase& dialogCase)
{
    std::unique_ptr<QWidget> dialog = dialogCase.Make();
    // The page is chosen before the window is shown, so the visibility tests used later see the
    // controls of this page and skip those of the hidden one. A case with a page number must have
    // a QTabWidget, since the pointer is used without a test.
    if (dialogCase.Page >= 0)
        dialog->findChild<QTabWidget*>()->setCurrentIndex(dialogCase.Page);
    dialog->show();
    dialog->activateWindow();
    // A missed activation only warns, so checks that need no keyboard focus can still run. The Tab
    // test notices for itself when nothing has the focus.
    if (!QTest::qWaitForWindowActive(dialog.get()))
        qWarning("the dialog was not activated");
    return dialog;
}

// The controls that take the keyboard's focus, as the user sees them now.
QList<QWidget*> FocusableControls(const QWidget& dialog)
{
    QList<QWidget*> controls;
    // TabFocus is one bit of the policy, so StrongFocus passes and ClickFocus does not. A widget
    // with a focus proxy is left out because the proxy receives the focus in its place, and the
    // Tab walk would never find the widget itself focused.
    for (QWidget* widget : dialog.findChildren<QWidget*>())
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
            !widget->focusProxy())
            controls.append(widget);
    return controls;
}

// A widget without an accessible interface gives an empty string, which UnnamedControls then
// reports just like a missing name.
QString AccessibleName(QWidget* widget)
{
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
    return control ? control->text(QAccessible::Name) : QString();
}

// A tab bar is named by its tabs.
QStringList UnnamedControls(const QList<QWidget*>& controls)
{
    QStringList unnamed;
    for (QWidget* control : controls) {
        // The bar itself may lack a name, but a tab without text is reported by its index from 0,
        // such as "tab 1" for the second.
        if (auto* tabs = qobject_cast<QTabBar*>(control)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i).isEmpty())
                    unnamed.append(control->objectName() + QStringLiteral(" tab ") + QString::number(i));
        } else if (AccessibleName(control).trimmed().isEmpty()) {
            // The class name is added so that a control with no object name can still be
            // recognised in the failure message.
            unnamed.append(control->objectName() + QLatin1Char(' ') + control->metaObject()->className());
        }
    }
    return unnamed;
}

// WCAG's contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double ContrastRatio(QRgb a, QRgb b)
{
    // Relative luminance from 0 to 1: each channel is made linear first, then weighted, and the
    // weights add up to 1. Grey 0x80 is 0.502 of full scale but only about 0.216 in luminance.
    const auto luminance = [](QRgb rgb) {
        const auto channel = [](int value) {
            const double c = value / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black gives 1.05 / 0.05 = 21. The added 0.05 also keeps the divisor above zero for black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How far a caption stands out in a drawn area: the area's most common colour is its background, and the
// text's strongest pixel is compared with it.
double CaptionContrast(const QImage& image, const QRect& area)
{
    // Forcing alpha to opaque makes pixels that differ only in alpha count as one colour. QRect's
    // bottom and right are the last row and column inside it, hence the <= in the loops. An area
    // wholly outside the image leaves the table empty, and the result is then 1.
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    // Smoothed glyph edges blend into the background, so the maximum is taken to find the text's
    // full colour. Anything else drawn in the area counts too, so callers must pass an area
    // without frames. A blank area has one colour and yields 1.
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, ContrastRatio(it.key(), background));
    return best;
}

// Whether the controls that cannot be used now are checked too: their faint look says so (and contrast
// rules leave them out).
enum class TDisabled
{
    Checked,
    Skipped
};

// The captions, tabs, buttons and boxes of a shown window whose text hardly stands out from what it is
// drawn on, with their contrast. A line edit's own buttons (its clear button) belong to the box.
QStringList FaintTexts(QWidget& shown, TDisabled disabled = TDisabled::Checked)
{
    const QImage image = shown.grab().toImage();
    QStringList faint;
    const auto check = [&](const QString& what, QWidget* widget, QRect area) {
        area.translate(widget->mapTo(&shown, QPoint(0, 0)));
        const double contrast = CaptionContrast(image, area);
        if (contrast < 3.0)
            faint.append(QStringLiteral("%1 %2").arg(what).arg(contrast, 0, 'f', 2));
    };
    for (QWidget* widget : shown.findChildren<QWidget*>()) {
        if (!widget->isVisible() || qobject_cast<QLineEdit*>(widget->parentWidget()) ||
            (disabled == TDisabled::Skipped && !widget->isEnabled()))
            continue;
        if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                check(tabs->tabText(i), tabs, tabs->tabRect(i));
        } else if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
            check(label->objectName(), label, label->contentsRect());
        } else if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget)) {
            check(widget->objectName(), widget, widget->rect().adjusted(3, 3, -3, -3));
        }
    }
    if (auto* memo = shown.findChild<QPlainTextEdit*>(QStringLiteral("memAbout")))
        check(memo->objectName(), memo->viewport(), memo->viewport()->rect());
    return faint;
}

// The colour most of an area is painted in.
QRgb MostCommonColour(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    QRgb most = 0;
    int count = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > count) {
            count = it.value();
            most = it.key();
        }
    return most;
}

// The push buttons whose frame hardly stands out from their face or from the window around them (a control's
// outline needs a contrast of 3).
QStringList FaintFrames(QWidget& shown)
{
    const QImage image = shown.grab().toImage();
    QStringList faint;
    for (QPushButton* button : shown.findChildren<QPushButton*>()) {
        if (!button->isVisible())
            continue;
        const QPoint origin = button->mapTo(&shown, QPoint(0, 0));
        const QRgb edge = image.pixel(origin + QPoint(button->width() / 2, 0));
        const QRgb face = MostCommonColour(image, QRect(origin, button->size()).adjusted(3, 3, -3, -3));
        const QRgb around = image.pixel(origin + QPoint(button->width() / 2, -2));
        const double contrast = std::min(ContrastRatio(edge, face), ContrastRatio(edge, around));
        if (contrast < 3.0)
            faint.append(QStringLiteral("%1 %2").arg(button->objectName()).arg(contrast, 0, 'f', 2));
    }
    return faint;
}

// Setting a role without a group changes it for all groups, so the Disabled greys must come after
// the light text colours or they would be overwritten. Grey 0x80 on the 0x35 window gives about
// 3.11, just above the 3.0 that FaintTexts accepts.
QPalette DarkPalette()
{
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x35, 0x35, 0x35));
    const QColor light(0xee, 0xee, 0xee);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        dark.setColor(role, light);
    dark.setColor(QPalette::Base, QColor(0x24, 0x24, 0x24));
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return dark;
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row, not once per function, so each row starts from
    // default settings with the skin applied. The font and palette are saved before a test can
    // change them.
    void init()
    {
        FFont = QApplication::font();
        FPalette = QApplication::palette();
        BrandSettings = TBrandSettings{};
        BrandSettings.ApplicationName = QStringLiteral("Quillon");
        ApplyDesignSkin();
    }
    // Runs after a failed row too, where QVERIFY has returned early, so an enlarged font or dark
    // palette doesn't leak into the next row.
    void cleanup()
    {
        qApp->setStyleSheet(QString());
        QApplication::setPalette(FPalette);
        QApplication::setFont(FFont);
        BrandSettings = TBrandSettings{};
    }

    void controlsAreNamedAndReachedByTab_data() { AddDialogRows(); }
    void controlsAreNamedAndReachedByTab()
    {
        QFETCH(QString, dialog);
        TStores stores;
        const std::unique_ptr<QWidget> shown = ShowDialog(DialogCases(stores).value(dialog));
        const QList<QWidget*> controls = FocusableControls(*shown);
        QVERIFY(!controls.isEmpty());
        const QStringList unnamed = UnnamedControls(controls);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));

        QSet<QWidget*> reached;
        // Focus may start on any control, so the walk allows two rounds and two spare steps: 5
        // controls give 12. The set ignores repeats, and the focus is read anew each time because
        // Tab has just moved it.
        for (int i = 0; i < 2 * controls.size() + 2; ++i) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY2(focused, "nothing has the keyboard focus");
            reached.insert(focused);
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        QStringList missed;
        for (QWidget* control : controls)
            if (!reached.contains(control))
                missed.append(control->objectName());
        QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("not reached: ") + missed.join(u',')));
    }

    // At a large font, with a long brand name and copyright line, no caption is cut.
    void captionsShownWholeAtALargeFont_data() { AddDialogRows(); }
    void captionsShownWholeAtALargeFont()
    {
        QFETCH(QString, dialog);
        // The font and the brand texts are in place before the dialog is built, so its first
        // layout already works with them.
        QFont large = FFont;
        large.setPointSizeF(FFont.pointSizeF() * 1.75);
        QApplication::setFont(large);
        BrandSettings.ApplicationName = QStringLiteral("Northwind Directory Submitter Professional");
        BrandSettings.CopyrightYears = QStringLiteral("2009-2026");
        BrandSettings.CopyrightCompany =
            QStringLiteral("Northwind Web Promotion Services International Ltd.");
        TStores stores;
        const std::unique_ptr<QWidget> shown = ShowDialog(DialogCases(stores).value(dialog));
        auto* updater = qobject_cast<TfrmUpdater*>(shown.get());
        if (updater)
            updater->UpdaterProgress(QStringLiteral("Downloading lib/quillon/helper-tools.dat..."), 40);
        // Lets pending layout work finish after the progress text changed, so the sizes measured
        // below are final.
        QApplication::processEvents();

        QStringList cut;
        for (QWidget* widget : shown->findChildren<QWidget*>()) {
            if (!widget->isVisible())
                continue;
            const auto* label = qobject_cast<QLabel*>(widget);
            if (label && label->text().isEmpty())
                continue;
            const bool wraps = label && label->wordWrap();
            if (!label && !qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QTabBar*>(widget))
                continue;
            // A control with a fixed small font would fit its caption and pass the size test, so
            // this is checked first. Half a point is allowed for font matching: from 9 points the
            // target is 15.75, and 15.25 still passes.
            QVERIFY2(widget->fontInfo().pointSizeF() >= large.pointSizeF() - 0.5,
                     qPrintable(widget->objectName() + QStringLiteral(" does not use the user's font")));
            // A wrapping label's size hint is just one possible shape, so the height is asked for
            // at the width it really got. If its text needs 60 pixels of height at that width and
            // the label has 40, it is reported as cut.
            const QSize needed =
                wraps ? QSize(label->minimumSizeHint().width(), label->heightForWidth(label->width()))
                      : widget->sizeHint();
            if (widget->width() < needed.width() || widget->height() < needed.height())
                cut.append(QStringLiteral("%1 %2x%3 < %4x%5")
                               .arg(widget->objectName())
                               .arg(widget->width())
                               .arg(widget->height())
                               .arg(needed.width())
                               .arg(needed.height()));
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    // With the skin on a dark desktop palette (and on a light one), every caption, tab and box text stands
    // out from what it is drawn on.
    void textReadableOnTheDesktopPalette_data()
    {
        // Each dialog gives two rows, such as "updater, dark" and "updater, light". The light rows
        // set no palette and keep the one the application started with.
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("dark");
        TStores stores;
        for (const QString& name : DialogCases(stores).keys())
            for (const bool dark : {true, false})
                QTest::newRow(
                    qPrintable(name + (dark ? QStringLiteral(", dark") : QStringLiteral(", light"))))
                    << name << dark;
    }
    void textReadableOnTheDesktopPalette()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, dark);
        if (dark)
            QApplication::setPalette(DarkPalette());
        // init applied the skin under the starting palette, so it is applied again once the dark
        // one is set, and before the dialog is built.
        ApplyDesignSkin();
        BrandSettings.CopyrightYears = QStringLiteral("2026");
        BrandSettings.CopyrightCompany = QStringLiteral("Quillon");
        BrandSettings.AboutText = QStringLiteral("Submits a site to web directories.");
        TStores stores;
        const std::unique_ptr<QWidget> shown = ShowDialog(DialogCases(stores).value(dialog));
        // FaintTexts compares text with background, so a box must hold some text to be measured at
        // all.
        for (QLineEdit* box : shown->findChildren<QLineEdit*>())
            box->setText(QStringLiteral("Typed text"));
        if (auto* updater = qobject_cast<TfrmUpdater*>(shown.get()))
            updater->UpdaterProgress(QStringLiteral("Installing..."), 95);
        QApplication::processEvents();
        const QImage image = shown->grab().toImage();

        const QStringList faint = FaintTexts(*shown);
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral(", "))));
    }

    // The main window with a directory selected: every caption, box and button text stands out, the selected
    // row is drawn in the palette's highlight with its text readable on it, and each button keeps a frame.
    void mainWindowReadableOnTheDesktopPalette_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void mainWindowReadableOnTheDesktopPalette()
    {
        QFETCH(bool, dark);
        if (dark)
            QApplication::setPalette(DarkPalette());
        ApplyDesignSkin();
        TMainWindowFixture f;
        f.Dir.Write(QStringLiteral("Projects.dat"), "^Bike Repairs^Ann^Lee^ann@example.com^^^^^^^^\r\n");
        WriteDataFile(f.Dir.File(QStringLiteral("Directories.dat")),
                      "^Curlie^http://curlie.example/^Arts^Free^7^1200^^\r\n"
                      "^Best of the Web^http://botw.example/^Business^Paid^6^8500^^\r\n");
        f.Open();
        QVERIFY(f.Show());
        auto* list = f.Control<QTreeView>(QStringLiteral("lvwItems"));
        QVERIFY(list);
        f.Control<QLineEdit>(QStringLiteral("edtFilter"))->setText(QStringLiteral("e"));
        f.Control<TDirectoryPanel>(QStringLiteral("panDirectories"))->SelectDirectory(0);
        list->setFocus();
        QApplication::processEvents();

        const QStringList faint = FaintTexts(*f.Window, TDisabled::Skipped);
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral(", "))));
        const QStringList frames = FaintFrames(*f.Window);
        QVERIFY2(frames.isEmpty(), qPrintable(QStringLiteral("faint frames: ") + frames.join(u',')));

        const QImage image = f.Window->grab().toImage();
        const QModelIndex first = list->model()->index(0, 0);
        QRect row = list->visualRect(first);
        row.setRight(list->viewport()->width() - 1);
        row.translate(list->viewport()->mapTo(f.Window.get(), QPoint(0, 0)));
        // The style may shade the highlight a little; a colour of the skin's own would be far from it.
        const QColor selected(MostCommonColour(image, row));
        const auto near = [&selected](const QColor& colour) {
            return std::abs(selected.red() - colour.red()) + std::abs(selected.green() - colour.green()) +
                       std::abs(selected.blue() - colour.blue()) <=
                   40;
        };
        const QPalette palette = list->palette();
        QVERIFY2(near(palette.color(QPalette::Active, QPalette::Highlight)) ||
                     near(palette.color(QPalette::Inactive, QPalette::Highlight)),
                 qPrintable(selected.name()));
        const double contrast = CaptionContrast(image, row.adjusted(0, 2, 0, -2));
        QVERIFY2(contrast >= 3.0, qPrintable(QString::number(contrast)));
    }

    // The desktop's palette changes while the program runs: the skin's frames follow it.
    void theSkinFollowsTheDesktopPalette()
    {
        const QString light = qApp->styleSheet();
        QCOMPARE(light, DesignSkin());
        QApplication::setPalette(DarkPalette());
        QApplication::processEvents();
        QVERIFY(qApp->styleSheet() != light);
        QCOMPARE(qApp->styleSheet(), DesignSkin());
    }

    // A tab control and a caption in a window the skin gives no background of its own, as the main
    // window's pages are: on a dark palette their texts stay light.
    void skinnedTabsReadableOnADarkPalette()
    {
        QApplication::setPalette(DarkPalette());
        ApplyDesignSkin();
        // The window is on the stack and owns the layout, tab control and pages through Qt's
        // parent links, so they are freed with it on an early return too.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* pages = new QTabWidget;
        for (const char* caption : {"Directories", "Browser"}) {
            auto* page = new QLabel(QString::fromLatin1(caption) + QStringLiteral(" page"));
            page->setObjectName(QLatin1String(caption));
            pages->addTab(page, QLatin1String(caption));
        }
        layout->addWidget(pages);
        window.show();
        // Being exposed is enough here, since the image needs a drawn window but no keyboard
        // focus. Both tab captions are measured, but only the current page's label, as the other
        // page is hidden.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QStringList faint = FaintTexts(window);
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral(", "))));
    }

private:
    // The application's font and palette as init found them; cleanup puts them back, and the large
    // font is scaled from this one.
    QFont FFont;
    QPalette FPalette;
};

// Supplies main with a QApplication, which widgets need. The class with Q_OBJECT is declared in a
// .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
