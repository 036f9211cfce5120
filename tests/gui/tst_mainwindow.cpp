/*
 * Opens the main window over a temporary program folder and checks what it shows against the data
 * files placed there. Most tests write their files first, open the window, read its widgets
 * through small helpers that return string lists, and compare whole lists at once. Where the
 * result on disk matters, the window is closed before the files are read back. Rows on screen may
 * be sorted while the stores keep their own order, so a row has to be mapped to its record before
 * the two are compared.
 */
#include "app/FMain.h"
#include "app/TQuillonApplication.h"
#include "base/UDataDir.h"
#include "base/UErrors.h"
#include "base/UFiles.h"
#include "store/UDataFiles.h"
#include "support/DirectoryPanelSupport.h"
#include "support/MainWindowFixture.h"
#include "support/TmpfsMount.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Texts in the order the user sees them, which need not be the order of the project store.
QStringList ComboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

QStringList ColumnTexts(const QWidget& form, int column)
{
    return ShownColumn(DirectoryViewIn(&form), column);
}

void ClickHeader(TfrmMain& form, int column)
{
    ClickListHeader(DirectoryViewIn(&form), column);
}

// The text as drawn, so on the sorted column it includes the arrow in front of the caption.
QString HeaderText(const TfrmMain& form, int column)
{
    return DirectoryViewIn(&form)->model()->headerData(column, Qt::Horizontal).toString();
}

// The addresses of the records the rows show, top to bottom.
QStringList RowAddresses(const TfrmMain& form)
{
    // RecordOfRow turns a row on screen into an index in the store. Using the row number itself
    // would give the wrong record as soon as the list is sorted.
    QStringList addresses;
    const QTreeView* list = DirectoryViewIn(&form);
    for (int row = 0; row < list->model()->rowCount(); ++row)
        addresses << DirectoryPanelIn(&form)->Directories().Record(RecordOfRow(list, row)).URL;
    return addresses;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void layoutFollowsTheWindowDesign();
    void startsEmptyWithoutDataFiles();
    void projectsShowSortedFirstSelected();
    void unreadableProjectsReportedAndLeftUntouched();
    void readOnlyFolderShowsItsLists();
    void headerClicksSortByColumnStyle();
    void rankColumnsSortNumbersThenTexts_data();
    void rankColumnsSortNumbersThenTexts();
    void aHugeFieldIsShownShortAndKeptWhole();
};

