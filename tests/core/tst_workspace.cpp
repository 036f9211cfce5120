#include "support/TestSupport.h"

#include "base/UDataDir.h"
#include "store/TDirectoryListModel.h"
#include "workspace/TWorkspace.h"

#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(TSubmissionStatus)

namespace {

const QDateTime March1 = QDateTime(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC);

TDProject Project(const QString& name)
{
    TDProject project;
    project.ProjName = name;
    return project;
}

TDDirectory Directory(const QString& title, const QString& url)
{
    TDDirectory directory;
    directory.Title = title;
    directory.URL = url;
    return directory;
}

} // namespace

// The stores and the records kept in step, with no window: what each command leaves in the records, what
// Undo brings back, and what reaches the files.
class TestWorkspace : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTempProgramDir> FDir;
    std::unique_ptr<TWorkspace> W;

    // Shop and Blog (and a second Shop when asked), two directories of which "Alpha" is listed twice at one
    // address when asked; Shop has a record with a sending for Alpha, Blog one for Beta.
    void Seed(bool twinProject, bool twinDirectory)
    {
        for (const char* name : {"Shop", "Blog"})
            W->Projects().Add(std::make_unique<TDProject>(Project(QLatin1String(name))));
        if (twinProject)
            W->Projects().Add(std::make_unique<TDProject>(Project(QStringLiteral("Shop"))));
        W->Directories().Add(std::make_unique<TDDirectory>(Directory("Alpha", "http://alpha.example/")));
        W->Directories().Add(std::make_unique<TDDirectory>(Directory("Beta", "http://beta.example/")));
        if (twinDirectory)
            W->Directories().Add(std::make_unique<TDDirectory>(Directory("Alpha", "http://alpha.example/")));
        W->ListModel().Reload();
        QCOMPARE(W->Records().Open(), QString());
        QCOMPARE(
            W->Records().RecordSending("Shop", {"Alpha", "http://alpha.example/"}, {"T", {}, {}}, March1),
            TSendingOutcome::Recorded);
        QVERIFY(
            W->Records().SetStatus("Blog", {"Beta", "http://beta.example/"}, TSubmissionStatus::Approved));
    }
    TSubmissionStatus Status(const char* project, const char* title, const char* url) const
    {
        return W->Records().Record(QLatin1String(project), {QLatin1String(title), QLatin1String(url)}).Status;
    }

