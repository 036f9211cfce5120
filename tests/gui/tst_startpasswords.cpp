// Passwords as the main window finds them at start: sealed under a key this user does not have (another
// account's, a damaged or lost key file), or in clear text from an older Projects.dat.

#include "base/UDataDir.h"
#include "support/DirectoryPanelSupport.h"
#include "support/MainWindowFixture.h"
#include "support/ModalDialogs.h"

#include "app/FMain.h"
#include "store/UPasswords.h"
#include "store/UUserSecret.h"
#include "store/ui/FProject.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Field 6 (the password) of every line.
QStringList StoredPasswords(const QByteArray& file)
{
    // Each line begins with a caret, so part 0 of the split is empty and the project name is part
    // 1: "^Old^Ann^^^ann^clear-pw-1^" gives "clear-pw-1" as part 6. A line with fewer parts adds
    // an empty string, so the list keeps one entry per non-blank line.
    QStringList passwords;
    for (const QByteArray& line : file.split('\n'))
        if (!line.trimmed().isEmpty())
            passwords.append(QString::fromUtf8(line).split(QLatin1Char('^')).value(6));
    return passwords;
}

// Seals under whichever key directory the environment names at that moment, so call
// UseKeyDirectory first. The list takes ownership of the project.
void AddProject(TDProjects& projects, const QString& name, const QString& password)
{
    auto project = std::make_unique<TDProject>();
    project->ProjName = name;
    project->Password = password;
    SealPassword(*project);
    projects.Add(std::move(project));
}

} // namespace

// Qt Test runs init and cleanup around every test and every data row, so each starts with a new
// fixture and an empty key folder. The key directory is chosen through an environment variable,
// which is state of the whole process and has to be put back.
class TestStartPasswords : public QObject
{
    Q_OBJECT

    std::unique_ptr<TMainWindowFixture> F;
    std::unique_ptr<QTemporaryDir> FKeys;
    QByteArray FKeyDirBefore;
    // Set by MakeMain; read it only after MakeMain has run in the same test, because the fixture
    // it comes from is replaced each time.
    TScriptedMessageDialog* FMsg = nullptr;

    void UseKeyDirectory(const QString& name)
    {
        qputenv("QUILLON_KEY_DIR", QFile::encodeName(FKeys->filePath(name)));
    }

    TfrmMain* MakeMain()
    {
        TfrmMain* frm = F->Open();
        FMsg = F->Messages;
        return frm;
    }

private slots:
    void initTestCase()
    {
        // The key file carries the key, not a desktop keyring.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // Read here, once, because init overwrites the variable before each test.
        FKeyDirBefore = qgetenv("QUILLON_KEY_DIR");
    }
    void init()
    {
        F = std::make_unique<TMainWindowFixture>();
        FKeys = std::make_unique<QTemporaryDir>();
        UseKeyDirectory(QStringLiteral("mine"));
    }
    void cleanup()
    {
        // The fixture goes first, while the key folder still exists and the variable still points
        // to it.
        F.reset();
        FKeys.reset();
        qputenv("QUILLON_KEY_DIR", FKeyDirBefore);
        ReloadProgramSettings();
    }

    void unopenablePasswordsNamedOnceAndKept_data()
    {
        QTest::addColumn<QString>("loss");
        QTest::newRow("another user's key") << "other";
        QTest::newRow("damaged key file") << "damaged";
        QTest::newRow("key file gone") << "gone";
    }