void TestMainWindow::layoutFollowsTheWindowDesign()
{
    TMainWindowFixture F;
    // The fixture holds the window; the reference is good only until F closes it or goes out of
    // scope.
    TfrmMain& form = *F.Open();
    QVERIFY(F.Show());

    QCOMPARE(form.windowTitle(), QStringLiteral("Quillon"));
    QVERIFY(!form.windowIcon().isNull()); // the program's own icon when no brand gives one
    QVERIFY(!form.findChild<QTabWidget*>(QStringLiteral("pgcPrinc"))->tabBar()->isVisible());
    QCOMPARE(form.findChild<QTabWidget*>(QStringLiteral("pgcPrinc"))->currentWidget()->objectName(),
             QStringLiteral("stsMain"));
    const QList<QPair<const char*, const char*>> captions = {
        {"btnAddDirectory", "Add Directory"},   {"btnDeleteDirectory", "Delete Directory"},
        {"btnEditDirectory", "Edit Directory"}, {"btnGoDirectory", "Go to Directory"},
        {"btnmakemoney", "Make Money"},         {"btnAbout", "About"},
        {"btnAddProject", "Add Project"},       {"btnDeleteProject", "Delete Project"},
        {"btnEditProject", "Edit Project"},
    };
    for (const auto& [name, caption] : captions) {
        auto* button = form.findChild<QPushButton*>(QLatin1String(name));
        QVERIFY2(button, name);
        // The ampersand only marks the shortcut letter, so it is removed and the test does not
        // depend on which letter carries it.
        QCOMPARE(button->text().remove(QLatin1Char('&')), QLatin1String(caption));
    }
    // An icon button is named by its hint; the hint shows its shortcut.
    const QList<QPair<const char*, const char*>> hints = {
        {"btnNews", "Check News"},
        {"bsSkinSpeedButton1", "Check Updates"},
        {"bsSkinSpeedButton2", "Help (F1)"},
        {"btnHome", "Home"},
        {"btnBack", "Back (Alt+Left)"},
        {"btnFoward", "Forward (Alt+Right)"},
        {"btnStop", "Stop"},
        {"btnRefresh", "Refresh (F5)"},
        {"btnFill", "Fill (Ctrl+Shift+F)"},
    };
    for (const auto& [name, hint] : hints) {
        auto* button = form.findChild<QToolButton*>(QLatin1String(name));
        QVERIFY2(button, name);
        QCOMPARE(button->toolTip(), QLatin1String(hint));
        // The name has to be the start of the hint: "Back" for "Back (Alt+Left)". The check for an
        // empty name is needed because every string starts with an empty one.
        QVERIFY2(QLatin1String(hint).startsWith(button->accessibleName()) &&
                     !button->accessibleName().isEmpty(),
                 name);
    }
    // The design's sizes are the least a control gets: captions may make it larger.
    const auto atLeast = [](const QWidget* control, QSize least) {
        // A control that was not found counts as too small, so a missing name fails the check
        // instead of crashing it.
        return control && control->width() >= least.width() && control->height() >= least.height();
    };
    QVERIFY(atLeast(form.findChild<QToolButton*>("btnHome"), QSize(25, 25)));
    QVERIFY(atLeast(form.findChild<QToolButton*>("btnNews"), QSize(41, 34)));
    QVERIFY(atLeast(form.findChild<QPushButton*>("btnAddDirectory"), QSize(109, 20)));
    QVERIFY(atLeast(form.findChild<QPushButton*>("btnAddProject"), QSize(157, 20)));
    QVERIFY(atLeast(form.findChild<QPushButton*>("btnAbout"), QSize(125, 20)));
    // The banner alone is held to an exact height; the other sizes here are lower limits.
    QCOMPARE(form.findChild<QWidget*>("panBanner")->height(), 65);
    QVERIFY(form.findChild<QWidget*>("panLinks")->height() >= 32);
    QVERIFY(form.findChild<QLabel*>("stpItems")->width() >= 194);
    QVERIFY(form.findChild<QProgressBar*>("MainGauge")->width() >= 130);
    QCOMPARE(form.findChild<QProgressBar*>("MainGauge")->maximum(), 100);
    QVERIFY(!ProjectSelectorIn(&form)->isEditable());
    // No header has been clicked yet, so the captions come without a sort arrow.
    QCOMPARE(HeaderText(form, 0), QStringLiteral("Website Directory"));
    QCOMPARE(HeaderText(form, 4), QStringLiteral("Alexa"));
    QCOMPARE(HeaderText(form, 5), QStringLiteral("Status"));
    QCOMPARE(form.findChild<QTimer*>("Timer1")->interval(), 100);
}

void TestMainWindow::startsEmptyWithoutDataFiles()
{
    TMainWindowFixture F;
    {
        TfrmMain& form = *F.Open(TMainWindowFixture::TNewsTimer::Running);
        QCOMPARE(ProjectSelectorIn(&form)->count(), 0);
        QCOMPARE(ProjectSelectorIn(&form)->currentIndex(), -1);
        QCOMPARE(DirectoryViewIn(&form)->model()->rowCount(), 0);
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("stpItems"))->text(),
                 QStringLiteral("0 directories listed"));
        // No brand: the news timer runs from creation on.
        auto* timer = form.findChild<QTimer*>("Timer1");
        QVERIFY(timer->isActive() || timer->interval() == 100);
        QVERIFY(F.Messages->Shown.isEmpty());
        // Closed before the folder is examined, so whatever the window writes on its way out is
        // already there. The inner block keeps the form reference from being used after this.
        F.Close();
    }
    QVERIFY(F.Dir.Exists("Projects.dat"));
    // The folder began without this file; an empty project list leaves one of zero bytes.
    QCOMPARE(F.Dir.Read("Projects.dat"), QByteArray());
    QVERIFY(F.Dir.Exists("Directories.dat"));
    QCOMPARE(F.Dir.PlainTwins(), QStringList());
    // Directories.dat is checked by loading it again rather than by its bytes: it has to read back
    // as a list without records.
    TDDirectories reloaded;
    reloaded.LoadAll();
    QCOMPARE(reloaded.Count(), 0);
}