private slots:
    void init()
    {
        FDir = std::make_unique<TTempProgramDir>();
        W = std::make_unique<TWorkspace>(FDir->Path());
    }
    void cleanup()
    {
        W.reset();
        FDir.reset();
    }

    void recordsFollowEveryChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("twin");
        QTest::addColumn<TSubmissionStatus>("shopAlpha");    // Shop's record for Alpha afterwards
        QTest::addColumn<TSubmissionStatus>("storeAlpha");   // Store's (the renamed Shop's) record for Alpha
        QTest::addColumn<TSubmissionStatus>("shopAlphaPro"); // Shop's record for the edited Alpha
        const auto none = TSubmissionStatus::NotSubmitted;
        const auto sent = TSubmissionStatus::Submitted;
        QTest::newRow("a project renamed") << "rename project" << false << none << sent << none;
        QTest::newRow("a project deleted") << "delete project" << false << none << none << none;
        QTest::newRow("one of two projects of a name deleted")
            << "delete project" << true << sent << none << none;
        QTest::newRow("a directory edited") << "edit directory" << false << none << none << sent;
        QTest::newRow("a directory deleted") << "delete directory" << false << none << none << none;
        QTest::newRow("one of two directories of a key deleted")
            << "delete directory" << true << sent << none << none;
    }
    void recordsFollowEveryChange()
    {
        QFETCH(QString, change);
        QFETCH(bool, twin);
        QFETCH(TSubmissionStatus, shopAlpha);
        QFETCH(TSubmissionStatus, storeAlpha);
        QFETCH(TSubmissionStatus, shopAlphaPro);
        Seed(change.endsWith("project") && twin, change.endsWith("directory") && twin);
        QSignalSpy projects(W.get(), &TWorkspace::ProjectsChanged);
        QSignalSpy directories(W.get(), &TWorkspace::DirectoriesChanged);
        if (change == "rename project") {
            W->ReplaceProject(0, Project(QStringLiteral("Store")));
        } else if (change == "delete project") {
            W->DeleteProject(0);
        } else if (change == "edit directory") {
            W->ReplaceDirectory(0, Directory("Alpha Pro", "http://alpha.example/"));
        } else {
            W->DeleteDirectory(0);
        }
        QCOMPARE(projects.size() + directories.size(), 1);
        QCOMPARE(Status("Shop", "Alpha", "http://alpha.example/"), shopAlpha);
        QCOMPARE(Status("Store", "Alpha", "http://alpha.example/"), storeAlpha);
        QCOMPARE(Status("Shop", "Alpha Pro", "http://alpha.example/"), shopAlphaPro);
        QCOMPARE(Status("Blog", "Beta", "http://beta.example/"), TSubmissionStatus::Approved);
        QCOMPARE(W->ListModel().rowCount(), W->Directories().Count());
    }

    // Undo takes back the last sending first, then brings back the last deletion with its records and their
    // history; then there is nothing left to undo.
    void undoGoesBackOneStepAtATime()
    {
        Seed(false, false);
        QSignalSpy undoable(W.get(), &TWorkspace::UndoAvailable);
        W->DeleteProject(0); // Shop, with its sending for Alpha
        QCOMPARE(W->RecordSending("Blog", {"Alpha", "http://alpha.example/"}, {}), TSendingOutcome::Recorded);
        QVERIFY(W->CanUndo());

        TWorkspace::TUndone undone = W->Undo();
        QCOMPARE(undone.Kind, TWorkspace::TUndone::TKind::Sending);
        QCOMPARE(undone.Name, QStringLiteral("Alpha"));
        QCOMPARE(undone.Project, QStringLiteral("Blog"));
        QCOMPARE(Status("Blog", "Alpha", "http://alpha.example/"), TSubmissionStatus::NotSubmitted);

        undone = W->Undo();
        QCOMPARE(undone.Kind, TWorkspace::TUndone::TKind::Project);
        QCOMPARE(W->Projects().Record(undone.Position).ProjName, QStringLiteral("Shop"));
        const TSubmissionRecord back = W->Records().Record("Shop", {"Alpha", "http://alpha.example/"});
        QCOMPARE(back.Status, TSubmissionStatus::Submitted);
        QCOMPARE(back.Sendings.size(), 1);
        QCOMPARE(back.Lines.Title, QStringLiteral("T"));

        W->DeleteDirectory(1); // Beta, with Blog's record
        QCOMPARE(W->ListModel().rowCount(), 1);
        undone = W->Undo();
        QCOMPARE(undone.Kind, TWorkspace::TUndone::TKind::Directory);
        QCOMPARE(W->Directories().Record(undone.Position).Title, QStringLiteral("Beta"));
        QCOMPARE(W->ListModel().rowCount(), 2);
        QCOMPARE(Status("Blog", "Beta", "http://beta.example/"), TSubmissionStatus::Approved);

        QVERIFY(!W->CanUndo());
        QCOMPARE(W->Undo().Kind, TWorkspace::TUndone::TKind::Nothing);
        QCOMPARE(undoable.last().at(0).toBool(), false);
    }

    // Many directories deleted at once come back at once, with their records.
    void manyDeletedAtOnceComeBackAtOnce()
    {
        Seed(false, true); // Alpha, Beta, Alpha again
        W->DeleteDirectories({0, 1});
        QCOMPARE(W->Directories().Count(), 1);
        QCOMPARE(W->ListModel().rowCount(), 1);
        // The second Alpha is still listed: its records stay; Beta's go.
        QCOMPARE(Status("Shop", "Alpha", "http://alpha.example/"), TSubmissionStatus::Submitted);
        QCOMPARE(Status("Blog", "Beta", "http://beta.example/"), TSubmissionStatus::NotSubmitted);
        const TWorkspace::TUndone undone = W->Undo();
        QCOMPARE(undone.Kind, TWorkspace::TUndone::TKind::Directories);
        QCOMPARE(undone.Count, 2);
        QCOMPARE(W->Directories().Count(), 3);
        QCOMPARE(W->ListModel().rowCount(), 3);
        QCOMPARE(Status("Blog", "Beta", "http://beta.example/"), TSubmissionStatus::Approved);
    }

    // Only a store that was read is written back, and every change reaches its file.
    void changesReachTheFiles()
    {
        W->StartSaving(true, false);
        W->AddProject(Project(QStringLiteral("Shop")));
        W->AddDirectory(Directory("Alpha", "http://alpha.example/"));
        QCOMPARE(W->ListModel().rowCount(), 1);
        W->FlushSaves();
        QVERIFY(FDir->Read(QLatin1String(ProjectsFileName)).contains("Shop"));
        QVERIFY(!FDir->Exists(QLatin1String(DirectoriesFileName)));
        W->ReplaceProject(0, Project(QStringLiteral("Store")));
        W->StopSaving();
        QVERIFY(FDir->Read(QLatin1String(ProjectsFileName)).contains("Store"));
    }

    // Without usable records the commands still change the stores, and say what could not be kept.
    void withoutRecordsTheStoresStillChange()
    {
        W->Projects().Add(std::make_unique<TDProject>(Project(QStringLiteral("Shop"))));
        QSignalSpy failed(W.get(), &TWorkspace::RecordsFailed);
        W->DeleteProject(0);
        QCOMPARE(W->Projects().Count(), 0);
        QCOMPARE(W->RecordSending("Shop", {"Alpha", "http://alpha.example/"}, {}), TSendingOutcome::Failed);
        QCOMPARE(W->Undo().Kind, TWorkspace::TUndone::TKind::Project);
        QCOMPARE(W->Projects().Count(), 1);
        QVERIFY(failed.isEmpty()); // nothing was there to keep in step
    }
};

QTEST_GUILESS_MAIN(TestWorkspace)
#include "tst_workspace.moc"
