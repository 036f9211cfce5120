#include "base/UDataDir.h"
#include "base/UFiles.h"
#include "base/USettings.h"
#include "news/UNews.h"
#include "store/UDataFiles.h"
#include "store/UStores.h"
#include "support/TestSupport.h"
#include "support/TmpfsMount.h"

#include <QTest>
#include <sys/stat.h>

namespace {

const QByteArray ResellerList = "^Curlie^http://curlie.example/^Arts^Free^5^100^^\r\n";
const QByteArray BrandWithNewsId = "<%%LastNewsId%%>7<%%/LastNewsId%%>\r\n";

// A program folder on a file system of its own, made read-only once prepared (as an installed copy's
// folder is to its user), and a user data folder of the test's own.
class TInstalledCopy
{
public:
    TInstalledCopy()
    {
        FDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(FUserData.path()));
    }
    ~TInstalledCopy()
    {
        SetProgramDir({});
        ReloadProgramSettings();
        if (FDataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", FDataHome);
    }
    // The program folder is the file system's root, or a folder in it (such as an install prefix's bin/).
    bool Prepare(const QList<std::pair<QString, QByteArray>>& plainFiles,
                 const QList<std::pair<QString, QByteArray>>& encryptedFiles, bool readOnly,
                 const QString& folder = {})
    {
        if (!Disk.Mounted())
            return false;
        FProgramDir = folder.isEmpty() ? Disk.Path() : Disk.Path() + folder + QLatin1Char('/');
        if (!QDir().mkpath(FProgramDir))
            return false;
        SetProgramDir(FProgramDir);
        ReloadProgramSettings();
        for (const auto& [name, content] : plainFiles)
            WriteFileAtomically(FProgramDir + name, content);
        for (const auto& [name, content] : encryptedFiles)
            WriteDataFile(FProgramDir + name, content);
        return !readOnly || Disk.MakeReadOnly();
    }
    QString ProgramDir() const { return FProgramDir; }
    QString UserDataDir() const { return FUserData.path() + QStringLiteral("/Quillon/"); }

    TTmpfsMount Disk{256};

private:
    QTemporaryDir FUserData;
    QByteArray FDataHome;
    QString FProgramDir;
};

} // namespace