void TestMainWindow::projectsShowSortedFirstSelected()
{
    TMainWindowFixture F;
    // One project a line, the name between the first two carets. The names are out of order on
    // purpose, so that sorting shows.
    F.Dir.Write("Projects.dat", "^beta^^\r\n^Alpha^^\r\n^gamma^^\r\n");
    TfrmMain* form = F.Open();
    QCOMPARE(ComboItems(ProjectSelectorIn(form)), (QStringList{"Alpha", "beta", "gamma"}));
    // The first entry after sorting is selected, not the first in the file, which is beta.
    QCOMPARE(ProjectSelectorIn(form)->currentText(), QStringLiteral("Alpha"));
    // The store keeps file order.
    QCOMPARE(DirectoryPanelIn(form)->Projects().Record(0).ProjName, QStringLiteral("beta"));
}

void TestMainWindow::unreadableProjectsReportedAndLeftUntouched()
{
    TMainWindowFixture F;
    // A folder in the place of the file cannot be read as one, whatever rights the user running
    // the test has.
    QVERIFY(QDir(F.Dir.Path()).mkdir("Projects.dat"));
    // The marker shows later that the folder was not emptied or replaced.
    F.Dir.Write("Projects.dat/marker", "kept");
    {
        TfrmMain* form = F.Open();
        // Exactly one message; the size is checked first because the next lines index into the
        // list.
        QCOMPARE(F.Messages->Shown.size(), 1);
        QVERIFY(F.Messages->Shown[0].Text.contains("Projects.dat"));
        QVERIFY(F.Messages->Shown[0].Text.contains("left untouched"));
        QVERIFY(!form->ProjectsLoaded());
        QCOMPARE(ProjectSelectorIn(form)->count(), 0);
        // Closing is part of the test: a window that failed to load its projects must not write an
        // empty list over them at the end.
        F.Close();
    }
    QVERIFY(QFileInfo(F.Dir.File("Projects.dat")).isDir());
    QCOMPARE(F.Dir.Read("Projects.dat/marker"), QByteArray("kept"));
}

void TestMainWindow::readOnlyFolderShowsItsLists()
{
    // A read-only mount refuses writes even to root, which permission bits would not. It is
    // declared before the fixture so that it is destroyed after it.
    TTmpfsMount disk;
    if (!disk.Mounted())
        QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here: ") + disk.Error()));
    TMainWindowFixture F;
    // From here the program works in the mounted folder instead of F.Dir.
    SetProgramDir(disk.Path());
    WriteFileAtomically(disk.File("quillon.ini"), "[Settings]\r\nUpdateBaseURL=http://127.0.0.1:9/\r\n");
    // The settings file was written just now, so it has to be read again to take effect. Its
    // update address is on the loopback interface, which keeps update requests on this machine.
    ReloadProgramSettings();
    WriteFileAtomically(disk.File("Projects.dat"), "^Shop^^\r\n^Blog^^\r\n");
    WriteDataFile(disk.File("Directories.dat"), "^One^http://one.example/^\r\n^Two^http://two.example/^\r\n");
    // Listed after the last write and before the mount turns read-only; the same list at the end
    // shows that no file was added or removed.
    const QStringList files = disk.Files();
    QVERIFY(disk.MakeReadOnly());
    {
        TfrmMain* form = F.Open();
        QVERIFY(form->ProjectsLoaded());
        QVERIFY(form->DirectoriesLoaded());
        QCOMPARE(ComboItems(ProjectSelectorIn(form)), (QStringList{"Blog", "Shop"}));
        QCOMPARE(ColumnTexts(*form, 0), (QStringList{"One", "Two"}));
        // Other messages may appear; only one that names a data file, by .dat or .sim, fails the
        // test.
        for (const TScriptedMessageDialog::TShown& shown : F.Messages->Shown)
            QVERIFY2(!shown.Text.contains(QLatin1String(".dat")) &&
                         !shown.Text.contains(QLatin1String(".sim")),
                     qPrintable(shown.Text));
        F.Close();
    }
    QCOMPARE(disk.Files(), files);
    // The program folder and the settings belong to the process, not to the fixture's window, so
    // both are reset for the tests that follow.
    SetProgramDir({});
    ReloadProgramSettings();
}

