#include "support/ModalDialogs.h"
#include "support/ScriptedMessageDialog.h"
#include "support/TestSupport.h"

#include "app/FMain.h"
#include "store/UDataFiles.h"
#include "store/ui/FDirectory.h"
#include "store/ui/FProject.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <map>

namespace {

const QString DeleteProjectQuestion = QStringLiteral("Are you sure to delete the current project?");
const QString DeleteDirectoryQuestion = QStringLiteral("Are you sure to delete the current directory?");

QStringList ComboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

QStringList RowCells(const QTreeWidgetItem* row)
{
    QStringList cells;
    for (int column = 0; column <= DirectoryUrlColumn; ++column)
        cells.append(row->text(column));
    return cells;
}

QStringList Captions(const QTreeWidget* list)
{
    QStringList captions;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        captions.append(list->topLevelItem(i)->text(0));
    return captions;
}

QString SelectedCaption(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

QStringList StoreTitles(const TDDirectories& store)
{
    QStringList titles;
    for (int i = 0; i < store.Count(); ++i)
        titles.append(store.Record(i).Title);
    return titles;
}

QStringList StoreNames(const TDProjects& store)
{
    QStringList names;
    for (int i = 0; i < store.Count(); ++i)
        names.append(store.Record(i).ProjName);
    return names;
}

void SelectRow(QTreeWidget* list, int index)
{
    list->setCurrentItem(list->topLevelItem(index));
    list->topLevelItem(index)->setSelected(true);
}

} // namespace

class TestCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTempProgramDir> FDir;
    TScriptedMessageDialog* FMsg = nullptr;

    void WriteProjects(const QStringList& names)
    {
        QByteArray content;
        for (const QString& name : names)
            content += "^" + name.toUtf8() + "^First^Last^\r\n";
        FDir->Write(QLatin1String(ProjectsFileName), content);
    }

    void WriteDirectories(const QByteArray& plain)
    {
        WriteDataFile(FDir->File(QLatin1String(DirectoriesFileName)), plain);
    }

    QByteArray DecryptedDirectories()
    {
        QByteArray content;
        ReadDataFile(FDir->File(QLatin1String(DirectoriesFileName)), content);
        return content;
    }

    std::unique_ptr<TfrmMain> MakeMain()
    {
        auto messages = std::make_unique<TScriptedMessageDialog>();
        FMsg = messages.get();
        return std::make_unique<TfrmMain>(std::move(messages));
    }

    // Zeta, Alpha, Beta in store order; A, B, C as directories.
    std::unique_ptr<TfrmMain> MakeStandardMain()
    {
        WriteProjects({"Zeta", "Alpha", "Beta"});
        WriteDirectories("^A^http://a.example/^Cat z^Free^3^300^res-a^\r\n"
                         "^B^http://b.example/^Cat y^Paid^2^200^^\r\n"
                         "^C^http://c.example/^Cat x^Free^1^100^res-c^\r\n");
        return MakeMain();
    }

private slots:
    void init()
    {
        FDir = std::make_unique<TTempProgramDir>();
        // The start-up timer's network work must never leave this machine.
        FDir->Write(QLatin1String(SettingsFileName), "[Settings]\r\nUpdateBaseURL=http://127.0.0.1:9/\r\n");
        ReloadProgramSettings();
    }
    void cleanup()
    {
        FDir.reset();
        ReloadProgramSettings();
    }

    // ---- Projects -------------------------------------------------------------------------------

    void deleteProjectSelectsByStorePosition_data()
    {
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
        auto frm = MakeStandardMain();
        QCOMPARE(ComboItems(frm->cbxProjects), (QStringList{"Alpha", "Beta", "Zeta"}));
        frm->cbxProjects->setCurrentIndex(frm->cbxProjects->findText(deleted));
        FMsg->Shown.clear();

        frm->btnDeleteProjectClick();
        QCOMPARE(FMsg->Texts(), QStringList{DeleteProjectQuestion});
        QCOMPARE(FMsg->Shown.first().Kind, TMsgKind::Information);
        QCOMPARE(FMsg->Shown.first().Buttons, TMsgButtons::OkCancel);
        QCOMPARE(ComboItems(frm->cbxProjects), remaining);
        QCOMPARE(frm->cbxProjects->currentText(), selected);
        QVERIFY(!StoreNames(frm->Projects).contains(deleted));
        QCOMPARE(frm->Projects.Count(), 2);
    }

