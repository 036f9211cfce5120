/*
 * Runs the command line tool inside the test process through RunDataTool and judges it by exit
 * code, captured output and the files it leaves. Each test goes through Run, which collects output
 * and errors in FOut and FErr, and then uses CheckDataFile with an explicit phrase where it must
 * know which phrase the tool really used. The tool is stricter than the data file calls beneath
 * it: after a failed decryption no output file remains, not even an empty one.
 */
#include "store/UDataFiles.h"
#include "store/UDataTool.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTest>
#include <QTextStream>

class TestDataTool : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundTripWithSettingsFile();
    void passPhraseOptionOverridesSettings();
    void wrongPassPhraseFailsAndWritesNothing();
    void damagedFileFailsAndWritesNothing();
    void badArgumentsShowUsage_data();
    void badArgumentsShowUsage();
    void missingInputIsAnError();

private:
    int Run(const QStringList& arguments);
    // FOut and FErr hold the output of the latest Run only, so a test must look at them before it
    // calls Run again.
    QString FOut;
    QString FErr;
    std::unique_ptr<TTempProgramDir> FDir;
};

void TestDataTool::init()
{
    FDir = std::make_unique<TTempProgramDir>();
    FDir->Write(QStringLiteral("plain.txt"), "Title^URL^\r\nline two\r\n");
}

void TestDataTool::cleanup()
{
    FDir.reset();
}

// Calls the tool with file arguments moved into the temporary directory. They are recognised by
// their ending, .txt, .dat or .ini; verbs, options and pass phrases go through as they are, so a
// test phrase must not end like a file name.
int TestDataTool::Run(const QStringList& arguments)
{
    FOut.clear();
    FErr.clear();
    // The streams write straight into the members and live only for this call.
    QTextStream out(&FOut);
    QTextStream err(&FErr);
    QStringList resolved;
    for (const QString& argument : arguments)
        resolved.append(argument.endsWith(QLatin1String(".txt")) ||
                                argument.endsWith(QLatin1String(".dat")) ||
                                argument.endsWith(QLatin1String(".ini"))
                            ? FDir->File(argument)
                            : argument);
    return RunDataTool(resolved, out, err);
}

void TestDataTool::roundTripWithSettingsFile()
{
    FDir->Write(QStringLiteral("quillon.ini"), "[Settings]\r\nDataPassPhrase=reseller phrase\r\n");
    QCOMPARE(Run({"encrypt", "plain.txt", "data.dat"}), int(DataToolOk));
    // Checked with the phrase spelled out and not through the tool, which would also succeed if it
    // ignored the settings file both when encrypting and when decrypting.
    QCOMPARE(CheckDataFile(FDir->File("data.dat"), "reseller phrase"), TDecryptStatus::Ok);
    QCOMPARE(Run({"check", "data.dat"}), int(DataToolOk));
    QVERIFY(FOut.contains(QLatin1String("OK")));
    QCOMPARE(Run({"decrypt", "data.dat", "back.txt"}), int(DataToolOk));
    // The listing below includes hidden files, so a temporary file with a leading dot would be
    // found too. It also names portable.ini, which neither init nor this test writes itself.
    QCOMPARE(FDir->Read("back.txt"), FDir->Read("plain.txt"));
    // Only the files asked for: no plain twin, no half-written file.
    QCOMPARE(QDir(FDir->Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{"back.txt", "data.dat", "plain.txt", "portable.ini", "quillon.ini"}));
}