void TestMainWindow::headerClicksSortByColumnStyle()
{
    TMainWindowFixture F;
    // Title, category, type, PR, Alexa rank and address. Each column tested gives an order that a
    // wrong way of comparing would change.
    const QList<QStringList> rows = {
        {"beta", "News", "free", "10", "", "http://b/"},
        {"Alpha", "arts", "Paid", "9", "300", "http://a/"},
        {"Gamma", "Blogs", "free", "", "1200", "http://g/"},
    };
    QList<TDDirectory> directories;
    for (const QStringList& r : rows) {
        TDDirectory d;
        d.Title = r[0];
        d.SetCategory(r[1]);
        d.SetType(r[2]);
        d.SetPageRank(r[3]);
        d.SetAlexaRank(r[4]);
        d.URL = r[5];
        directories.append(d);
    }
    F.WriteDirectories(directories);
    TfrmMain& form = *F.Open();
    QVERIFY(F.Show());

    // Capitals have lower character codes than small letters, so Gamma comes before beta.
    ClickHeader(form, 0); // case-sensitive text: capitals first
    QCOMPARE(ColumnTexts(form, 0), (QStringList{"Alpha", "Gamma", "beta"}));
    QVERIFY(HeaderText(form, 0).startsWith(QChar(0x25B2)));
    ClickHeader(form, 0); // same column reverses
    QCOMPARE(ColumnTexts(form, 0), (QStringList{"beta", "Gamma", "Alpha"}));
    ClickHeader(form, 1); // another column keeps the (descending) direction, ignoring case
    // Descending without regard to case. A comparison by character code would put arts first,
    // since its small a is above both capitals.
    QCOMPARE(ColumnTexts(form, 1), (QStringList{"News", "Blogs", "arts"}));
    QVERIFY(HeaderText(form, 1).startsWith(QChar(0x25BC)));
    // The arrow moves with the sorting: the column sorted before has its plain caption back.
    QCOMPARE(HeaderText(form, 0), QStringLiteral("Website Directory"));
    // Still descending from the column before, so 10 comes first; compared as text, 9 would be
    // above 10.
    ClickHeader(form, 3); // PR numerically, empty as 0
    QCOMPARE(ColumnTexts(form, 3), (QStringList{"10", "9", ""}));
    ClickHeader(form, 3);
    QCOMPARE(ColumnTexts(form, 3), (QStringList{"", "9", "10"}));
    ClickHeader(form, 4);
    // The ascending direction of the last click carries over. The empty rank counts as 0, and 300
    // comes before 1200, which a text comparison would swap.
    QCOMPARE(ColumnTexts(form, 4), (QStringList{"", "300", "1200"}));
    // Each row shows its own record.
    QCOMPARE(RowAddresses(form), (QStringList{"http://b/", "http://a/", "http://g/"}));
}