    void deleteProjectRefusedOrImpossible()
    {
        auto frm = MakeStandardMain();
        FMsg->Shown.clear();
        FMsg->Answers = {mrCancel};
        frm->btnDeleteProjectClick();
        QCOMPARE(FMsg->Texts(), QStringList{DeleteProjectQuestion});
        QCOMPARE(frm->Projects.Count(), 3);
        QCOMPARE(frm->cbxProjects->currentText(), QStringLiteral("Alpha"));

        FMsg->Shown.clear();
        frm->cbxProjects->setCurrentIndex(-1);
        frm->btnDeleteProjectClick();
        QVERIFY(FMsg->Shown.isEmpty());
        QCOMPARE(frm->Projects.Count(), 3);
    }

    void deleteOnlyProjectLeavesEmptySelector()
    {
        WriteProjects({"Solo"});
        auto frm = MakeMain();
        frm->btnDeleteProjectClick();
        QCOMPARE(frm->Projects.Count(), 0);
        QCOMPARE(frm->cbxProjects->count(), 0);
        QCOMPARE(frm->cbxProjects->currentIndex(), -1);
    }

    void addProjectRefillsAndSelects_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pressOk");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("messages");
        const QStringList three = {"Alpha", "Beta", "Zeta"};
        QTest::newRow("ok, new name")
            << "gamma" << true << QStringList{"Alpha", "Beta", "gamma", "Zeta"} << "gamma" << QStringList{};
        QTest::newRow("cancel, new name") << "Gamma" << false << three << "" << QStringList{};
        QTest::newRow("cancel, existing name") << "bETA" << false << three << "Beta" << QStringList{};
        QTest::newRow("ok refused as existing, then cancel")
            << "zeta" << true << three << "Zeta"
            << QStringList{"This project name already exists. Please specify a new name."};
    }

    void addProjectRefillsAndSelects()
    {
        QFETCH(QString, typed);
        QFETCH(bool, pressOk);
        QFETCH(QStringList, items);
        QFETCH(QString, selected);
        QFETCH(QStringList, messages);
        auto frm = MakeStandardMain();
        FMsg->Shown.clear();
        TModalScript<TfrmProject> script([&](TfrmProject& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Project"));
            QTest::keyClicks(dialog.edtProjName, typed);
            dialog.edtFirstName->setText(QStringLiteral("Typed"));
            if (pressOk)
                QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
            if (dialog.isVisible())
                QTest::mouseClick(dialog.bsSkinButton2, Qt::LeftButton);
        });
        frm->btnAddProjectClick();
        QVERIFY(script.Ran);
        QCOMPARE(FMsg->Texts(), messages);
        QCOMPARE(ComboItems(frm->cbxProjects), items);
        QCOMPARE(frm->cbxProjects->currentText(), selected);
        QCOMPARE(frm->Projects.Count(), items.size());
    }

    void editProjectRenames_data()
    {
        QTest::addColumn<bool>("pressOk");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("ok") << true << QStringList{"Beta", "Omega", "Zeta"} << "Omega"
                            << QStringList{"Zeta", "Omega", "Beta"};
        QTest::newRow("cancel") << false << QStringList{"Alpha", "Beta", "Zeta"} << ""
                                << QStringList{"Zeta", "Alpha", "Beta"};
    }

    void editProjectRenames()
    {
        QFETCH(bool, pressOk);
        QFETCH(QStringList, items);
        QFETCH(QString, selected);
        QFETCH(QStringList, stored);
        auto frm = MakeStandardMain();
        QCOMPARE(frm->cbxProjects->currentText(), QStringLiteral("Alpha"));
        TModalScript<TfrmProject> script([&](TfrmProject& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Project"));
            QCOMPARE(dialog.EditIndex, 1);
            QCOMPARE(dialog.edtFirstName->text(), QStringLiteral("First"));
            dialog.edtProjName->setText(QStringLiteral("Omega"));
            QTest::mouseClick(pressOk ? dialog.bsSkinButton1 : dialog.bsSkinButton2, Qt::LeftButton);
        });
        frm->btnEditProjectClick();
        QVERIFY(script.Ran);
        QCOMPARE(ComboItems(frm->cbxProjects), items);
        QCOMPARE(frm->cbxProjects->currentText(), selected);
        QCOMPARE(StoreNames(frm->Projects), stored);
    }

    void editProjectWithNothingSelectedOpensNothing()
    {
        auto frm = MakeStandardMain();
        frm->cbxProjects->setCurrentIndex(-1);
        TModalScript<TfrmProject> script([](TfrmProject& dialog) { dialog.reject(); });
        frm->btnEditProjectClick();
        QVERIFY(!script.Ran);
    }

    // ---- Directories ----------------------------------------------------------------------------

    void addDirectoryAppendsSelectedRow()
    {
        auto frm = MakeStandardMain();
        const QString status = frm->stpItems->text();
        QCOMPARE(status, QStringLiteral("3 directories listed"));
        TModalScript<TfrmDirectory> script([](TfrmDirectory& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Directory"));
            QTest::keyClicks(dialog.edtTitle, QStringLiteral("New ^Dir"));
            dialog.edtURL->setText(QStringLiteral("http://new.example/add"));
            dialog.edtCategory->setText(QStringLiteral("Cat n"));
            dialog.edtType->setText(QStringLiteral("Free"));
            dialog.edtPageRank->setText(QStringLiteral("n/a"));
            dialog.edtAlexaRank->setText(QStringLiteral("42"));
            QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        });
        frm->btnAddDirectoryClick();
        QVERIFY(script.Ran);
        QCOMPARE(frm->lvwItems->topLevelItemCount(), 4);
        QTreeWidgetItem* last = frm->lvwItems->topLevelItem(3);
        QCOMPARE(RowCells(last),
                 (QStringList{"New Dir", "Cat n", "Free", "n/a", "42", "http://new.example/add"}));
        QCOMPARE(frm->lvwItems->selectedItems(), QList<QTreeWidgetItem*>{last});
        QCOMPARE(StoreTitles(frm->Directories), (QStringList{"A", "B", "C", "New Dir"}));
        QCOMPARE(frm->Directories.Record(3).Reserved, QString());
        QCOMPARE(frm->stpItems->text(), QStringLiteral("4 directories listed"));
    }

    void addDirectoryCancelOrRefusedChangesNothing_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("cancel") << "Fresh" << QStringList{};
        QTest::newRow("existing title, then cancel")
            << "b" << QStringList{"This directory name already exists. Please specify a new name."};
        QTest::newRow("blank title, then cancel") << "  " << QStringList{"Please specify a directory name!"};
    }

    void addDirectoryCancelOrRefusedChangesNothing()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, messages);
        auto frm = MakeStandardMain();
        FMsg->Shown.clear();
        TModalScript<TfrmDirectory> script([&](TfrmDirectory& dialog) {
            dialog.edtTitle->setText(title);
            if (!messages.isEmpty())
                QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
            QVERIFY(dialog.isVisible());
            QTest::mouseClick(dialog.bsSkinButton2, Qt::LeftButton);
        });
        frm->btnAddDirectoryClick();
        QVERIFY(script.Ran);
        QCOMPARE(FMsg->Texts(), messages);
        QCOMPARE(Captions(frm->lvwItems), (QStringList{"A", "B", "C"}));
        QCOMPARE(frm->Directories.Count(), 3);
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
        auto frm = MakeStandardMain();
        SelectRow(frm->lvwItems, 1);
        TModalScript<TfrmDirectory> script([&](TfrmDirectory& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Directory"));
            QCOMPARE(dialog.EditIndex, 1);
            QCOMPARE(dialog.edtURL->text(), QStringLiteral("http://b.example/"));
            dialog.edtTitle->setText(QStringLiteral("Bee"));
            dialog.edtURL->setText(QStringLiteral("http://bee.example/"));
            dialog.edtPageRank->setText(QStringLiteral("5"));
            QTest::mouseClick(pressOk ? dialog.bsSkinButton1 : dialog.bsSkinButton2, Qt::LeftButton);
        });
        frm->btnEditDirectoryClick();
        QVERIFY(script.Ran);
        QCOMPARE(RowCells(frm->lvwItems->topLevelItem(1)), cells);
        QCOMPARE(frm->Directories.Record(1).Title, storedTitle);
        QCOMPARE(frm->Directories.Key(1), storedTitle.toUpper());
        QCOMPARE(frm->Directories.Count(), 3);
    }

    void editDirectoryKeepsReservedUpToTheFile()
    {
        auto frm = MakeStandardMain();
        SelectRow(frm->lvwItems, 2);
        TModalScript<TfrmDirectory> script([](TfrmDirectory& dialog) {
            dialog.edtCategory->setText(QStringLiteral("Changed"));
            QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        });
        frm->btnEditDirectoryClick();
        QVERIFY(script.Ran);
        frm.reset();
        QCOMPARE(DecryptedDirectories(), QByteArray("^A^http://a.example/^Cat z^Free^3^300^res-a^\r\n"
                                                    "^B^http://b.example/^Cat y^Paid^2^200^^\r\n"
                                                    "^C^http://c.example/^Changed^Free^1^100^res-c^\r\n"));
    }

    void deleteDirectorySelectsByStorePosition_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<QString>("selected");
        QTest::newRow("first row") << 0 << QStringList{"B", "C"} << "B";
        QTest::newRow("middle row") << 1 << QStringList{"A", "C"} << "C";
        QTest::newRow("last row selects the new last row") << 2 << QStringList{"A", "B"} << "B";
    }

    void deleteDirectorySelectsByStorePosition()
    {
        QFETCH(int, row);
        QFETCH(QStringList, remaining);
        QFETCH(QString, selected);
        auto frm = MakeStandardMain();
        SelectRow(frm->lvwItems, row);
        FMsg->Shown.clear();
        frm->btnDeleteDirectoryClick();
        QCOMPARE(FMsg->Texts(), QStringList{DeleteDirectoryQuestion});
        QCOMPARE(FMsg->Shown.first().Kind, TMsgKind::Information);
        QCOMPARE(FMsg->Shown.first().Buttons, TMsgButtons::OkCancel);
        QCOMPARE(Captions(frm->lvwItems), remaining);
        QCOMPARE(StoreTitles(frm->Directories), remaining);
        QCOMPARE(SelectedCaption(frm->lvwItems), selected);
        QCOMPARE(frm->stpItems->text(), QStringLiteral("2 directories listed"));
    }

    void deleteDirectoryRefusedOrImpossible()
    {
        auto frm = MakeStandardMain();
        FMsg->Shown.clear();
        frm->lvwItems->clearSelection();
        frm->btnDeleteDirectoryClick();
        QVERIFY(FMsg->Shown.isEmpty());

        SelectRow(frm->lvwItems, 0);
        FMsg->Answers = {mrCancel};
        frm->btnDeleteDirectoryClick();
        QCOMPARE(FMsg->Texts(), QStringList{DeleteDirectoryQuestion});
        QCOMPARE(Captions(frm->lvwItems), (QStringList{"A", "B", "C"}));
        QCOMPARE(frm->Directories.Count(), 3);

        // A row whose record is not in the store stays where it is, even with a stored record's title.
        TDDirectory stray;
        stray.Title = QStringLiteral("A");
        frm->AddDirectoryRow(stray);
        SelectRow(frm->lvwItems, 3);
        frm->btnDeleteDirectoryClick();
        QCOMPARE(frm->lvwItems->topLevelItemCount(), 4);
        QCOMPARE(frm->Directories.Count(), 3);
    }

    void deleteOnlyDirectoryEmptiesList()
    {
        WriteDirectories("^Solo^http://solo.example/^\r\n");
        auto frm = MakeMain();
        SelectRow(frm->lvwItems, 0);
        frm->btnDeleteDirectoryClick();
        QCOMPARE(frm->lvwItems->topLevelItemCount(), 0);
        QCOMPARE(frm->Directories.Count(), 0);
        QVERIFY(frm->lvwItems->selectedItems().isEmpty());
    }

    void sameTitleRowsActOnTheirOwnRecord()
    {
        WriteDirectories("^Twin^http://first.example/^One^\r\n^Twin^http://second.example/^Two^\r\n");
        auto frm = MakeMain();
        SelectRow(frm->lvwItems, 1);
        TModalScript<TfrmDirectory> script([](TfrmDirectory& dialog) {
            QCOMPARE(dialog.EditIndex, 1);
            QCOMPARE(dialog.edtURL->text(), QStringLiteral("http://second.example/"));
            dialog.edtCategory->setText(QStringLiteral("Edited"));
            QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        });
        frm->btnEditDirectoryClick();
        QVERIFY(script.Ran);
        QCOMPARE(frm->Directories.Record(0).Category, QStringLiteral("One"));
        QCOMPARE(frm->Directories.Record(1).Category, QStringLiteral("Edited"));
        QCOMPARE(frm->lvwItems->topLevelItem(0)->text(1), QStringLiteral("One"));
        QCOMPARE(frm->lvwItems->topLevelItem(1)->text(1), QStringLiteral("Edited"));

        SelectRow(frm->lvwItems, 1);
        frm->btnDeleteDirectoryClick();
        QCOMPARE(frm->Directories.Count(), 1);
        QCOMPARE(frm->Directories.Record(0).URL, QStringLiteral("http://first.example/"));
        QCOMPARE(frm->lvwItems->topLevelItemCount(), 1);
        QCOMPARE(frm->lvwItems->topLevelItem(0)->text(DirectoryUrlColumn),
                 QStringLiteral("http://first.example/"));
        frm.reset();
        QCOMPARE(DecryptedDirectories(), QByteArray("^Twin^http://first.example/^One^^^^^\r\n"));
    }

    void sortedListActsOnRowsOwnRecord()
    {
        auto frm = MakeStandardMain();
        frm->lvwItemsColumnClick(1); // Category ascending: Cat x (C), Cat y (B), Cat z (A)
        QCOMPARE(Captions(frm->lvwItems), (QStringList{"C", "B", "A"}));

        SelectRow(frm->lvwItems, 0);
        TModalScript<TfrmDirectory> script([](TfrmDirectory& dialog) {
            QCOMPARE(dialog.edtURL->text(), QStringLiteral("http://c.example/"));
            dialog.edtType->setText(QStringLiteral("Paid"));
            QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        });
        frm->btnEditDirectoryClick();
        QVERIFY(script.Ran);
        QCOMPARE(frm->Directories.Record(2).Type, QStringLiteral("Paid"));
        QCOMPARE(frm->lvwItems->topLevelItem(0)->text(2), QStringLiteral("Paid"));
        QCOMPARE(frm->lvwItems->topLevelItem(0)->text(DirectoryUrlColumn),
                 QStringLiteral("http://c.example/"));

        // C is store position 2: with two rows left, row 1 is selected.
        SelectRow(frm->lvwItems, 0);
        frm->btnDeleteDirectoryClick();
        QCOMPARE(StoreTitles(frm->Directories), (QStringList{"A", "B"}));
        QCOMPARE(Captions(frm->lvwItems), (QStringList{"B", "A"}));
        QCOMPARE(SelectedCaption(frm->lvwItems), QStringLiteral("A"));
    }

    void numericSortFollowsEditedValues()
    {
        auto frm = MakeStandardMain();
        frm->lvwItemsColumnClick(3); // PR ascending: C (1), B (2), A (3)
        QCOMPARE(Captions(frm->lvwItems), (QStringList{"C", "B", "A"}));
        SelectRow(frm->lvwItems, 0);
        TModalScript<TfrmDirectory> script([](TfrmDirectory& dialog) {
            dialog.edtPageRank->setText(QStringLiteral("9"));
            QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        });
        frm->btnEditDirectoryClick();
        QVERIFY(script.Ran);
        frm->lvwItemsColumnClick(4);
        frm->lvwItemsColumnClick(3); // PR again, in the same (ascending) direction
        QCOMPARE(Captions(frm->lvwItems), (QStringList{"B", "A", "C"}));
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
        QTest::newRow("btnDeleteProject") << "btnDeleteProject" << DeleteProjectQuestion << "";
        QTest::newRow("btnAddDirectory") << "btnAddDirectory"
                                         << ""
                                         << "Add Directory";
        QTest::newRow("btnEditDirectory") << "btnEditDirectory"
                                          << ""
                                          << "Edit Directory";
        QTest::newRow("btnDeleteDirectory") << "btnDeleteDirectory" << DeleteDirectoryQuestion << "";
    }

    void buttonsRunTheirCommands()
    {
        QFETCH(QString, button);
        QFETCH(QString, question);
        QFETCH(QString, dialogTitle);
        auto frm = MakeStandardMain();
        SelectRow(frm->lvwItems, 0);
        FMsg->Shown.clear();
        FMsg->Answers = {mrCancel};
        QString shownTitle;
        TModalScript<QDialog> script([&](QDialog& dialog) {
            shownTitle = dialog.windowTitle();
            dialog.reject();
        });
        QTest::mouseClick(frm->findChild<QPushButton*>(button), Qt::LeftButton);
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
        WriteProjects({"Alpha", longName});
        auto frm = MakeMain();
        frm->cbxProjects->setCurrentIndex(frm->cbxProjects->findText(longName));
        TModalScript<TfrmProject> script([&](TfrmProject& dialog) {
            QCOMPARE(dialog.edtProjName->text(), longName);
            dialog.edtCity->setText(QStringLiteral("Bern"));
            QTest::mouseClick(pressOk ? dialog.bsSkinButton1 : dialog.bsSkinButton2, Qt::LeftButton);
        });
        frm->btnEditProjectClick();
        QVERIFY(script.Ran);
        QCOMPARE(frm->cbxProjects->currentText(), longName);
        QCOMPARE(StoreNames(frm->Projects), (QStringList{"Alpha", longName}));
        QCOMPARE(frm->Projects.Key(1), UpperAscii(longName));
        QCOMPARE(frm->Projects.Record(1).City, pressOk ? QStringLiteral("Bern") : QString());
    }

    // ---- Every change reaches its file while the program runs -----------------------------------

    void eachCommandSavesItsStore_data()
    {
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
        auto frm = MakeStandardMain();
        const QByteArray before = FDir->Read(file);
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
        SelectRow(frm->lvwItems, 1);
        const std::map<QString, void (TfrmMain::*)()> commands = {
            {"add project", &TfrmMain::btnAddProjectClick},
            {"edit project", &TfrmMain::btnEditProjectClick},
            {"delete project", &TfrmMain::btnDeleteProjectClick},
            {"add directory", &TfrmMain::btnAddDirectoryClick},
            {"edit directory", &TfrmMain::btnEditDirectoryClick},
            {"delete directory", &TfrmMain::btnDeleteDirectoryClick},
        };
        (frm.get()->*commands.at(command))();

        // Written while the window is still open, without waiting for the program to end.
        QTRY_VERIFY_WITH_TIMEOUT(FDir->Read(file) != before, 5000);
        if (file == QLatin1String(ProjectsFileName)) {
            TDProjects reloaded;
            reloaded.LoadAll();
            QCOMPARE(StoreNames(reloaded), saved);
        } else {
            TDDirectories reloaded;
            reloaded.LoadAll();
            QCOMPARE(StoreTitles(reloaded), saved);
        }
        QVERIFY(FDir->PlainTwins().isEmpty());
    }

    void failedSaveReportedOnceAndRetried()
    {
        auto frm = MakeStandardMain();
        // The file's place is taken by a folder: no save can replace it.
        QVERIFY(QFile::remove(FDir->File(QLatin1String(ProjectsFileName))));
        QVERIFY(QDir(FDir->Path()).mkdir(QLatin1String(ProjectsFileName)));
        FMsg->Shown.clear();
        frm->cbxProjects->setCurrentIndex(frm->cbxProjects->findText(QStringLiteral("Zeta")));
        frm->btnDeleteProjectClick();
        QTRY_COMPARE_WITH_TIMEOUT(FMsg->Shown.size(), 2, 5000);
        const QString report = FMsg->Shown[1].Text;
        QCOMPARE(FMsg->Shown[1].Kind, TMsgKind::Error);
        QVERIFY2(report.contains(FDir->File(QLatin1String(ProjectsFileName))), qPrintable(report));
        QVERIFY2(report.contains(QLatin1String("Your changes are kept")), qPrintable(report));

        // Failing again is not news.
        frm->cbxProjects->setCurrentIndex(frm->cbxProjects->findText(QStringLiteral("Beta")));
        frm->btnDeleteProjectClick();
        frm->SaveStoresNow();
        QCOMPARE(FMsg->Texts(), (QStringList{DeleteProjectQuestion, report, DeleteProjectQuestion}));
        QCOMPARE(frm->Projects.Count(), 1);

        // Once the file can be written, every change kept in memory reaches it.
        QVERIFY(QDir(FDir->Path()).rmdir(QLatin1String(ProjectsFileName)));
        frm->SaveStoresNow();
        TDProjects reloaded;
        reloaded.LoadAll();
        QCOMPARE(StoreNames(reloaded), QStringList{"Alpha"});
        QCOMPARE(FMsg->Shown.size(), 3);
    }

    // ---- Start and exit with an unreadable store ------------------------------------------------

    void unreadableProjectsTurnProjectCommandsOff()
    {
        QVERIFY(QDir(FDir->Path()).mkdir(QLatin1String(ProjectsFileName)));
        WriteDirectories("^A^http://a.example/^\r\n");
        auto frm = MakeMain();
        QVERIFY(!frm->ProjectsLoaded());
        for (const char* name : {"btnAddProject", "btnEditProject", "btnDeleteProject"})
            QVERIFY2(!frm->findChild<QPushButton*>(QLatin1String(name))->isEnabled(), name);
        for (const char* name : {"btnAddDirectory", "btnEditDirectory", "btnDeleteDirectory"})
            QVERIFY2(frm->findChild<QPushButton*>(QLatin1String(name))->isEnabled(), name);
        QCOMPARE(frm->findChild<QLabel*>("MainStatusPanel")->text(),
                 QStringLiteral("Projects.dat could not be read: projects cannot be changed in this run."));
        TModalScript<TfrmProject> script([](TfrmProject& dialog) { dialog.reject(); });
        frm->btnAddProjectClick();
        QTest::qWait(50);
        QVERIFY(!script.Ran);
        frm.reset();
        QVERIFY(QFileInfo(FDir->File(QLatin1String(ProjectsFileName))).isDir());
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
            FDir->Write(QLatin1String(SettingsFileName), settings + "DataPassPhrase=someone else's\r\n");
            ReloadProgramSettings();
        }
        WriteDirectories("^Kept^http://kept.example/^Cat^Free^1^2^r^\r\n");
        if (damage == QLatin1String("passphrase")) {
            FDir->Write(QLatin1String(SettingsFileName), settings);
            ReloadProgramSettings();
        } else {
            QByteArray bytes = FDir->Read(QLatin1String(DirectoriesFileName));
            bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x80);
            FDir->Write(QLatin1String(DirectoriesFileName), bytes);
        }
        const QByteArray before = FDir->Read(QLatin1String(DirectoriesFileName));

        auto frm = MakeMain();
        int reports = 0;
        for (const QString& text : FMsg->Texts())
            if (text.contains(QLatin1String("directory list")) &&
                text.contains(QLatin1String("left untouched")))
                ++reports;
        QCOMPARE(reports, 1);
        QCOMPARE(frm->lvwItems->topLevelItemCount(), 0);
        QCOMPARE(frm->stpItems->text(), QStringLiteral("0 directories listed"));
        QCOMPARE(FDir->PlainTwins(), QStringList());

        // Nothing added in this run could be saved, so the directory commands are off, and the status
        // bar says why; the project commands still work.
        for (const char* name : {"btnAddDirectory", "btnEditDirectory", "btnDeleteDirectory"})
            QVERIFY2(!frm->findChild<QPushButton*>(QLatin1String(name))->isEnabled(), name);
        for (const char* name : {"btnAddProject", "btnEditProject", "btnDeleteProject"})
            QVERIFY2(frm->findChild<QPushButton*>(QLatin1String(name))->isEnabled(), name);
        QCOMPARE(
            frm->findChild<QLabel*>("MainStatusPanel")->text(),
            QStringLiteral("Directories.dat could not be read: directories cannot be changed in this run."));
        TModalScript<TfrmDirectory> script([](TfrmDirectory& dialog) { dialog.reject(); });
        frm->btnAddDirectoryClick();
        QTest::qWait(50);
        QVERIFY(!script.Ran);
        frm.reset();
        QCOMPARE(FDir->Read(QLatin1String(DirectoriesFileName)), before);
        QCOMPARE(FDir->PlainTwins(), QStringList());
    }

    void noFilesStartEmptyAndWriteBothAtExit()
    {
        auto frm = MakeMain();
        QCOMPARE(frm->cbxProjects->count(), 0);
        QCOMPARE(frm->cbxProjects->currentIndex(), -1);
        QCOMPARE(frm->lvwItems->topLevelItemCount(), 0);
        QCOMPARE(frm->stpItems->text(), QStringLiteral("0 directories listed"));
        frm.reset();
        QVERIFY(FDir->Exists(QLatin1String(ProjectsFileName)));
        QVERIFY(FDir->Exists(QLatin1String(DirectoriesFileName)));
        QCOMPARE(DecryptedDirectories(), QByteArray());
    }
};

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
