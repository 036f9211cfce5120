// The password key kept by a real Secret Service: CTest runs this on a private session bus with a fresh
// keyring daemon (tests/with-keyring.sh). Without a session bus there is nothing to test.

#include "store/UPasswords.h"
#include "store/UStores.h"
#include "store/UUserSecret.h"
#include "support/TestSupport.h"

#include <QTest>

class TestSecretService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keyLivesInTheServiceNotInAFile();
};

void TestSecretService::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("no session bus: run through tests/with-keyring.sh");
}

void TestSecretService::keyLivesInTheServiceNotInAFile()
{
    QTemporaryDir keys;
    qputenv("QUILLON_KEY_DIR", QFile::encodeName(keys.path()));
    TTempProgramDir dir;
    {
        TDProjects projects;
        auto project = std::make_unique<TDProject>();
        project->ProjName = QStringLiteral("Site");
        project->Password = QStringLiteral("open sesame");
        SealPassword(*project);
        projects.Add(std::move(project));
        projects.SaveAll();
    }
    QVERIFY(!dir.Read(QStringLiteral("Projects.dat")).contains("open sesame"));
    QVERIFY(!QFile::exists(keys.filePath(QLatin1String(KeyFileName))));
    QCOMPARE(ExistingUserSecrets().size(), 1);

    TDProjects loaded;
    loaded.LoadAll();
    QCOMPARE(loaded.Record(0).Password, QStringLiteral("open sesame"));
}

QTEST_GUILESS_MAIN(TestSecretService)
#include "tst_secretservice.moc"