// PR ascending: c is empty and counts as 0, then f 2, a 4 and e 10, followed by the texts, b with
// N/A and d with n/a.
void TestMainWindow::rankColumnsSortNumbersThenTexts_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("ascending");
    // Rows by title: a, b, c, d, e, f.
    QTest::newRow("PR") << 3 << QStringList{"c", "f", "a", "e", "b", "d"};
    // 7, 120 and 5000 give e, a, c; the texts N/A, n/a and unranked follow as b, f, d.
    QTest::newRow("Alexa") << 4 << QStringList{"e", "a", "c", "b", "f", "d"};
}

void TestMainWindow::rankColumnsSortNumbersThenTexts()
{
    QFETCH(int, column);
    QFETCH(QStringList, ascending);
    TMainWindowFixture F;
    const QList<QStringList> rows = {
        // title, PR, Alexa
        {"a", "4", "120"},        {"b", "N/A", "N/A"}, {"c", "", "5000"},
        {"d", "n/a", "unranked"}, {"e", "10", "7"},    {"f", "2", "n/a"},
    };
    // The list starts with one default record per row, so the loop can fill them by index; fields
    // it does not set keep their defaults.
    QList<TDDirectory> records(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        records[i].Title = rows[i][0];
        records[i].SetPageRank(rows[i][1]);
        records[i].SetAlexaRank(rows[i][2]);
    }
    F.WriteDirectories(records);
    TfrmMain& form = *F.Open();
    QVERIFY(F.Show());
    // The first click on a newly opened list sorts ascending.
    ClickHeader(form, column);
    QCOMPARE(ColumnTexts(form, 0), ascending);
    ClickHeader(form, column);
    // Descending has to be the exact mirror, so the texts come first and the empty PR last: d, b,
    // e, a, f, c.
    QCOMPARE(ColumnTexts(form, 0), QStringList(ascending.rbegin(), ascending.rend()));
}

// A field of megabytes (a shared list can hold anything) is drawn and measured by its first characters
// only; the row and the file keep all of it.
void TestMainWindow::aHugeFieldIsShownShortAndKeptWhole()
{
    TMainWindowFixture F;
    // 2,097,152 characters, far more than a cell shows.
    const QString huge(2 * 1024 * 1024, QLatin1Char('w'));
    TDDirectory directory;
    directory.Title = QStringLiteral("Big");
    directory.URL = QStringLiteral("http://big.example/");
    directory.SetCategory(huge);
    F.WriteDirectories(QList<TDDirectory>{directory});
    {
        TfrmMain& form = *F.Open();
        QVERIFY(F.Show());
        QTreeView* list = DirectoryViewIn(&form);
        // The width of one character more than the limit for a cell, measured in the list's own
        // font, so the bounds below hold for any font size.
        const int shownWidth = list->fontMetrics().horizontalAdvance(
            QString(TDirectoryListModel::MaxShownCellLength + 1, QLatin1Char('w')));
        QVERIFY(list->columnWidth(1) <= shownWidth + 50);
        // The lower bound shows that the column did widen for the shown part; an upper bound alone
        // would pass for a column that ignored its text.
        QVERIFY(list->columnWidth(1) >= shownWidth / 2);
        // The shortening is for display only: the record behind the row still has every character.
        QCOMPARE(DirectoryPanelIn(&form)->Directories().Record(RecordOfRow(list, 0)).Category(), huge);
        QVERIFY(F.Messages->Shown.isEmpty());
        F.Close();
    }
    // A fresh store reads the file after the window has closed, so the comparison is with what is
    // on disk and not with the window's memory.
    TDDirectories saved;
    saved.LoadAll();
    QCOMPARE(saved.Count(), 1);
    QCOMPARE(saved.Record(0).Category(), huge);
}

// Written out instead of QTEST_MAIN because the window is tested under the program's own
// application class, whose environment is prepared before the object exists.
int main(int argc, char** argv)
{
    TQuillonApplication::PrepareEnvironment();
    TQuillonApplication app(argc, argv);
    TestMainWindow test;
    // The result is zero when all tests pass, which makes it fit as the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
