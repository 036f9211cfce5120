/*
 * Writes each data file once to a small tmpfs mount, then makes the disk full or read-only and
 * writes again. The second write must fail with a message naming the file and the system's reason,
 * and the old bytes must still be there. The program folder is pointed at the mount first, so the
 * stores save there by their usual route; cleanup points it back. Old and new content differ in
 * size or text, so an overwritten file cannot pass for an untouched one. Where no tmpfs can be
 * mounted the tests are skipped.
 */
#include "base/UDataDir.h"
#include "base/UErrors.h"
#include "base/UFiles.h"
#include "base/USettings.h"
#include "base/UText.h"
#include "brand/UBrandReader.h"
#include "news/UNews.h"
#include "store/UDataFiles.h"
#include "store/UDataTool.h"
#include "store/UStores.h"
#include "support/TestSupport.h"
#include "support/TmpfsMount.h"

#include <QMap>
#include <QTest>
#include <QTextStream>
#include <functional>

// Every file the program and the data tool write, on a real file system that is full or read-only.
namespace {

// The writes under test. LastNewsId rewrites one value inside an existing settings file; the two
// tool targets run the data tool and write its output file.
enum class TTarget
{
    Projects,
    Directories,
    LastNewsId,
    ToolEncrypt,
    ToolDecrypt
};

// Long enough that a few records fill pages: 480 characters for a one-digit number ("value 7 " is
// 8 characters, 60 times), 540 for two digits. Twenty of them make 10200 characters, more than the
// 8192 bytes left free in one case.
QString Filler(int i)
{
    return QStringLiteral("value %1 ").arg(i).repeated(60);
}

// Starts from an empty collection and does not load what is on disk, so the count alone decides
// what is saved.
void SaveProjects(int count)
{
    TDProjects projects;
    for (int i = 0; i < count; ++i) {
        auto project = std::make_unique<TDProject>();
        project->ProjName = QStringLiteral("Project %1").arg(i);
        project->Descriptions = Filler(i);
        projects.Add(std::move(project));
    }
    projects.SaveAll();
}

void SaveDirectories(int count)
{
    TDDirectories directories;
    for (int i = 0; i < count; ++i) {
        auto directory = std::make_unique<TDDirectory>();
        directory->Title = QStringLiteral("Directory %1").arg(i);
        directory->URL = QStringLiteral("http://d%1.example/submit").arg(i);
        directory->SetCategory(Filler(i));
        directories.Add(std::move(directory));
    }
    directories.SaveAll();
}

// lineCount covers the name line and the Welcome lines; the news id line comes on top.
// BrandText(30, …) therefore gives 31 lines, 29 of them Welcome lines.
QByteArray BrandText(int lineCount, const QString& newsId)
{
    QStringList lines = {QStringLiteral("<%%ApplicationName%%>Acme<%%/ApplicationName%%>")};
    for (int i = 1; i < lineCount; ++i)
        lines.append(QStringLiteral("<%%Welcome%1%%>%2<%%/Welcome%1%%>").arg(i).arg(Filler(i)));
    lines.append(QStringLiteral("<%%LastNewsId%%>") + newsId + QStringLiteral("<%%/LastNewsId%%>"));
    return EncodeTextLines(lines);
}

// A file that is missing or cannot be opened reads as empty, the same as an empty file, so callers
// who need the difference must check for it.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Maps names to contents, so comparing two snapshots shows a file added, removed or changed.
QMap<QString, QByteArray> Snapshot(const TTmpfsMount& disk)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : disk.Files())
        files.insert(name, ReadBytes(disk.File(name)));
    return files;
}

// The message of the EQuillonError the call throws; empty when it throws none.
QString ErrorOf(const std::function<void()>& call)
{
    // Other exception types pass through and fail the test, so they are not taken for an error
    // message.
    try {
        call();
    } catch (const EQuillonError& error) {
        return error.Message();
    }
    return {};
}

// The data tool's error output when it failed as an error; its exit code otherwise.
QString ToolErrorOf(const QStringList& arguments)
{
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    const int code = RunDataTool(arguments, outStream, errStream);
    // Flushed before err is read, so the message is complete.
    errStream.flush();
    // An unexpected success comes back as text such as "exit code 0". That holds no file name, so
    // the checks fail and print it.
    return code == DataToolError ? err : QStringLiteral("exit code %1").arg(code);
}