class TestDataDir : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Quillon")); }

    // A copy is portable when its folder says so (the marker, or the projects of an earlier portable run),
    // whether or not the folder can be written; a program in a bin/ folder never is.
    void theModeFollowsTheProgramFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("holdsProjects");
        QTest::addColumn<bool>("holdsMarker");
        QTest::addColumn<bool>("portable");
        QTest::newRow("writable folder") << "" << false << false << false << false;
        QTest::newRow("writable folder with the marker") << "" << false << false << true << true;
        QTest::newRow("writable folder with projects") << "" << false << true << false << true;
        QTest::newRow("read-only folder with projects") << "" << true << true << false << true;
        QTest::newRow("read-only folder with the marker") << "" << true << false << true << true;
        QTest::newRow("read-only folder without either") << "" << true << false << false << false;
        QTest::newRow("writable bin/ with projects and the marker")
            << "bin" << false << true << true << false;
        QTest::newRow("a folder under bin/ with the marker")
            << "bin/quillon" << false << false << true << true;
    }
    void theModeFollowsTheProgramFolder()
    {
        QFETCH(QString, folder);
        QFETCH(bool, readOnly);
        QFETCH(bool, holdsProjects);
        QFETCH(bool, holdsMarker);
        QFETCH(bool, portable);
        TInstalledCopy copy;
        QList<std::pair<QString, QByteArray>> files;
        if (holdsProjects)
            files.append({QStringLiteral("Projects.dat"), "^Shop^^\r\n"});
        if (holdsMarker)
            files.append({QLatin1String(PortableMarkerFileName), {}});
        if (!copy.Prepare(files, {}, readOnly, folder))
            QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here: ") + copy.Disk.Error()));
        QCOMPARE(IsPortableCopy(), portable);
        QCOMPARE(DataDir(), portable ? copy.ProgramDir() : copy.UserDataDir());
    }

    // Installed into a prefix its user can write (root, or a prefix of the user's own): the user's files go
    // to the data folder and bin/ keeps only the programs, even when an earlier version left Projects.dat
    // there.
    void aWritableInstallPrefixIsNoPortableFolder()
    {
        TInstalledCopy copy;
        if (!copy.Prepare({{QStringLiteral("quillon.ini"), "[Settings]\r\n"},
                           {QLatin1String(ProjectsFileName), "^Left by 2.0^^\r\n"}},
                          {{QStringLiteral("Directories.dat"), ResellerList}}, false, QStringLiteral("bin")))
            QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here: ") + copy.Disk.Error()));
        const QStringList shipped = QDir(copy.ProgramDir()).entryList(QDir::Files | QDir::Hidden);
        PrepareDataDir();
        TDProjects projects;
        projects.LoadAll();
        QCOMPARE(projects.Count(), 0);
        auto project = std::make_unique<TDProject>();
        project->ProjName = QStringLiteral("Shop");
        projects.Add(std::move(project));
        projects.SaveAll();
        StoreLastNewsId(QStringLiteral("3"));
        QVERIFY(QFile::exists(copy.UserDataDir() + QLatin1String(ProjectsFileName)));
        QVERIFY(QFile::exists(copy.UserDataDir() + QLatin1String(DirectoriesFileName)));
        QCOMPARE(QDir(copy.ProgramDir()).entryList(QDir::Files | QDir::Hidden), shipped);
    }

    // An installed copy: the reseller's list is copied at the first start and the user's own changes are
    // never overwritten by it later; the user's files live in the data folder and the program folder stays
    // as shipped.
    void anInstalledCopyKeepsTheUsersFilesInTheDataFolder()
    {
        TInstalledCopy copy;
        if (!copy.Prepare({{QStringLiteral("quillon.ini"), "[Settings]\r\n"}},
                          {{QStringLiteral("Directories.dat"), ResellerList},
                           {QStringLiteral("dbsettings.dat"), BrandWithNewsId}},
                          true))
            QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here: ") + copy.Disk.Error()));
        const QStringList shipped = copy.Disk.Files();

        PrepareDataDir();
        QVERIFY(IsDataDirWritable());
        TDDirectories directories;
        directories.LoadAll();
        QCOMPARE(directories.Count(), 1);
        QCOMPARE(directories.Record(0).Title, QStringLiteral("Curlie"));
        directories.Clear();
        directories.SaveAll();
        TDProjects projects;
        auto project = std::make_unique<TDProject>();
        project->ProjName = QStringLiteral("Shop");
        projects.Add(std::move(project));
        projects.SaveAll();

        // The next start finds the user's (now empty) list, not the reseller's.
        PrepareDataDir();
        directories.LoadAll();
        QCOMPARE(directories.Count(), 0);
        QVERIFY(QFile::exists(copy.UserDataDir() + QStringLiteral("Projects.dat")));
        QCOMPARE(copy.Disk.Files(), shipped);
    }

    // The data folder of an installed copy is the user's alone, whether this start made it or an earlier
    // version left it readable by all; so are the files in it.
    void anInstalledCopysDataFolderIsTheUsersAlone_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::newRow("made now") << false;
        QTest::newRow("left open by an earlier version") << true;
    }
    void anInstalledCopysDataFolderIsTheUsersAlone()
    {
        QFETCH(bool, existed);
        const mode_t mask = ::umask(022);
        TInstalledCopy copy;
        if (!copy.Prepare({}, {{QStringLiteral("Directories.dat"), ResellerList}}, true))
            QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here: ") + copy.Disk.Error()));
        if (existed) {
            QVERIFY(QDir().mkpath(copy.UserDataDir()));
            QFile projects(copy.UserDataDir() + QLatin1String(ProjectsFileName));
            QVERIFY(projects.open(QIODevice::WriteOnly));
            QVERIFY(::chmod(QFile::encodeName(copy.UserDataDir()).constData(), 0755) == 0);
            QVERIFY(projects.setPermissions(QFileDevice::Permissions(0x6644)));
        }
        PrepareDataDir();
        StoreLastNewsId(QStringLiteral("12"));
        ::umask(mask);

        QCOMPARE(QString::number(QFileInfo(copy.UserDataDir()).permissions().toInt(), 16),
                 QStringLiteral("7700"));
        QStringList names = {QLatin1String(DirectoriesFileName), QLatin1String(LastNewsIdFileName)};
        if (existed)
            names.append(QLatin1String(ProjectsFileName));
        for (const QString& name : names)
            QVERIFY2(QFileInfo(copy.UserDataDir() + name).permissions() ==
                         (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                          QFileDevice::WriteUser),
                     qPrintable(name));
    }

    // The last news id: the brand's until the user has seen one, then the user's own, kept in the data
    // folder of an installed copy and in the brand settings of a portable one.
    void theLastNewsIdIsKeptWhereTheCopyMayWrite_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("portable") << false;
        QTest::newRow("installed") << true;
    }
    void theLastNewsIdIsKeptWhereTheCopyMayWrite()
    {
        QFETCH(bool, installed);
        TInstalledCopy copy;
        QList<std::pair<QString, QByteArray>> marker;
        if (!installed)
            marker.append({QLatin1String(PortableMarkerFileName), {}});
        if (!copy.Prepare(marker, {{QStringLiteral("dbsettings.dat"), BrandWithNewsId}}, installed))
            QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here: ") + copy.Disk.Error()));
        PrepareDataDir();
        QCOMPARE(LoadStoredLastNewsId(), QStringLiteral("7"));
        StoreLastNewsId(QStringLiteral("12"));
        QCOMPARE(LoadStoredLastNewsId(), QStringLiteral("12"));
        QCOMPARE(QFile::exists(copy.UserDataDir() + QLatin1String(LastNewsIdFileName)), installed);
        QCOMPARE(ReadLastNewsId(copy.Disk.File(QStringLiteral("dbsettings.dat"))),
                 installed ? QStringLiteral("7") : QStringLiteral("12"));
    }
};

QTEST_GUILESS_MAIN(TestDataDir)
#include "tst_datadir.moc"
