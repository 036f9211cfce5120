// Times the directory panel of the main window on a large agency's data: 20,000 directories, 1,000 projects
// and 50,000 submission records. A change of project (the Status column and the count anew), one keystroke in
// the filter box, and a click on a header with 200,000 rows, each up to the list painted again.
//
//   bench_directorypanel [runs]      prints min and median per step (the window's start is bench_startup's)

#include "app/FMain.h"
#include "app/TQuillonApplication.h"
#include "base/USettings.h"
#include "bench/BenchSupport.h"
#include "bench/SampleRecords.h"
#include "records/USubmissions.h"
#include "store/ui/TDirectoryPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int DirectoryCount = 20000;
constexpr int ProjectCount = 1000;
constexpr int RecordCount = 50000;
constexpr int SortRowCount = 200000;

class TPrintedMessages : public TMessageDialog
{
public:
    TModalResult Show(const QString& text, TMsgKind, TMsgButtons) override
    {
        std::printf("message: %s\n", qPrintable(text));
        return mrOk;
    }
};

// The program folder as the user's files make it: directories and projects saved through the stores, the
// records in Submissions.db.
void WriteDirectories(int count)
{
    TDDirectories directories;
    directories.Reserve(count);
    for (int i = 0; i < count; ++i)
        directories.Add(SampleDirectory(i, count));
    directories.SaveAll();
}

void WriteProgramFolder(const QString& dir)
{
    WriteDirectories(DirectoryCount);
    TDProjects projects;
    for (int p = 0; p < ProjectCount; ++p) {
        auto project = std::make_unique<TDProject>();
        project->ProjName = SampleProjectName(p);
        projects.Add(std::move(project));
    }
    projects.SaveAll();
    TDDirectories saved;
    saved.LoadAll();
    WriteSampleRecords(dir, saved, ProjectCount, RecordCount);
}

double Ms(qint64 ns)
{
    return double(ns) / 1e6;
}

template <typename TStep> double Timed(QTreeView* list, TStep step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    list->viewport()->repaint();
    QApplication::processEvents();
    return Ms(timer.nsecsElapsed());
}

void PrintFigures(const char* name, std::vector<double> ms, const char* goal = "")
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s min %8.2f ms   median %8.2f ms   max %8.2f ms   (%zu runs)%s\n", name, ms.front(),
                ms[ms.size() / 2], ms.back(), ms.size(), goal);
}

} // namespace

int main(int argc, char** argv)
{
    TQuillonApplication::PrepareEnvironment();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir dir;
    KeepWindowStateIn(dir.path());
    UseOfflineProgramFolder(dir.path());

    QElapsedTimer made;
    made.start();
    WriteProgramFolder(dir.path());
    std::printf("%d directories, %d projects, %d records (written in %.0f ms)\n", DirectoryCount,
                ProjectCount, RecordCount, Ms(made.nsecsElapsed()));

    auto window = std::make_unique<TfrmMain>(std::make_unique<TPrintedMessages>());
    window->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    auto* list = window->findChild<QTreeView*>(QStringLiteral("lvwItems"));
    auto* projects = window->findChild<QComboBox*>(QStringLiteral("cbxProjects"));
    auto* filter = window->findChild<QLineEdit*>(QStringLiteral("edtFilter"));
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return 1;

    std::vector<double> changes;
    for (int run = 0; run < runs; ++run)
        changes.push_back(Timed(list, [&] { projects->setCurrentIndex((run * 137 + 1) % ProjectCount); }));
    PrintFigures("project change", changes);

    // One more letter in the box each time, then the box emptied again (not timed).
    std::vector<double> keystrokes;
    for (int run = 0; run < runs; ++run) {
        filter->clear();
        QTest::keyClicks(filter, QStringLiteral("director"));
        keystrokes.push_back(Timed(list, [&] { QTest::keyClick(filter, Qt::Key_Y); }));
    }
    PrintFigures("filter keystroke", keystrokes, "   goal: within a frame (16 ms)");
    filter->clear();

    // The same window on a list of 200,000, read at its start.
    window.reset();
    WriteDirectories(SortRowCount);
    window = std::make_unique<TfrmMain>(std::make_unique<TPrintedMessages>());
    window->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    auto* panel = window->findChild<TDirectoryPanel*>(QStringLiteral("panDirectories"));
    list = window->findChild<QTreeView*>(QStringLiteral("lvwItems"));
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return 1;
    // Every column once a run, ascending and then descending (the second click only reverses).
    std::vector<double> sorts, reversals;
    for (int run = 0; run < runs; ++run)
        for (int column = 0; column < 5; ++column) {
            sorts.push_back(Timed(list, [&] { panel->lvwItemsColumnClick(column); }));
            reversals.push_back(Timed(list, [&] { panel->lvwItemsColumnClick(column); }));
        }
    PrintFigures("header click, 200,000 rows", sorts, "   goal: <= 150 ms");
    PrintFigures("second click (reverse)", reversals);
    std::printf("rows listed: %d\n", list->model()->rowCount());
    return 0;
}