// The decrypt source is encrypted with this phrase and the tool gets the same one, so the run
// reaches the write of its output.
constexpr auto ToolPassPhrase = "tool phrase";

} // namespace

class TestDiskFailures : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void readOnlyFolderLoadsEverythingAndWritesNothing();

private:
    void UseProgramDir(const TTmpfsMount& disk);
    void WriteOld(TTarget target, const TTmpfsMount& disk);
    QString SaveNew(TTarget target, const TTmpfsMount& disk);
    // Sources of the data tool live off the small disk.
    QTemporaryDir FOutside;
};

// QTest runs this after each test row, also a failed or skipped one, so the next row does not
// start with its program folder on a mount that is gone.
void TestDiskFailures::cleanup()
{
    SetProgramDir({});
    ReloadProgramSettings();
}

// A portable copy's folder: the user's files are written there.
void TestDiskFailures::UseProgramDir(const TTmpfsMount& disk)
{
    // The marker is written before the folder is announced and the settings are reloaded, so both
    // steps find a portable folder.
    WriteFileAtomically(disk.File(QLatin1String(PortableMarkerFileName)), {});
    SetProgramDir(disk.Path());
    ReloadProgramSettings();
}

// Needs free space and the program folder on the mount: the two stores save there without being
// given a path.
void TestDiskFailures::WriteOld(TTarget target, const TTmpfsMount& disk)
{
    switch (target) {
    case TTarget::Projects:
        // Ten records now against twenty in SaveNew, so the new file would be larger than the old
        // one.
        SaveProjects(10);
        break;
    case TTarget::Directories:
        SaveDirectories(10);
        break;
    case TTarget::LastNewsId:
        WriteDataFile(disk.File(QLatin1String(BrandSettingsFileName)), BrandText(30, QStringLiteral("3")));
        break;
    case TTarget::ToolEncrypt:
    case TTarget::ToolDecrypt:
        // The tool replaces its output without needing to understand it, so any text will do as
        // the old file.
        WriteFileAtomically(disk.File(QStringLiteral("out.dat")), "the old output\r\n");
        break;
    }
}

// Repeats the write of WriteOld with new content and returns the error text, which is empty when a
// store or news id write succeeds.
QString TestDiskFailures::SaveNew(TTarget target, const TTmpfsMount& disk)
{
    // Kept in FOutside, because the source itself would not fit on the full disk and its failure
    // would hide the one being tested.
    const QString source = FOutside.filePath(QStringLiteral("source"));
    switch (target) {
    case TTarget::Projects:
        return ErrorOf([] { SaveProjects(20); });
    case TTarget::Directories:
        return ErrorOf([] { SaveDirectories(20); });
    case TTarget::LastNewsId:
        return ErrorOf(
            [&] { WriteLastNewsId(disk.File(QLatin1String(BrandSettingsFileName)), QStringLiteral("4")); });
    case TTarget::ToolEncrypt:
        WriteFileAtomically(source, BrandText(30, {}));
        return ToolErrorOf({QStringLiteral("--pass-phrase"), QLatin1String(ToolPassPhrase),
                            QStringLiteral("encrypt"), source, disk.File(QStringLiteral("out.dat"))});
    case TTarget::ToolDecrypt:
        // Decryption needs an encrypted source; the encrypt case above starts from plain text.
        WriteDataFileWith(source, BrandText(30, {}), ToolPassPhrase);
        return ToolErrorOf({QStringLiteral("--pass-phrase"), QLatin1String(ToolPassPhrase),
                            QStringLiteral("decrypt"), source, disk.File(QStringLiteral("out.dat"))});
    }
    return {};
}

void TestDiskFailures::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<TTarget>("target");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("freeBytes");
    const QList<std::tuple<const char*, TTarget, const char*>> targets = {
        {"Projects.dat", TTarget::Projects, "Projects.dat"},
        {"Directories.dat", TTarget::Directories, "Directories.dat"},
        {"LastNewsId in dbsettings.dat", TTarget::LastNewsId, "dbsettings.dat"},
        {"data tool encrypt", TTarget::ToolEncrypt, "out.dat"},
        {"data tool decrypt", TTarget::ToolDecrypt, "out.dat"},
    };
    // Nothing free fails the first write; two free pages let part of the new file reach the disk.
    for (const auto& [name, target, file] : targets) {
        // Two rows for each target, named by target and by how much room is left.
        QTest::addRow("%s, disk full", name) << target << QString::fromLatin1(file) << 0;
        QTest::addRow("%s, part fits", name) << target << QString::fromLatin1(file) << 8192;
    }
}

