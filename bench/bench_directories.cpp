// Loads and shows 20,000 directories in the main window's list and sorts them by each column, beside the
// time to just read and decrypt the same file; then the same list with one field of 10 MB.

#include "app/FMain.h"
#include "store/UDataFiles.h"
#include "store/USettings.h"
#include "store/UUtils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <functional>

namespace {

constexpr int DirectoryCount = 20000;

class TPrintedMessages : public TMessageDialog
{
public:
    TModalResult Show(const QString& text, TMsgKind, TMsgButtons) override
    {
        std::printf("message: %s\n", qPrintable(text));
        return mrOk;
    }
};

// hugeField > 0: the first directory's category holds that many characters.
void WriteDirectories(qsizetype hugeField = 0)
{
    TDDirectories store;
    const char* categories[] = {"Business", "arts", "Computers", "health", "Regional", "Shopping"};
    const char* types[] = {"Free", "Paid", "Reciprocal"};
    for (int i = 0; i < DirectoryCount; ++i) {
        auto d = std::make_unique<TDDirectory>();
        d->Title =
            QStringLiteral("Directory %1 %2").arg((i * 7919) % DirectoryCount).arg(i % 13 ? "Links" : "web");
        d->URL = QStringLiteral("http://dir%1.example.com/submit.php?cat=%2").arg(i).arg(i % 97);
        d->Category = QLatin1String(categories[(i * 31) % 6]);
        d->Type = QLatin1String(types[i % 3]);
        d->PageRank = QString::number((i * 13) % 10);
        d->AlexaRank = QString::number((i * 104729) % 5000000);
        if (i == 0 && hugeField > 0)
            d->Category = QString(hugeField, QLatin1Char('w'));
        const QString key = UpperAscii(d->Title);
        store.Add(key, std::move(d));
    }
    store.SaveAll();
}

double Ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

template <typename TStep> double Timed(TStep step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return Ms(timer);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    SetProgramDir(dir.path());
    QFile settings(dir.filePath(QLatin1String(SettingsFileName)));
    if (settings.open(QIODevice::WriteOnly))
        settings.write("[Settings]\r\nUpdateBaseURL=http://127.0.0.1:9/\r\n");
    settings.close();
    ReloadProgramSettings();
    WriteDirectories();
    const QString dat = ProgramDir() + QLatin1String(DirectoriesFileName);
    std::printf("%d directories, Directories.dat %lld bytes\n", DirectoryCount, QFile(dat).size());

    const double decryptOnly = Timed([&] {
        QByteArray plain;
        ReadDataFile(dat, plain);
        const QStringList lines = SplitLines(DecodeText(plain));
        if (lines.size() != DirectoryCount)
            std::printf("unexpected line count %lld\n", qlonglong(lines.size()));
    });
    std::printf("read + decrypt only:              %8.1f ms\n", decryptOnly);

    const double storeOnly = Timed([] {
        TDDirectories store;
        store.LoadAll();
    });
    std::printf("store LoadAll (decrypt + parse):  %8.1f ms\n", storeOnly);

    std::unique_ptr<TfrmMain> frm;
    const double create =
        Timed([&] { frm = std::make_unique<TfrmMain>(std::make_unique<TPrintedMessages>()); });
    std::printf("main window created, rows built:  %8.1f ms (%d rows)\n", create,
                frm->lvwItems->topLevelItemCount());
    if (qEnvironmentVariableIsSet("BENCH_NO_RTC"))
        frm->lvwItems->header()->setSectionResizeMode(QHeaderView::Interactive);
    const double shown = Timed([&] {
        frm->show();
        frm->lvwItems->viewport()->repaint();
        QApplication::processEvents();
    });
    std::printf("window shown and painted:         %8.1f ms\n", shown);
    std::printf("load + show total:                %8.1f ms (%.1f x read + decrypt)\n", create + shown,
                (create + shown) / decryptOnly);

    const char* names[] = {"Website Directory", "Category", "Type", "PR", "Alexa"};
    for (int column = 0; column < 5; ++column) {
        for (int pass = 0; pass < 2; ++pass) {
            const double sorted = Timed([&] {
                frm->lvwItemsColumnClick(column);
                frm->lvwItems->viewport()->repaint();
                QApplication::processEvents();
            });
            std::printf("sort by %-18s %-10s %8.1f ms\n", names[column], pass == 0 ? "" : "(reverse)",
                        sorted);
        }
    }
    // What a save after a change costs the window, and what runs on the worker thread.
    std::function<void()> write;
    const double taken = Timed([&] { write = frm->Directories.PrepareSave(); });
    const double written = Timed([&] { write(); });
    std::printf("save taken on the window's thread:%8.1f ms\n", taken);
    std::printf("save written on the worker:       %8.1f ms\n", written);
    const double destroyed = Timed([&] { frm.reset(); });
    std::printf("window destroyed (list saved):    %8.1f ms\n", destroyed);

    WriteDirectories(10 * 1024 * 1024);
    const double hugeStore = Timed([] {
        TDDirectories store;
        store.LoadAll();
    });
    const double hugeShown = Timed([&] {
        frm = std::make_unique<TfrmMain>(std::make_unique<TPrintedMessages>());
        frm->show();
        frm->lvwItems->viewport()->repaint();
        QApplication::processEvents();
    });
    std::printf("with a 10 MB field: LoadAll %8.1f ms, window created and shown %8.1f ms\n", hugeStore,
                hugeShown);
    frm.reset();
    SetProgramDir({});
    return 0;
}
