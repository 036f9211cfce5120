// Times the directory panel of the main window on a large agency's data: 20,000 directories, 1,000 projects
// and 50,000 submission records. A change of project (the Status column and the count anew), one keystroke in
// the filter box, and a click on a header with 200,000 rows, each up to the list painted again.
//
//   bench_directorypanel [runs]      prints min and median per step (the window's start is bench_startup's)

#include "app/FMain.h"
#include "bench/BenchSupport.h"
#include "store/USettings.h"
#include "store/USubmissions.h"
#include "store/UUtils.h"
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

std::unique_ptr<TDDirectory> MakeDirectory(int i)
{
    return SampleDirectory(i, DirectoryCount);
}

QString ProjectName(int p)
{
    return QStringLiteral("Project %1").arg(p, 4, 10, QLatin1Char('0'));
}

// 50 directories a project, spread over the list, with every status but Not submitted.
void WriteRecords(const QString& dir, const TDDirectories& directories)
{
    TSubmissionRecords records(dir);
    const QString failure = records.Open();
    if (!failure.isEmpty()) {
        std::printf("message: %s\n", qPrintable(failure));
        return;
    }
    const int perProject = RecordCount / ProjectCount;
    for (int p = 0; p < ProjectCount; ++p)
        for (int status = 1; status < SubmissionStatusCount; ++status) {
            QList<TSubmissionDirectory> chosen;
            for (int k = status - 1; k < perProject; k += SubmissionStatusCount - 1) {
                const TDDirectory& d = directories.Record((p * 389 + k * 401) % DirectoryCount);
                chosen.append({d.Title, d.URL});
            }
            records.SetStatuses(ProjectName(p), chosen, TSubmissionStatus(status));
        }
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
    std::printf("%-28s min %8.2f ms   median %8.2f ms   (%zu runs)%s\n", name, ms.front(), ms[ms.size() / 2],
                ms.size(), goal);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir dir;
    SetProgramDir(dir.path());
    SetWindowStateFileName(dir.path() + QStringLiteral("/state.ini"));
    QFile settings(dir.filePath(QLatin1String(SettingsFileName)));
    if (settings.open(QIODevice::WriteOnly))
        settings.write(
            "[Settings]\r\nUpdateBaseURL=http://127.0.0.1:9/\r\nBrowserHomeURL=http://127.0.0.1:9/\r\n");
    settings.close();
    ReloadProgramSettings();

    TDDirectories directories;
    for (int i = 0; i < DirectoryCount; ++i) {
        auto d = MakeDirectory(i);
        const QString key = UpperAscii(d->Title);
        directories.Add(key, std::move(d));
    }
    QElapsedTimer made;
    made.start();
    WriteRecords(dir.path(), directories);
    std::printf("%d directories, %d projects, %d records (records written in %.0f ms)\n", DirectoryCount,
                ProjectCount, RecordCount, Ms(made.nsecsElapsed()));

    TfrmMain form(std::make_unique<TPrintedMessages>());
    form.findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    for (int i = 0; i < DirectoryCount; ++i)
        form.Directories.Add(directories.Key(i), std::make_unique<TDDirectory>(directories.Record(i)));
    for (int p = 0; p < ProjectCount; ++p) {
        auto project = std::make_unique<TDProject>();
        project->ProjName = ProjectName(p);
        const QString key = UpperAscii(project->ProjName);
        form.Projects.Add(key, std::move(project));
    }
    auto* panel = form.findChild<TDirectoryPanel*>(QStringLiteral("panDirectories"));
    auto* list = form.findChild<QTreeView*>(QStringLiteral("lvwItems"));
    auto* projects = form.findChild<QComboBox*>(QStringLiteral("cbxProjects"));
    auto* filter = form.findChild<QLineEdit*>(QStringLiteral("edtFilter"));
    panel->Reload();
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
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

    for (int i = DirectoryCount; i < SortRowCount; ++i) {
        auto d = MakeDirectory(i);
        const QString key = UpperAscii(d->Title);
        form.Directories.Add(key, std::move(d));
    }
    panel->ReloadDirectories();
    std::vector<double> sorts;
    for (int run = 0; run < runs; ++run)
        sorts.push_back(Timed(list, [&] { panel->lvwItemsColumnClick(run % 5); }));
    PrintFigures("header click, 200,000 rows", sorts, "   goal: <= 150 ms");
    std::printf("rows listed: %d\n", list->model()->rowCount());
    form.findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    return 0;
}