void TestDiskFailures::fullDiskKeepsTheOldFile()
{
    QFETCH(TTarget, target);
    QFETCH(QString, file);
    QFETCH(int, freeBytes);
    TTmpfsMount disk(256);
    // Mounting may be refused where the test runs; that counts as skipped, not failed.
    if (!disk.Mounted())
        QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here: ") + disk.Error()));
    UseProgramDir(disk);
    WriteOld(target, disk);
    // Read before the disk is filled and checked not to be empty, because ReadBytes would also
    // give empty for a file that was never written.
    const QByteArray before = ReadBytes(disk.File(file));
    QVERIFY(!before.isEmpty());
    // The old file has to exist before the space goes, or writing it would be the step that fails.
    QVERIFY(disk.FillLeaving(freeBytes));

    const QString error = SaveNew(target, disk);

    // The full path of the target in quotes: a message that names only a temporary file does not
    // pass.
    QVERIFY2(error.contains(QLatin1Char('"') + disk.File(file) + QLatin1Char('"')), qPrintable(error));
    QVERIFY2(error.contains(QLatin1String("No space left on device")), qPrintable(error));
    // Abandoning a half-done write can bring an error text of its own; that text must not take the
    // place of the real reason.
    QVERIFY2(!error.contains(QLatin1String("canceled")), qPrintable(error));
    QCOMPARE(ReadBytes(disk.File(file)), before);
    // No half-written new file and no plain copy is left behind.
    QStringList expected{file, QStringLiteral("filler"), QLatin1String(PortableMarkerFileName)};
    expected.sort();
    // The listing is compared in sorted order. Besides the target it may hold just the portable
    // marker and the file that takes up the space.
    QCOMPARE(disk.Files(), expected);
}

void TestDiskFailures::readOnlyFolderLoadsEverythingAndWritesNothing()
{
    TTmpfsMount disk;
    if (!disk.Mounted())
        QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here: ") + disk.Error()));
    UseProgramDir(disk);
    SaveProjects(2);
    SaveDirectories(3);
    const QString brand = disk.File(QLatin1String(BrandSettingsFileName));
    WriteDataFile(brand, BrandText(2, QStringLiteral("7")));
    // Asked before and after the switch, so an answer remembered from the first call would fail
    // the second.
    QVERIFY(IsProgramDirWritable());
    // Taken after the last set-up write and before the switch, so it holds what has to survive the
    // saves below.
    const QMap<QString, QByteArray> before = Snapshot(disk);
    QVERIFY(disk.MakeReadOnly());
    QVERIFY(!IsProgramDirWritable());

    // New collections, so the counts of 2 and 3 come from the files and not from memory.
    TDProjects projects;
    projects.LoadAll();
    QCOMPARE(projects.Count(), 2);
    TDDirectories directories;
    directories.LoadAll();
    QCOMPARE(directories.Count(), 3);
    QVERIFY(ReadBrandSettingsText().contains(QLatin1String("Acme")));
    QCOMPARE(ReadLastNewsId(brand), QStringLiteral("7"));

    // A save names the file and the reason, and changes nothing.
    const QList<std::pair<QString, std::function<void()>>> saves = {
        {QStringLiteral("Projects.dat"), [&] { projects.SaveAll(); }},
        {QStringLiteral("Directories.dat"), [&] { directories.SaveAll(); }},
        {QStringLiteral("dbsettings.dat"), [&] { WriteLastNewsId(brand, QStringLiteral("8")); }},
    };
    // The lambdas save the collections just loaded, so there is real content to write and the
    // failure comes from the file system.
    for (const auto& [file, save] : saves) {
        const QString error = ErrorOf(save);
        QVERIFY2(error.contains(disk.File(file)), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String("Read-only file system")), qPrintable(error));
    }
    QCOMPARE(Snapshot(disk), before);
}

QTEST_GUILESS_MAIN(TestDiskFailures)
#include "tst_diskfailures.moc"
