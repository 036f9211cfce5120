/*
 * Drives the main window's project and directory commands through real widgets and checks what
 * each leaves in the selector, the list, the in-memory stores, the message log and the store
 * files. A test first writes its store files, then opens the window with MakeMain or
 * MakeStandardMain, and then calls panel slots or clicks buttons. Files come first because the
 * window loads them while opening; scripted message answers come after, because FMsg is set at
 * that point. A dialog is driven by a TModalScript, which has to exist before the command that
 * opens the dialog is called. Expected results separate three orders: store position, selector
 * entry and list row.
 */
#include "base/UDataDir.h"
#include "base/UText.h"
#include "support/MainWindowFixture.h"
#include "support/ModalDialogs.h"

#include "app/FMain.h"
#include "store/TDirectoryListModel.h"
#include "store/UDataFiles.h"
#include "store/ui/FDirectory.h"
#include "store/ui/FProject.h"
#include "store/ui/TDirectoryPanel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <map>

namespace {

QString DeleteProjectQuestion(const QString& name)
{
    // Tests compare the whole message text with this, so a change to the panel's wording has to be
    // made here too. The name appears as stored, not in upper case.
    return QStringLiteral("Delete the project \"%1\"?").arg(name);
}
QString DeleteDirectoryQuestion(const QString& title)
{
    return QStringLiteral("Delete the directory \"%1\"?").arg(title);
}

// Gives the entries in the order shown, which for projects is sorted by name and so differs from
// what StoreNames returns. An empty combo gives an empty list.
QStringList ComboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

const TDirectoryListModel* ModelOf(const QAbstractItemView* list)
{
    // The cast gives null when the view's model is of another class, for instance a sorting proxy.
    // RowCells uses the result without a check, so the list must have a TDirectoryListModel set
    // directly as its model.
    return qobject_cast<const TDirectoryListModel*>(list->model());
}

// The five shown cells of a row and the address of the record it shows.
QStringList RowCells(const QAbstractItemView* list, const TDDirectories& store, int row)
{
    QStringList cells;
    for (int column = 0; column <= TDirectoryListModel::colAlexa; ++column)
        cells.append(list->model()->index(row, column).data().toString());
    // A view row is not a store position once the list is sorted, so the row is mapped through
    // RecordAt. After an ascending sort by category, row 0 of the standard data shows C, which is
    // record 2.
    cells.append(store.Record(ModelOf(list)->RecordAt(row)).URL);
    return cells;
}

QString Cell(const QAbstractItemView* list, int row, int column)
{
    return list->model()->index(row, column).data().toString();
}

// Reads column 0 in view order, so the result changes when the list is sorted. Compare with
// StoreTitles to see whether a command touched the view, the store or both.
QStringList Captions(const QAbstractItemView* list)
{
    QStringList captions;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        captions.append(Cell(list, row, 0));
    return captions;
}

QString SelectedCaption(const QAbstractItemView* list)
{
    // selectedRows() reports rows that are selected as a whole and gives their index in column 0,
    // so data() is the caption. The empty check below is needed because first() must not be called
    // on an empty list.
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    return selected.isEmpty() ? QString() : selected.first().data().toString();
}

// Walks the store by position, untouched by sorting of the list. New records are expected at the
// end and edited ones in their old place.
QStringList StoreTitles(const TDDirectories& store)
{
    QStringList titles;
    for (int i = 0; i < store.Count(); ++i)
        titles.append(store.Record(i).Title);
    return titles;
}

// Store order is the order of the file: the standard projects come back as Zeta, Alpha, Beta
// although the selector shows Alpha, Beta, Zeta.
QStringList StoreNames(const TDProjects& store)
{
    QStringList names;
    for (int i = 0; i < store.Count(); ++i)
        names.append(store.Record(i).ProjName);
    return names;
}

void SelectRow(QAbstractItemView* list, int row)
{
    // Setting the view's current index also selects the item, so the current row and the selection
    // agree afterwards. The commands under test act on that selection.
    list->setCurrentIndex(list->model()->index(row, 0));
}

} // namespace

// Qt Test calls the private slots one after another. A slot ending in _data fills the table for
// the slot of the same name without that ending, which then runs once per table row, with init and
// cleanup around each run. A helper must therefore stay outside the slots section, or it would be
// run as a test.
class TestCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<TMainWindowFixture> F;
    // Borrowed from the fixture and set by MakeMain, so a test may use it only after it has opened
    // its window. It logs messages in Shown and takes scripted replies from Answers.
    TScriptedMessageDialog* FMsg = nullptr;

    // These accessors look the control up by object name at each call instead of keeping a
    // pointer, so they need an open window. Renaming a control in the form breaks the lookup here,
    // not the build.
    TDirectoryPanel* Panel() const { return F->Control<TDirectoryPanel>(QStringLiteral("panDirectories")); }
    QComboBox* ProjectBox() const { return F->Control<QComboBox>(QStringLiteral("cbxProjects")); }
    QAbstractItemView* List() const { return F->Control<QAbstractItemView>(QStringLiteral("lvwItems")); }
    QLabel* Label(const char* name) const { return F->Control<QLabel>(QLatin1String(name)); }

    TfrmMain* MakeMain()
    {
        // Store files must be written before this call. Messages raised while the window opens are
        // already in FMsg when it returns, which is why tests that compare the whole log clear
        // Shown first.
        TfrmMain* frm = F->Open();
        FMsg = F->Messages;
        return frm;
    }

    // Zeta, Alpha, Beta in store order; A, B, C as directories.
    TfrmMain* MakeStandardMain()
    {
        // The order is not alphabetical, so a selector entry cannot pass for a store position:
        // Alpha is entry 0 but position 1, and Zeta is entry 2 but position 0. Alpha is the
        // project selected at start.
        F->WriteProjects({"Zeta", "Alpha", "Beta"});
        // The fields run title, address, category, type, page rank, Alexa rank, reserved text,
        // with carets between them. Category and both ranks run opposite to the titles, so an
        // ascending sort by any of them turns A, B, C into C, B, A. B has an empty reserved field.
        F->WriteDirectories("^A^http://a.example/^Cat z^Free^3^300^res-a^\r\n"
                            "^B^http://b.example/^Cat y^Paid^2^200^^\r\n"
                            "^C^http://c.example/^Cat x^Free^1^100^res-c^\r\n");
        return MakeMain();
    }