// Each run overwrites data.dat under a different phrase. The order matters: the run without
// options comes last and so also shows that a phrase or settings file given to an earlier run does
// not stay in force.
void TestDataTool::passPhraseOptionOverridesSettings()
{
    FDir->Write(QStringLiteral("other.ini"), "[Settings]\r\nDataPassPhrase=from other file\r\n");
    QCOMPARE(Run({"--pass-phrase", "given phrase", "encrypt", "plain.txt", "data.dat"}), int(DataToolOk));
    QCOMPARE(CheckDataFile(FDir->File("data.dat"), "given phrase"), TDecryptStatus::Ok);
    QCOMPARE(Run({"--settings", "other.ini", "encrypt", "plain.txt", "data.dat"}), int(DataToolOk));
    QCOMPARE(CheckDataFile(FDir->File("data.dat"), "from other file"), TDecryptStatus::Ok);
    // Without options the built-in default applies when there is no settings file.
    QCOMPARE(Run({"encrypt", "plain.txt", "data.dat"}), int(DataToolOk));
    QCOMPARE(CheckDataFile(FDir->File("data.dat"), "mrtzwqpvnd"), TDecryptStatus::Ok);
}

void TestDataTool::wrongPassPhraseFailsAndWritesNothing()
{
    QCOMPARE(Run({"encrypt", "plain.txt", "data.dat"}), int(DataToolOk));
    QCOMPARE(Run({"--pass-phrase", "wrong", "decrypt", "data.dat", "back.txt"}),
             int(DataToolWrongPassPhrase));
    QVERIFY(FErr.contains(QLatin1String("pass phrase")));
    // DecryptDataFile leaves an empty target after a wrong phrase; the tool must leave no file at
    // all.
    QVERIFY(!FDir->Exists("back.txt"));
    QCOMPARE(Run({"--pass-phrase", "wrong", "check", "data.dat"}), int(DataToolWrongPassPhrase));
}

void TestDataTool::damagedFileFailsAndWritesNothing()
{
    QCOMPARE(Run({"encrypt", "plain.txt", "data.dat"}), int(DataToolOk));
    QByteArray envelope = FDir->Read("data.dat");
    // Byte 12 is the third byte of ciphertext, behind 8 bytes of salt and 2 of pass phrase check.
    // Changing one of those first ten would look like a wrong phrase and not like damage.
    envelope[12] = char(envelope[12] ^ 1);
    FDir->Write("data.dat", envelope);
    QCOMPARE(Run({"check", "data.dat"}), int(DataToolDamaged));
    QVERIFY(FErr.contains(QLatin1String("authentication code")));
    QCOMPARE(Run({"decrypt", "data.dat", "back.txt"}), int(DataToolDamaged));
    QVERIFY(!FDir->Exists("back.txt"));
}

// None of the .dat files named here exists, yet the result must be the usage text and not a file
// error, so arguments are judged before any file is touched.
void TestDataTool::badArgumentsShowUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("unknown verb") << QStringList{"shred", "plain.txt"};
    QTest::newRow("missing output") << QStringList{"encrypt", "plain.txt"};
    QTest::newRow("check with output") << QStringList{"check", "a.dat", "b.txt"};
    QTest::newRow("unknown option") << QStringList{"--force", "check", "a.dat"};
    // The option stands last, so there is nothing left that could be taken as its value.
    QTest::newRow("option without value") << QStringList{"check", "a.dat", "--pass-phrase"};
}

void TestDataTool::badArgumentsShowUsage()
{
    QFETCH(QStringList, arguments);
    QCOMPARE(Run(arguments), int(DataToolUsage));
    // The usage text goes to the error stream, at its very start, with no other message before it.
    QVERIFY(FErr.startsWith(QLatin1String("usage:")));
}

void TestDataTool::missingInputIsAnError()
{
    QCOMPARE(Run({"check", "none.dat"}), int(DataToolError));
    // The message must name the file, so that the user can tell which argument was wrong.
    QVERIFY(FErr.contains(QLatin1String("none.dat")));
    // A phrase of 129 bytes is one over the limit. The command line itself is well formed, so this
    // counts as an error and not as wrong usage, and no output file may be left.
    QCOMPARE(Run({"--pass-phrase", QString(129, QLatin1Char('p')), "encrypt", "plain.txt", "data.dat"}),
             int(DataToolError));
    QVERIFY(!FDir->Exists("data.dat"));
}

QTEST_GUILESS_MAIN(TestDataTool)
#include "tst_datatool.moc"