    // Seals two passwords under one key, takes that key away in the way the row names, then checks
    // that start-up warns once and that neither an edit nor closing alters the sealed values.
    void unopenablePasswordsNamedOnceAndKept()
    {
        QFETCH(QString, loss);
        QList<TDProject> projects(3);
        projects[0].ProjName = QStringLiteral("Shop");
        projects[0].Password = QStringLiteral("shop secret");
        projects[1].ProjName = QStringLiteral("Plain");
        projects[2].ProjName = QStringLiteral("Blog");
        // The caret is also the character that separates the fields of the file.
        projects[2].Password = QStringLiteral("blog^secret");
        F->WriteProjects(projects);
        // The reference for the later comparisons, taken while the key is still good.
        const QStringList sealed = StoredPasswords(F->Dir.Read(QLatin1String(ProjectsFileName)));
        QCOMPARE(sealed.size(), 3);
        const QString keyFile = KeyDirectory() + QLatin1Char('/') + QLatin1String(KeyFileName);
        if (loss == QLatin1String("other")) {
            // The first key file stays intact under "mine"; only the directory in use changes.
            UseKeyDirectory(QStringLiteral("someone else"));
            TDProjects theirs;
            AddProject(theirs, QStringLiteral("Theirs"), QStringLiteral("makes their key"));
        } else if (loss == QLatin1String("damaged")) {
            QFile key(keyFile);
            QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
            key.write("0123 not a key\n");
        } else {
            QVERIFY(QFile::remove(keyFile));
        }

        TfrmMain* frm = MakeMain();
        // One message covers both projects. "Plain" has no password, so it isn't named.
        QCOMPARE(FMsg->Shown.size(), 1);
        QCOMPARE(FMsg->Shown[0].Kind, TMsgKind::Warning);
        QVERIFY2(FMsg->Shown[0].Text.contains(
                     QLatin1String("cannot be opened with your password key: Shop, Blog.")),
                 qPrintable(FMsg->Shown[0].Text));

        // A change to another project is saved; the sealed values go back byte for byte.
        const QByteArray before = F->Dir.Read(QLatin1String(ProjectsFileName));
        ProjectSelectorIn(frm)->setCurrentIndex(ProjectSelectorIn(frm)->findText(QStringLiteral("Plain")));
        // The script must exist before the click below, which opens the dialog it fills in and
        // confirms.
        TModalScript<TfrmProject> script([](TfrmProject& dialog) {
            dialog.edtCity->setText(QStringLiteral("Bern"));
            QTest::mouseClick(dialog.bsSkinButton1, Qt::LeftButton);
        });
        DirectoryPanelIn(frm)->btnEditProjectClick();
        QVERIFY(script.Ran);
        // Saving happens some time after the edit. Waiting until the file differs proves that it
        // was rewritten, without which the next comparison would show nothing.
        QTRY_VERIFY_WITH_TIMEOUT(F->Dir.Read(QLatin1String(ProjectsFileName)) != before, 5000);
        QCOMPARE(StoredPasswords(F->Dir.Read(QLatin1String(ProjectsFileName))), sealed);
        QCOMPARE(FMsg->Shown.size(), 1);
        F->Close();
        QCOMPARE(StoredPasswords(F->Dir.Read(QLatin1String(ProjectsFileName))), sealed);
    }

    void clearTextPasswordsSealedDuringFirstRun()
    {
        F->Dir.Write(QLatin1String(ProjectsFileName),
                     "^Old^Ann^^^ann^clear-pw-1^^^^^^^^^^^\r\n^Older^^^^^clear-pw-2^^^^^^^^^^^\r\n");
        MakeMain();
        QVERIFY(FMsg->Shown.isEmpty());
        // No command is given: the file is rewritten all the same.
        QTRY_VERIFY_WITH_TIMEOUT(!F->Dir.Read(QLatin1String(ProjectsFileName)).contains("clear-pw"), 5000);
        const QStringList stored = StoredPasswords(F->Dir.Read(QLatin1String(ProjectsFileName)));
        QCOMPARE(stored.size(), 2);
        for (const QString& value : stored)
            QVERIFY2(value.startsWith(QLatin1String("$QP2$")), qPrintable(value));
        // A fresh list reads the file under the same key directory, which shows that the sealed
        // values open to the original passwords and that the neighbouring fields kept their
        // places.
        TDProjects reloaded;
        reloaded.LoadAll();
        QCOMPARE(reloaded.Record(0).Password, QStringLiteral("clear-pw-1"));
        QCOMPARE(reloaded.Record(1).Password, QStringLiteral("clear-pw-2"));
        QCOMPARE(reloaded.Record(0).FirstName, QStringLiteral("Ann"));
    }
};

QTEST_MAIN(TestStartPasswords)
#include "tst_startpasswords.moc"