private slots:
    void init() { F = std::make_unique<TMainWindowFixture>(); }
    void cleanup()
    {
        F.reset();
        // A test can have the program settings read again from its own settings file, as
        // unreadableDirectoriesReportedAndKept does. Reading them once more after the fixture is
        // gone keeps one test's pass phrase from reaching the next.
        ReloadProgramSettings();
    }

    // ---- Projects -------------------------------------------------------------------------------

    void deleteProjectSelectsByStorePosition_data()
    {
        // The deleted project's store position, capped at the last entry left, becomes the new
        // selector index. Going by the selector entry would differ: deleting Alpha, entry 0, would
        // select Beta instead of Zeta.
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<QString>("selected");
        // Zeta is store position 0: entry 0 of Alpha, Beta.
        QTest::newRow("Zeta") << "Zeta" << QStringList{"Alpha", "Beta"} << "Alpha";
        // Alpha is store position 1: entry 1 of Beta, Zeta.
        QTest::newRow("Alpha") << "Alpha" << QStringList{"Beta", "Zeta"} << "Zeta";
        // Beta is store position 2: no entry 2 in Alpha, Zeta, so entry 1.
        QTest::newRow("Beta") << "Beta" << QStringList{"Alpha", "Zeta"} << "Zeta";
    }

    void deleteProjectSelectsByStorePosition()
    {
        QFETCH(QString, deleted);
        QFETCH(QStringList, remaining);
        QFETCH(QString, selected);
        MakeStandardMain();
        QCOMPARE(ComboItems(ProjectBox()), (QStringList{"Alpha", "Beta", "Zeta"}));
        ProjectBox()->setCurrentIndex(ProjectBox()->findText(deleted));
        // Drops messages from the start of the program, so that the log compared below holds the
        // confirmation and nothing else.
        FMsg->Shown.clear();

        // No answer is scripted, and the deletion is still expected to go through: without a
        // script the message dialog's reply counts as consent. Tests that need a refusal put
        // mrCancel into Answers.
        Panel()->btnDeleteProjectClick();
        QCOMPARE(FMsg->Texts(), QStringList{DeleteProjectQuestion(deleted)});
        // The comparison above leaves the test when it fails, so first() is not reached with an
        // empty log.
        QCOMPARE(FMsg->Shown.first().Kind, TMsgKind::Information);
        QCOMPARE(FMsg->Shown.first().Buttons, TMsgButtons::OkCancel);
        QCOMPARE(ComboItems(ProjectBox()), remaining);
        QCOMPARE(ProjectBox()->currentText(), selected);
        QVERIFY(!StoreNames(Panel()->Projects()).contains(deleted));
        QCOMPARE(Panel()->Projects().Count(), 2);
    }

    void deleteProjectRefusedOrImpossible()
    {
        MakeStandardMain();
        FMsg->Shown.clear();
        FMsg->Answers = {mrCancel};
        Panel()->btnDeleteProjectClick();
        QCOMPARE(FMsg->Texts(), QStringList{DeleteProjectQuestion("Alpha")});
        QCOMPARE(Panel()->Projects().Count(), 3);
        QCOMPARE(ProjectBox()->currentText(), QStringLiteral("Alpha"));

        FMsg->Shown.clear();
        // Index -1 means that no project is selected. The command has to return before it asks
        // anything, so both the log and the store must stay as they are.
        ProjectBox()->setCurrentIndex(-1);
        Panel()->btnDeleteProjectClick();
        QVERIFY(FMsg->Shown.isEmpty());
        QCOMPARE(Panel()->Projects().Count(), 3);
    }

    void deleteOnlyProjectLeavesEmptySelector()
    {
        F->WriteProjects({"Solo"});
        MakeMain();
        // The position rule meets an empty selector here: position 0 capped at the last of zero
        // entries gives -1, so no entry may remain current.
        Panel()->btnDeleteProjectClick();
        QCOMPARE(Panel()->Projects().Count(), 0);
        QCOMPARE(ProjectBox()->count(), 0);
        QCOMPARE(ProjectBox()->currentIndex(), -1);
    }

    void addProjectRefillsAndSelects_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pressOk");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("messages");
        const QStringList three = {"Alpha", "Beta", "Zeta"};
        // The lower-case name lands between Beta and Zeta, so the selector sorts without regard to
        // case. Sorting by character code would put "gamma" after "Zeta".
        QTest::newRow("ok, new name")
            << "gamma" << true << QStringList{"Alpha", "Beta", "gamma", "Zeta"} << "gamma" << QStringList{};
        // Cancel leaves the selection as it was, whatever name was typed.
        QTest::newRow("cancel, new name") << "Gamma" << false << three << "Alpha" << QStringList{};
        QTest::newRow("cancel, existing name") << "bETA" << false << three << "Alpha" << QStringList{};
        // "zeta" differs from the stored Zeta in case alone and still counts as taken. The refusal
        // must keep the store at three projects and the selection on Alpha.
        QTest::newRow("ok refused as existing, then cancel")
            << "zeta" << true << three << "Alpha"
            << QStringList{"This project name already exists. Please specify a new name."};
    }

    void addProjectRefillsAndSelects()
    {
        QFETCH(QString, typed);
        QFETCH(bool, pressOk);
        QFETCH(QStringList, items);
        QFETCH(QString, selected);
        QFETCH(QStringList, messages);
        MakeStandardMain();
        FMsg->Shown.clear();
        // A failed QCOMPARE in this lambda is recorded but returns from the lambda alone, skipping
        // the remaining steps of the script. The test body then continues with its own checks.
        TModalScript<TfrmProject> script([&](TfrmProject& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Project"));
            QTest::keyClicks(dialog.edtProjName, typed);
            dialog.edtFirstName->setText(QStringLiteral("Typed"));
            if (pressOk)
                QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
            // An accepted OK has already closed the dialog, so this click is skipped. After a
            // refused OK, or when OK was not pressed, the dialog is still open and Cancel has to
            // end it, otherwise the command would not return.
            if (dialog.isVisible())
                QTest::mouseClick(dialog.bsSkinButton2, Qt::LeftButton);
        });
        Panel()->btnAddProjectClick();
        // Without this check a dialog that never opened could pass for a cancelled one, because
        // both leave the store and selector unchanged.
        QVERIFY(script.Ran);
        QCOMPARE(FMsg->Texts(), messages);
        QCOMPARE(ComboItems(ProjectBox()), items);
        QCOMPARE(ProjectBox()->currentText(), selected);
        QCOMPARE(Panel()->Projects().Count(), items.size());
    }

    void editProjectRenames_data()
    {
        QTest::addColumn<bool>("pressOk");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("stored");
        // The two lists differ in order after a rename. The selector is sorted again, so Omega
        // moves behind Beta, while the store keeps the record at position 1 between Zeta and Beta.
        QTest::newRow("ok") << true << QStringList{"Beta", "Omega", "Zeta"} << "Omega"
                            << QStringList{"Zeta", "Omega", "Beta"};
        QTest::newRow("cancel") << false << QStringList{"Alpha", "Beta", "Zeta"} << "Alpha"
                                << QStringList{"Zeta", "Alpha", "Beta"};
    }

    void editProjectRenames()
    {
        QFETCH(bool, pressOk);
        QFETCH(QStringList, items);
        QFETCH(QString, selected);
        QFETCH(QStringList, stored);
        MakeStandardMain();
        QCOMPARE(ProjectBox()->currentText(), QStringLiteral("Alpha"));
        TModalScript<TfrmProject> script([&](TfrmProject& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Project"));
            // The dialog is given the store position, not the selector entry: Alpha is entry 0 of
            // the selector but record 1 of the store.
            QCOMPARE(dialog.EditIndex, 1);
            QCOMPARE(dialog.edtFirstName->text(), QStringLiteral("First"));
            dialog.edtProjName->setText(QStringLiteral("Omega"));
            QTest::mouseClick(pressOk ? dialog.bsSkinButton1 : dialog.bsSkinButton2, Qt::LeftButton);
        });
        Panel()->btnEditProjectClick();
        QVERIFY(script.Ran);
        QCOMPARE(ComboItems(ProjectBox()), items);
        QCOMPARE(ProjectBox()->currentText(), selected);
        QCOMPARE(StoreNames(Panel()->Projects()), stored);
    }

    void editProjectWithNothingSelectedOpensNothing()
    {
        MakeStandardMain();
        ProjectBox()->setCurrentIndex(-1);
        // The script rejects a dialog that should not appear, so a failure shows up as Ran being
        // true instead of a test stuck in a modal dialog.
        TModalScript<TfrmProject> script([](TfrmProject& dialog) { dialog.reject(); });
        Panel()->btnEditProjectClick();
        QVERIFY(!script.Ran);
    }

    // ---- Directories ----------------------------------------------------------------------------

    void addDirectoryAppendsSelectedRow()
    {
        MakeStandardMain();
        const QString status = Label("stpItems")->text();
        QCOMPARE(status, QStringLiteral("3 directories listed"));
        TModalScript<TfrmDirectory> script([](TfrmDirectory& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Directory"));
            // Typed key by key, with a caret in the middle that the expected title "New Dir"
            // lacks. The caret separates fields in the directory file, so one inside a title would
            // shift the fields after it.
            QTest::keyClicks(dialog.edtTitle, QStringLiteral("New ^Dir"));
            dialog.edtURL->setText(QStringLiteral("http://new.example/add"));
            dialog.edtCategory->setText(QStringLiteral("Cat n"));
            dialog.edtType->setText(QStringLiteral("Free"));
            // Page rank is text and need not be a number: "n/a" must come through to the list cell
            // unchanged.
            dialog.edtPageRank->setText(QStringLiteral("n/a"));
            dialog.edtAlexaRank->setText(QStringLiteral("42"));
            QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        });
        Panel()->btnAddDirectoryClick();
        QVERIFY(script.Ran);
        QCOMPARE(List()->model()->rowCount(), 4);
        QCOMPARE(RowCells(List(), Panel()->Directories(), 3),
                 (QStringList{"New Dir", "Cat n", "Free", "n/a", "42", "http://new.example/add"}));
        // The new record goes to the end of the store and, with the list unsorted, to row 3. That
        // row alone must be selected, so that a following edit or delete acts on the new
        // directory.
        QCOMPARE(List()->selectionModel()->selectedRows(), QModelIndexList{List()->model()->index(3, 0)});
        QCOMPARE(StoreTitles(Panel()->Directories()), (QStringList{"A", "B", "C", "New Dir"}));
        QCOMPARE(Panel()->Directories().Record(3).Reserved(), QString());
        QCOMPARE(Label("stpItems")->text(), QStringLiteral("4 directories listed"));
    }

    void addDirectoryCancelOrRefusedChangesNothing_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("cancel") << "Fresh" << QStringList{};
        // The title check ignores case, so "b" collides with the stored B. In the next row, a
        // title of two spaces counts as no title.
        QTest::newRow("existing title, then cancel")
            << "b" << QStringList{"This directory name already exists. Please specify a new name."};
        QTest::newRow("blank title, then cancel") << "  " << QStringList{"Please specify a directory name!"};
    }

    void addDirectoryCancelOrRefusedChangesNothing()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, messages);
        MakeStandardMain();
        FMsg->Shown.clear();
        TModalScript<TfrmDirectory> script([&](TfrmDirectory& dialog) {
            dialog.edtTitle->setText(title);
            // The expected messages also decide the route: a row with a message presses OK and has
            // to be refused, the other goes straight to Cancel. In both cases the dialog must
            // still be open before Cancel is clicked.
            if (!messages.isEmpty())
                QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
            QVERIFY(dialog.isVisible());
            QTest::mouseClick(dialog.bsSkinButton2, Qt::LeftButton);
        });
        Panel()->btnAddDirectoryClick();
        QVERIFY(script.Ran);
        QCOMPARE(FMsg->Texts(), messages);
        QCOMPARE(Captions(List()), (QStringList{"A", "B", "C"}));
        QCOMPARE(Panel()->Directories().Count(), 3);
    }

    void editDirectoryUpdatesSelectedRow_data()
    {
        QTest::addColumn<bool>("pressOk");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("storedTitle");
        QTest::newRow("ok") << true << QStringList{"Bee", "Cat y", "Paid", "5", "200", "http://bee.example/"}
                            << "Bee";
        QTest::newRow("cancel") << false << QStringList{"B", "Cat y", "Paid", "2", "200", "http://b.example/"}
                                << "B";
    }

    void editDirectoryUpdatesSelectedRow()
    {
        QFETCH(bool, pressOk);
        QFETCH(QStringList, cells);
        QFETCH(QString, storedTitle);
        MakeStandardMain();
        SelectRow(List(), 1);
        TModalScript<TfrmDirectory> script([&](TfrmDirectory& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Directory"));
            QCOMPARE(dialog.EditIndex, 1);
            QCOMPARE(dialog.edtURL->text(), QStringLiteral("http://b.example/"));
            dialog.edtTitle->setText(QStringLiteral("Bee"));
            dialog.edtURL->setText(QStringLiteral("http://bee.example/"));
            dialog.edtPageRank->setText(QStringLiteral("5"));
            QTest::mouseClick(pressOk ? dialog.bsSkinButton1 : dialog.bsSkinButton2, Qt::LeftButton);
        });
        Panel()->btnEditDirectoryClick();
        QVERIFY(script.Ran);
        QCOMPARE(RowCells(List(), Panel()->Directories(), 1), cells);
        QCOMPARE(Panel()->Directories().Record(1).Title, storedTitle);
        // The store keeps an upper-case key beside each title, and it has to follow a rename:
        // "BEE" after OK, still "B" after Cancel. A key left behind would make later name checks
        // compare with the old title.
        QCOMPARE(Panel()->Directories().Key(1), storedTitle.toUpper());
        QCOMPARE(Panel()->Directories().Count(), 3);
    }

    void editDirectoryKeepsReservedUpToTheFile()
    {
        MakeStandardMain();
        // C carries the reserved text "res-c", which the script does not touch. Changing the
        // category must not lose it when the record is rebuilt from the dialog.
        SelectRow(List(), 2);
        TModalScript<TfrmDirectory> script([](TfrmDirectory& dialog) {
            dialog.edtCategory->setText(QStringLiteral("Changed"));
            QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        });
        Panel()->btnEditDirectoryClick();
        QVERIFY(script.Ran);
        // The window is closed before the file is read, because closing writes the stores. The
        // comparison also shows that the untouched records A and B are written back exactly as
        // they were loaded.
        F->Close();
        QCOMPARE(F->DecryptedDirectories(), QByteArray("^A^http://a.example/^Cat z^Free^3^300^res-a^\r\n"
                                                       "^B^http://b.example/^Cat y^Paid^2^200^^\r\n"
                                                       "^C^http://c.example/^Changed^Free^1^100^res-c^\r\n"));
    }

    void deleteDirectorySelectsByStorePosition_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<QString>("selected");
        // The new selection is the deleted record's store position, capped at the last row left.
        // Deleting position 1 of three selects row 1, now C; deleting position 2 leaves rows 0 and
        // 1, so row 1, B, is selected.
        QTest::newRow("first row") << 0 << QStringList{"B", "C"} << "B";
        QTest::newRow("middle row") << 1 << QStringList{"A", "C"} << "C";
        QTest::newRow("last row selects the new last row") << 2 << QStringList{"A", "B"} << "B";
    }

    void deleteDirectorySelectsByStorePosition()
    {
        QFETCH(int, row);
        QFETCH(QStringList, remaining);
        QFETCH(QString, selected);
        MakeStandardMain();
        SelectRow(List(), row);
        FMsg->Shown.clear();
        // The title is read before the command runs, because afterwards the same row shows another
        // directory or no longer exists.
        const QString title = Cell(List(), row, 0);
        Panel()->btnDeleteDirectoryClick();
        QCOMPARE(FMsg->Texts(), QStringList{DeleteDirectoryQuestion(title)});
        QCOMPARE(FMsg->Shown.first().Kind, TMsgKind::Information);
        QCOMPARE(FMsg->Shown.first().Buttons, TMsgButtons::OkCancel);
        QCOMPARE(Captions(List()), remaining);
        QCOMPARE(StoreTitles(Panel()->Directories()), remaining);
        QCOMPARE(SelectedCaption(List()), selected);
        QCOMPARE(Label("stpItems")->text(), QStringLiteral("2 directories listed"));
    }

    void deleteDirectoryRefusedOrImpossible()
    {
        MakeStandardMain();
        FMsg->Shown.clear();
        // clearSelection leaves any current index in place, so the command has to go by the
        // selection. With nothing selected it must not ask its question.
        List()->clearSelection();
        Panel()->btnDeleteDirectoryClick();
        QVERIFY(FMsg->Shown.isEmpty());

        SelectRow(List(), 0);
        FMsg->Answers = {mrCancel};
        Panel()->btnDeleteDirectoryClick();
        QCOMPARE(FMsg->Texts(), QStringList{DeleteDirectoryQuestion("A")});
        QCOMPARE(Captions(List()), (QStringList{"A", "B", "C"}));
        QCOMPARE(Panel()->Directories().Count(), 3);
    }

    void deleteOnlyDirectoryEmptiesList()
    {
        // The record stops after the address. Short records like this are valid input, and the
        // fields left out count as empty.
        F->WriteDirectories("^Solo^http://solo.example/^\r\n");
        MakeMain();
        SelectRow(List(), 0);
        Panel()->btnDeleteDirectoryClick();
        QCOMPARE(List()->model()->rowCount(), 0);
        QCOMPARE(Panel()->Directories().Count(), 0);
        QVERIFY(List()->selectionModel()->selectedRows().isEmpty());
    }

    void sameTitleRowsActOnTheirOwnRecord()
    {
        // The dialog refuses a title already in use, but a file can still hold duplicates. A
        // command that searched by title would find record 0 for both rows, so it has to work from
        // the record behind the selected row. OK must also accept the unchanged title although the
        // other record has it too.
        F->WriteDirectories("^Twin^http://first.example/^One^\r\n^Twin^http://second.example/^Two^\r\n");
        MakeMain();
        SelectRow(List(), 1);
        TModalScript<TfrmDirectory> script([](TfrmDirectory& dialog) {
            QCOMPARE(dialog.EditIndex, 1);
            QCOMPARE(dialog.edtURL->text(), QStringLiteral("http://second.example/"));
            dialog.edtCategory->setText(QStringLiteral("Edited"));
            QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        });
        Panel()->btnEditDirectoryClick();
        QVERIFY(script.Ran);
        QCOMPARE(Panel()->Directories().Record(0).Category(), QStringLiteral("One"));
        QCOMPARE(Panel()->Directories().Record(1).Category(), QStringLiteral("Edited"));
        QCOMPARE(Cell(List(), 0, 1), QStringLiteral("One"));
        QCOMPARE(Cell(List(), 1, 1), QStringLiteral("Edited"));

        SelectRow(List(), 1);
        Panel()->btnDeleteDirectoryClick();
        QCOMPARE(Panel()->Directories().Count(), 1);
        QCOMPARE(Panel()->Directories().Record(0).URL, QStringLiteral("http://first.example/"));
        QCOMPARE(List()->model()->rowCount(), 1);
        QCOMPARE(RowCells(List(), Panel()->Directories(), 0).last(), QStringLiteral("http://first.example/"));
        F->Close();
        // The loaded record had three fields, but saving writes all seven. After "One" come five
        // carets: one closes the category, and four close the empty type, page rank, Alexa rank
        // and reserved fields.
        QCOMPARE(F->DecryptedDirectories(), QByteArray("^Twin^http://first.example/^One^^^^^\r\n"));
    }

    void sortedListActsOnRowsOwnRecord()
    {
        MakeStandardMain();
        Panel()->lvwItemsColumnClick(1); // Category ascending: Cat x (C), Cat y (B), Cat z (A)
        QCOMPARE(Captions(List()), (QStringList{"C", "B", "A"}));

        SelectRow(List(), 0);
        TModalScript<TfrmDirectory> script([](TfrmDirectory& dialog) {
            QCOMPARE(dialog.edtURL->text(), QStringLiteral("http://c.example/"));
            dialog.edtType->setText(QStringLiteral("Paid"));
            QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        });
        Panel()->btnEditDirectoryClick();
        QVERIFY(script.Ran);
        // Row 0 of the sorted list is record 2. Using the row as a store position would have
        // changed A, record 0, instead of C.
        QCOMPARE(Panel()->Directories().Record(2).Type(), QStringLiteral("Paid"));
        QCOMPARE(Cell(List(), 0, 2), QStringLiteral("Paid"));
        QCOMPARE(RowCells(List(), Panel()->Directories(), 0).last(), QStringLiteral("http://c.example/"));

        // C is store position 2: with two rows left, row 1 is selected.
        SelectRow(List(), 0);
        Panel()->btnDeleteDirectoryClick();
        QCOMPARE(StoreTitles(Panel()->Directories()), (QStringList{"A", "B"}));
        QCOMPARE(Captions(List()), (QStringList{"B", "A"}));
        // This tells the two possible rules apart: going by the deleted view row, 0, would select
        // B, while store position 2, capped at row 1, gives A.
        QCOMPARE(SelectedCaption(List()), QStringLiteral("A"));
    }

    void numericSortFollowsEditedValues()
    {
        MakeStandardMain();
        Panel()->lvwItemsColumnClick(3); // PR ascending: C (1), B (2), A (3)
        QCOMPARE(Captions(List()), (QStringList{"C", "B", "A"}));
        SelectRow(List(), 0);
        TModalScript<TfrmDirectory> script([](TfrmDirectory& dialog) {
            // The new value moves C from the lowest page rank to the highest: 2, 3, 9 gives B, A,
            // C. The order comes out right only if sorting reads the edited value instead of one
            // kept from loading.
            dialog.edtPageRank->setText(QStringLiteral("9"));
            QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        });
        Panel()->btnEditDirectoryClick();
        QVERIFY(script.Ran);
        // Sorting by another column first makes the next click on column 3 a change of column,
        // which starts in ascending order again.
        Panel()->lvwItemsColumnClick(4);
        Panel()->lvwItemsColumnClick(3); // PR again, in the same (ascending) direction
        QCOMPARE(Captions(List()), (QStringList{"B", "A", "C"}));
    }

    void buttonsRunTheirCommands_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("dialogTitle");
        QTest::newRow("btnAddProject") << "btnAddProject"
                                       << ""
                                       << "Add Project";
        QTest::newRow("btnEditProject") << "btnEditProject"
                                        << ""
                                        << "Edit Project";
        QTest::newRow("btnDeleteProject") << "btnDeleteProject" << DeleteProjectQuestion("Alpha") << "";
        QTest::newRow("btnAddDirectory") << "btnAddDirectory"
                                         << ""
                                         << "Add Directory";
        QTest::newRow("btnEditDirectory") << "btnEditDirectory"
                                          << ""
                                          << "Edit Directory";
        QTest::newRow("btnDeleteDirectory") << "btnDeleteDirectory" << DeleteDirectoryQuestion("A") << "";
    }

    void buttonsRunTheirCommands()
    {
        QFETCH(QString, button);
        QFETCH(QString, question);
        QFETCH(QString, dialogTitle);
        MakeStandardMain();
        SelectRow(List(), 0);
        FMsg->Shown.clear();
        // Deletions are refused here and dialogs are rejected by the script below, so no command
        // changes data. The test covers just the link from each button to its command.
        FMsg->Answers = {mrCancel};
        QString shownTitle;
        // QDialog as the script's type lets one script catch both the project and the directory
        // dialog. The captured title then tells which one opened.
        TModalScript<QDialog> script([&](QDialog& dialog) {
            shownTitle = dialog.windowTitle();
            dialog.reject();
        });
        // A mouse click, unlike a direct call of the slot, needs the button to be enabled and its
        // signal to be connected.
        QTest::mouseClick(F->Control<QPushButton>(button), Qt::LeftButton);
        QCOMPARE(shownTitle, dialogTitle);
        QCOMPARE(FMsg->Texts(), question.isEmpty() ? QStringList{} : QStringList{question});
    }

    // ---- Names longer than the editor lets one type ----------------------------------------------

    void editProjectKeepsLongStoredName_data()
    {
        QTest::addColumn<bool>("pressOk");
        QTest::newRow("ok") << true;
        QTest::newRow("cancel") << false;
    }

    void editProjectKeepsLongStoredName()
    {
        QFETCH(bool, pressOk);
        const QString longName = QStringLiteral("Longer than fifteen characters");
        F->WriteProjects({"Alpha", longName});
        MakeMain();
        ProjectBox()->setCurrentIndex(ProjectBox()->findText(longName));
        TModalScript<TfrmProject> script([&](TfrmProject& dialog) {
            // A QLineEdit with a maximum length cuts longer text that is set into it. The dialog
            // has to show all 30 characters, otherwise pressing OK after changing just the city
            // would also shorten the project's name.
            QCOMPARE(dialog.edtProjName->text(), longName);
            dialog.edtCity->setText(QStringLiteral("Bern"));
            QTest::mouseClick(pressOk ? dialog.bsSkinButton1 : dialog.bsSkinButton2, Qt::LeftButton);
        });
        Panel()->btnEditProjectClick();
        QVERIFY(script.Ran);
        QCOMPARE(ProjectBox()->currentText(), longName);
        QCOMPARE(StoreNames(Panel()->Projects()), (QStringList{"Alpha", longName}));
        // The name check works on the upper-case key, so the key must match the full name and not
        // a shortened one.
        QCOMPARE(Panel()->Projects().Key(1), UpperAscii(longName));
        QCOMPARE(Panel()->Projects().Record(1).City, pressOk ? QStringLiteral("Bern") : QString());
    }

    // ---- Every change reaches its file while the program runs -----------------------------------

    void eachCommandSavesItsStore_data()
    {
        // The saved names are listed in store order. Edit and delete act on Alpha, the project
        // selected at start, and on row 1, directory B. Both are at store position 1, hence the
        // change in the middle of each list.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("saved");
        QTest::newRow("add project") << "add project" << ProjectsFileName
                                     << QStringList{"Zeta", "Alpha", "Beta", "Gamma"};
        QTest::newRow("edit project")
            << "edit project" << ProjectsFileName << QStringList{"Zeta", "Omega", "Beta"};
        QTest::newRow("delete project")
            << "delete project" << ProjectsFileName << QStringList{"Zeta", "Beta"};
        QTest::newRow("add directory")
            << "add directory" << DirectoriesFileName << QStringList{"A", "B", "C", "D"};
        QTest::newRow("edit directory")
            << "edit directory" << DirectoriesFileName << QStringList{"A", "Bee", "C"};
        QTest::newRow("delete directory")
            << "delete directory" << DirectoriesFileName << QStringList{"A", "C"};
    }

    void eachCommandSavesItsStore()
    {
        QFETCH(QString, command);
        QFETCH(QString, file);
        QFETCH(QStringList, saved);
        MakeStandardMain();
        // Read after the window has opened, so a change seen later comes from the command and not
        // from loading.
        const QByteArray before = F->Dir.Read(file);
        // One script serves both dialogs, and a negative EditIndex tells adding from editing. The
        // delete commands open no dialog, so Ran is not checked in this test.
        TModalScript<QDialog> script([](QDialog& dialog) {
            if (auto* project = qobject_cast<TfrmProject*>(&dialog))
                project->edtProjName->setText(project->EditIndex < 0 ? QStringLiteral("Gamma")
                                                                     : QStringLiteral("Omega"));
            if (auto* directory = qobject_cast<TfrmDirectory*>(&dialog))
                directory->edtTitle->setText(directory->EditIndex < 0 ? QStringLiteral("D")
                                                                      : QStringLiteral("Bee"));
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("bsSkinButton1")),
                              Qt::LeftButton);
        });
        SelectRow(List(), 1);
        // Maps the names in the data table to panel methods. Lookup with at() throws on a misspelt
        // name, so a wrong row fails instead of calling through a null method pointer.
        const std::map<QString, void (TDirectoryPanel::*)()> commands = {
            {"add project", &TDirectoryPanel::btnAddProjectClick},
            {"edit project", &TDirectoryPanel::btnEditProjectClick},
            {"delete project", &TDirectoryPanel::btnDeleteProjectClick},
            {"add directory", &TDirectoryPanel::btnAddDirectoryClick},
            {"edit directory", &TDirectoryPanel::btnEditDirectoryClick},
            {"delete directory", &TDirectoryPanel::btnDeleteDirectoryClick},
        };
        (Panel()->*commands.at(command))();

        // Written while the window is still open, without waiting for the program to end.
        QTRY_VERIFY_WITH_TIMEOUT(F->Dir.Read(file) != before, 5000);
        if (file == QLatin1String(ProjectsFileName)) {
            // A fresh store loaded from disk is compared, not the panel's own. The panel's store
            // would show the change even if nothing had been saved.
            TDProjects reloaded;
            reloaded.LoadAll();
            QCOMPARE(StoreNames(reloaded), saved);
        } else {
            TDDirectories reloaded;
            reloaded.LoadAll();
            QCOMPARE(StoreTitles(reloaded), saved);
        }
        QVERIFY(F->Dir.PlainTwins().isEmpty());
    }

    void failedSaveReportedOnceAndRetried()
    {
        TfrmMain* frm = MakeStandardMain();
        // The file's place is taken by a folder: no save can replace it.
        QVERIFY(QFile::remove(F->Dir.File(QLatin1String(ProjectsFileName))));
        // The file has to be removed first, since a folder cannot be created under a name already
        // in use.
        QVERIFY(QDir(F->Dir.Path()).mkdir(QLatin1String(ProjectsFileName)));
        FMsg->Shown.clear();
        ProjectBox()->setCurrentIndex(ProjectBox()->findText(QStringLiteral("Zeta")));
        Panel()->btnDeleteProjectClick();
        // Two messages are due: the delete question at index 0, then the save error at index 1.
        // The macro keeps the event loop running for up to five seconds, so a save that happens
        // after the command returns is still seen.
        QTRY_COMPARE_WITH_TIMEOUT(FMsg->Shown.size(), 2, 5000);
        const QString report = FMsg->Shown[1].Text;
        QCOMPARE(FMsg->Shown[1].Kind, TMsgKind::Error);
        QVERIFY2(report.contains(F->Dir.File(QLatin1String(ProjectsFileName))), qPrintable(report));
        QVERIFY2(report.contains(QLatin1String("Your changes are kept")), qPrintable(report));

        // Failing again is not news.
        ProjectBox()->setCurrentIndex(ProjectBox()->findText(QStringLiteral("Beta")));
        Panel()->btnDeleteProjectClick();
        // Forces another attempt at once, so its failure falls before the comparison. The log may
        // then gain the question for Beta but no second error report.
        frm->SaveStoresNow();
        QCOMPARE(FMsg->Texts(),
                 (QStringList{DeleteProjectQuestion("Zeta"), report, DeleteProjectQuestion("Beta")}));
        QCOMPARE(Panel()->Projects().Count(), 1);

        // Once the file can be written, every change kept in memory reaches it.
        QVERIFY(QDir(F->Dir.Path()).rmdir(QLatin1String(ProjectsFileName)));
        // Both deletions were made while saving failed. Finding Alpha alone shows that the retry
        // writes the whole current store, and the unchanged message count shows that it does so
        // silently.
        QCOMPARE(StoreNames(F->Saved<TDProjects>()), QStringList{"Alpha"});
        QCOMPARE(FMsg->Shown.size(), 3);
    }

    // ---- Start and exit with an unreadable store ------------------------------------------------

    void unreadableProjectsTurnProjectCommandsOff()
    {
        // A folder under the file's name makes loading fail, which is not the same as a missing
        // file: noFilesStartEmptyAndWriteBothAtExit expects a missing file to give an empty,
        // working store.
        QVERIFY(QDir(F->Dir.Path()).mkdir(QLatin1String(ProjectsFileName)));
        F->WriteDirectories("^A^http://a.example/^\r\n");
        TfrmMain* frm = MakeMain();
        QVERIFY(!frm->ProjectsLoaded());
        for (const char* name : {"btnAddProject", "btnEditProject", "btnDeleteProject"})
            QVERIFY2(!F->Control<QPushButton>(QLatin1String(name))->isEnabled(), name);
        for (const char* name : {"btnAddDirectory", "btnEditDirectory", "btnDeleteDirectory"})
            QVERIFY2(F->Control<QPushButton>(QLatin1String(name))->isEnabled(), name);
        QCOMPARE(Label("MainStatusPanel")->text(),
                 QStringLiteral("Projects.dat could not be read: projects cannot be changed in this run."));
        TModalScript<TfrmProject> script([](TfrmProject& dialog) { dialog.reject(); });
        // Calling the slot directly bypasses the disabled button, so the command itself has to
        // refuse. The wait that follows gives a dialog opened through the event loop time to
        // appear and be noticed.
        Panel()->btnAddProjectClick();
        QTest::qWait(50);
        QVERIFY(!script.Ran);
        F->Close();
        // Closing normally writes both stores. A store that was not loaded must be left out, or
        // its empty contents would replace what is on disk.
        QVERIFY(QFileInfo(F->Dir.File(QLatin1String(ProjectsFileName))).isDir());
    }

    // ---- Start and exit with an unreadable directory list ----------------------------------------

    void unreadableDirectoriesReportedAndKept_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("other pass phrase") << "passphrase";
        QTest::newRow("one flipped byte") << "flip";
    }

    void unreadableDirectoriesReportedAndKept()
    {
        QFETCH(QString, damage);
        const QByteArray settings = "[Settings]\r\nUpdateBaseURL=http://127.0.0.1:9/\r\n";
        if (damage == QLatin1String("passphrase")) {
            // The directory file is written under another pass phrase, then the settings are put
            // back before the window opens, so the program reads it with the wrong one. The
            // settings are reloaded after each write because they are held in memory.
            F->Dir.Write(QLatin1String(SettingsFileName), settings + "DataPassPhrase=someone else's\r\n");
            ReloadProgramSettings();
        }
        F->WriteDirectories("^Kept^http://kept.example/^Cat^Free^1^2^r^\r\n");
        if (damage == QLatin1String("passphrase")) {
            F->Dir.Write(QLatin1String(SettingsFileName), settings);
            ReloadProgramSettings();
        } else {
            QByteArray bytes = F->Dir.Read(QLatin1String(DirectoriesFileName));
            // Inverts the top bit of the middle byte, so the byte is sure to change: 0x41 would
            // become 0xC1. Loading has to notice damage to a single byte instead of accepting
            // altered records.
            bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x80);
            F->Dir.Write(QLatin1String(DirectoriesFileName), bytes);
        }
        // Taken after the damage is done. The comparison after closing is therefore with the
        // unreadable bytes, which must survive the run unchanged.
        const QByteArray before = F->Dir.Read(QLatin1String(DirectoriesFileName));

        MakeMain();
        int reports = 0;
        // Shown is not cleared after MakeMain, because the report is raised while the window
        // opens. Counting the matching texts allows other start messages but not a second report.
        for (const QString& text : FMsg->Texts())
            if (text.contains(QLatin1String("directory list")) &&
                text.contains(QLatin1String("left untouched")))
                ++reports;
        QCOMPARE(reports, 1);
        QCOMPARE(List()->model()->rowCount(), 0);
        QCOMPARE(Label("stpItems")->text(), QStringLiteral("0 directories listed"));
        QCOMPARE(F->Dir.PlainTwins(), QStringList());

        // Nothing added in this run could be saved, so the directory commands are off, and the status
        // bar says why; the project commands still work.
        for (const char* name : {"btnAddDirectory", "btnEditDirectory", "btnDeleteDirectory"})
            QVERIFY2(!F->Control<QPushButton>(QLatin1String(name))->isEnabled(), name);
        for (const char* name : {"btnAddProject", "btnEditProject", "btnDeleteProject"})
            QVERIFY2(F->Control<QPushButton>(QLatin1String(name))->isEnabled(), name);
        QCOMPARE(
            Label("MainStatusPanel")->text(),
            QStringLiteral("Directories.dat could not be read: directories cannot be changed in this run."));
        TModalScript<TfrmDirectory> script([](TfrmDirectory& dialog) { dialog.reject(); });
        Panel()->btnAddDirectoryClick();
        QTest::qWait(50);
        QVERIFY(!script.Ran);
        F->Close();
        QCOMPARE(F->Dir.Read(QLatin1String(DirectoriesFileName)), before);
        QCOMPARE(F->Dir.PlainTwins(), QStringList());
    }

    void noFilesStartEmptyAndWriteBothAtExit()
    {
        MakeMain();
        QCOMPARE(ProjectBox()->count(), 0);
        QCOMPARE(ProjectBox()->currentIndex(), -1);
        QCOMPARE(List()->model()->rowCount(), 0);
        QCOMPARE(Label("stpItems")->text(), QStringLiteral("0 directories listed"));
        // Closing writes both files even though nothing was added, so the next start finds them. A
        // store without records must still give a file that decrypts to empty text.
        F->Close();
        QVERIFY(F->Dir.Exists(QLatin1String(ProjectsFileName)));
        QVERIFY(F->Dir.Exists(QLatin1String(DirectoriesFileName)));
        QCOMPARE(F->DecryptedDirectories(), QByteArray());
    }
};

// Widgets need a QApplication, which this macro creates before it runs the tests. The class with
// Q_OBJECT is defined in a source file, so its generated moc code has to be included after it.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
