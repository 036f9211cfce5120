/*
 * Tests how project passwords are sealed into Projects.dat, opened again on load and carried
 * through saves. Most tests write a file, either through SealPassword and SaveAll or as a raw
 * record line, load it into a fresh TDProjects, and compare both the records and the bytes on
 * disk. The key comes from the directory named in QUILLON_KEY_DIR, so a test that changes this
 * variable midway puts the same file in front of a different key. Each test function and each data
 * row gets new temporary directories, which keeps keys and files from leaking between them.
 */
#include "base/UErrors.h"
#include "base/UFiles.h"
#include "crypto/Envelope.h"
#include "store/UPasswords.h"
#include "store/UStores.h"
#include "store/UUserSecret.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QTest>
#include <sys/stat.h>

namespace {

// Builds the fields of one record for files written without SaveAll. Fields not set here stay
// empty. The password is field 5 here but piece 6 once the line is split at "^", because the line
// has one piece ahead of the first field.
QStringList ProjectFields(const QString& name, const QString& password)
{
    QStringList fields(16);
    fields[0] = name;
    fields[1] = QStringLiteral("Ann");
    fields[5] = password;
    fields[10] = QStringLiteral("https://example.org/");
    return fields;
}

// Permission bits of a path, including the set-id and sticky bits. If stat fails the result is
// mode_t(-1), which equals no real mode, so a missing file fails the comparison.
mode_t Rights(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : mode_t(-1);
}

// The stored password field (position 6) of the first line.
QString StoredPassword(const QByteArray& file)
{
    return QString::fromUtf8(file.split('\r').first()).split(QLatin1Char('^')).value(6);
}

// A password in the older sealed form: an envelope of its own, under the first 31 characters of a secret.
QString OlderSealedForm(const QString& password, const QByteArray& secret)
{
    // The envelope is binary, so it is built in memory and then turned into Base64, which fits in
    // a text line. A failed encryption gives an empty string.
    QBuffer source;
    source.setData(password.toUtf8());
    source.open(QIODevice::ReadOnly);
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    TEncryption encryption(secret.left(31), 4096);
    if (!encryption.EncryptStream(source, target))
        return {};
    return QStringLiteral("$QP1$") + QString::fromLatin1(target.data().toBase64());
}

// Drops the five characters of the "$QP1$" or "$QP2$" mark and decodes the rest to the raw
// envelope bytes.
QByteArray Unsealed(const QString& stored)
{
    return QByteArray::fromBase64(stored.mid(5).toLatin1());
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init and cleanup around each
// test and each data row. A slot ending in _data supplies the rows of the test with the same name.
class TestPasswords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void savedPasswordIsNotInClear();
    void clearTextFileIsUpgraded();
    void emptyPasswordStaysEmpty();
    void keyFileIsTheUsersAlone();
    void unopenableValueIsKept_data();
    void unopenableValueIsKept();
    void newPasswordReplacesUnopenableValue();
    void unchangedPasswordKeepsItsSealedForm();
    void caretInPasswordIsKept();
    void olderSealedFormIsSealedAnew();
    void passwordsShareTheKeyButNotTheKeyStream();
    void unusableKey_data();
    void unusableKey();

private:
    // Changes the key directory for the whole process. Keys already made stay in the old
    // directory, so values sealed under them no longer open.
    void UseKeyDirectory(const QString& dir);
    TDProjects SaveAndLoad(const QString& password);

    std::unique_ptr<TTempProgramDir> FDir;
    std::unique_ptr<QTemporaryDir> FKeys;
};

void TestPasswords::initTestCase()
{
    // No Secret Service: the key file carries the secret.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void TestPasswords::init()
{
    FDir = std::make_unique<TTempProgramDir>();
    FKeys = std::make_unique<QTemporaryDir>();
    // The two folders below the temporary directory do not exist yet. Tests can therefore check
    // that sealing creates the key directory, with which rights, and that it is not created
    // without need.
    UseKeyDirectory(FKeys->path() + QStringLiteral("/config/Quillon"));
}

void TestPasswords::cleanup()
{
    FDir.reset();
    FKeys.reset();
    qunsetenv("QUILLON_KEY_DIR");
}

void TestPasswords::UseKeyDirectory(const QString& dir)
{
    qputenv("QUILLON_KEY_DIR", QFile::encodeName(dir));
}

// Saves one project and returns what a second list reads from disk, so the result shows the file's
// content and not the objects in memory. Sealing comes before Add, since the move leaves project
// empty.
TDProjects TestPasswords::SaveAndLoad(const QString& password)
{
    TDProjects projects;
    auto project = std::make_unique<TDProject>();
    project->ProjName = QStringLiteral("Site");
    project->Password = password;
    SealPassword(*project);
    projects.Add(std::move(project));
    projects.SaveAll();
    TDProjects loaded;
    loaded.LoadAll();
    return loaded;
}

void TestPasswords::savedPasswordIsNotInClear()
{
    const QString password = QStringLiteral("Tr0ub4dor&3 pässwort");
    const TDProjects loaded = SaveAndLoad(password);
    const QByteArray file = FDir->Read(QStringLiteral("Projects.dat"));
    // The second check looks for the plain ASCII start alone. It would also catch the password
    // written in another encoding, where "ä" has different bytes and the first check would miss
    // it.
    QVERIFY(!file.contains(password.toUtf8()));
    QVERIFY(!file.contains("Tr0ub4dor"));
    QVERIFY(StoredPassword(file).startsWith(QLatin1String("$QP2$")));
    QCOMPARE(loaded.Count(), 1);
    QCOMPARE(loaded.Record(0).Password, password);
    QVERIFY(loaded.Record(0).UnreadablePassword.isEmpty());
}

void TestPasswords::clearTextFileIsUpgraded()
{
    WriteTextLines(
        FDir->File(QStringLiteral("Projects.dat")),
        {BuildRecordLine(ProjectFields(QStringLiteral("Old"), QStringLiteral("plain-secret-42")))});
    TDProjects projects;
    projects.LoadAll();
    QCOMPARE(projects.Record(0).Password, QStringLiteral("plain-secret-42"));
    // Clear text loads as a usable password but does not count as sealed, which is how
    // SealClearTextPasswords finds it.
    QVERIFY(!PasswordSealed(projects.Record(0)));
    // The result tells whether anything was sealed: true on the first call, false on the second,
    // when no clear text is left.
    QVERIFY(SealClearTextPasswords(projects));
    QVERIFY(!SealClearTextPasswords(projects));
    projects.SaveAll();
    const QByteArray file = FDir->Read(QStringLiteral("Projects.dat"));
    QVERIFY(!file.contains("plain-secret-42"));
    // Only the password is sealed; the other fields stay readable in the file.
    QVERIFY(file.contains("https://example.org/"));
    TDProjects again;
    again.LoadAll();
    QCOMPARE(again.Record(0).Password, QStringLiteral("plain-secret-42"));
    QCOMPARE(again.Record(0).FirstName, QStringLiteral("Ann"));
}

void TestPasswords::emptyPasswordStaysEmpty()
{
    const TDProjects loaded = SaveAndLoad({});
    QCOMPARE(StoredPassword(FDir->Read(QStringLiteral("Projects.dat"))), QString());
    QCOMPARE(loaded.Record(0).Password, QString());
    // Nothing to seal, so no key is made either.
    QVERIFY(!QFile::exists(KeyDirectory()));
}

void TestPasswords::keyFileIsTheUsersAlone()
{
    SaveAndLoad(QStringLiteral("secret"));
    const QString keyFile = KeyDirectory() + QLatin1Char('/') + QLatin1String(KeyFileName);
    QVERIFY(QFile::exists(keyFile));
    QCOMPARE(Rights(keyFile), mode_t(0600));
    QCOMPARE(Rights(KeyDirectory()), mode_t(0700));
    // Hidden files are listed too, so a leftover temporary file with a leading dot would fail the
    // test.
    QCOMPARE(QDir(KeyDirectory()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QLatin1String(KeyFileName)});
    // The same key serves the next save.
    QFile file(keyFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray key = file.readAll();
    QCOMPARE(key.trimmed().size(), 64);
    SaveAndLoad(QStringLiteral("another"));
    // The first readAll left the position at the end, so the file is rewound before it is read
    // again.
    file.seek(0);
    QCOMPARE(file.readAll(), key);
}

void TestPasswords::unopenableValueIsKept_data()
{
    // The column holds the stored text itself, except for "other key", which is a marker. That
    // value needs the directories made by init, and the rows are built before init runs, so the
    // test makes it itself.
    QTest::addColumn<QString>("kind");
    QTest::newRow("sealed under another key") << QStringLiteral("other key");
    QTest::newRow("not base64") << QStringLiteral("$QP1$not*base64");
    QTest::newRow("too short") << QStringLiteral("$QP1$AAAA");
    QTest::newRow("older form under another key")
        << OlderSealedForm(QStringLiteral("elsewhere"), QByteArray(64, 'c'));
    QTest::newRow("current form, not base64") << QStringLiteral("$QP2$not*base64");
    // "AAAA" decodes to three bytes, fewer than the ten that salt and verifier take up at the head
    // of the current form.
    QTest::newRow("current form, too short") << QStringLiteral("$QP2$AAAA");
}

void TestPasswords::unopenableValueIsKept()
{
    QFETCH(QString, kind);
    QString stored = kind;
    if (kind == QLatin1String("other key")) {
        SaveAndLoad(QStringLiteral("from another account"));
        stored = StoredPassword(FDir->Read(QStringLiteral("Projects.dat")));
        // The value was sealed under the key in the first directory. From here on the key is
        // looked for in another one, as when a file is moved to a different account.
        UseKeyDirectory(FKeys->path() + QStringLiteral("/elsewhere"));
    }
    WriteTextLines(FDir->File(QStringLiteral("Projects.dat")),
                   {BuildRecordLine(ProjectFields(QStringLiteral("Moved"), stored))});
    const QByteArray before = FDir->Read(QStringLiteral("Projects.dat"));
    TDProjects projects;
    projects.LoadAll();
    // A value that cannot be opened leaves Password empty and keeps its exact text in
    // UnreadablePassword. The rest of the record loads as usual.
    QCOMPARE(projects.Record(0).Password, QString());
    QCOMPARE(projects.Record(0).UnreadablePassword, stored);
    QCOMPARE(projects.Record(0).FirstName, QStringLiteral("Ann"));
    // The save writes the kept text back, so the password is not lost and can open again once its
    // key is available.
    projects.SaveAll();
    QCOMPARE(FDir->Read(QStringLiteral("Projects.dat")), before);
}

void TestPasswords::newPasswordReplacesUnopenableValue()
{
    SaveAndLoad(QStringLiteral("lost"));
    UseKeyDirectory(FKeys->path() + QStringLiteral("/elsewhere"));
    TDProjects projects;
    projects.LoadAll();
    QVERIFY(!projects.Record(0).UnreadablePassword.isEmpty());
    projects.Record(0).Password = QStringLiteral("typed anew");
    SealPassword(projects.Record(0));
    // Sealing a new password drops the old unreadable text; otherwise the record would carry two
    // candidates for one field.
    QVERIFY(projects.Record(0).UnreadablePassword.isEmpty());
    projects.SaveAll();
    TDProjects loaded;
    loaded.LoadAll();
    QCOMPARE(loaded.Record(0).Password, QStringLiteral("typed anew"));
    QVERIFY(loaded.Record(0).UnreadablePassword.isEmpty());
}

void TestPasswords::unchangedPasswordKeepsItsSealedForm()
{
    TDProjects loaded = SaveAndLoad(QStringLiteral("first secret"));
    const QByteArray firstSave = FDir->Read(QStringLiteral("Projects.dat"));
    // Sealing draws a new salt every time: an identical file shows the sealed form was written back.
    loaded.SaveAll();
    QCOMPARE(FDir->Read(QStringLiteral("Projects.dat")), firstSave);

    loaded.Record(0).Password = QStringLiteral("second secret");
    SealPassword(loaded.Record(0));
    loaded.SaveAll();
    const QByteArray secondSave = FDir->Read(QStringLiteral("Projects.dat"));
    QVERIFY(StoredPassword(secondSave) != StoredPassword(firstSave));
    QVERIFY(!secondSave.contains("second secret"));
    TDProjects again;
    again.LoadAll();
    QCOMPARE(again.Record(0).Password, QStringLiteral("second secret"));
}

void TestPasswords::caretInPasswordIsKept()
{
    // The password holds four carets. Written unsealed and unescaped, they would raise the count
    // from 17 to 21 and shift every later field.
    const QString password = QStringLiteral("^a^b^^");
    const TDProjects loaded = SaveAndLoad(password);
    const QByteArray file = FDir->Read(QStringLiteral("Projects.dat"));
    // The sealed form holds no "^": the line keeps its seventeen separators.
    QCOMPARE(file.count('^'), 17);
    QCOMPARE(loaded.Record(0).Password, password);
}

// A file of an earlier version holds envelopes of one password each: they open, and are sealed anew in
// the current form, whose passwords share one derived key.
void TestPasswords::olderSealedFormIsSealedAnew()
{
    // Uses the secret of the current key directory, so this value opens, unlike the data row made
    // with a fixed secret of 64 "c" characters.
    const QString older = OlderSealedForm(QStringLiteral("from before"), SealingUserSecret());
    WriteTextLines(FDir->File(QStringLiteral("Projects.dat")),
                   {BuildRecordLine(ProjectFields(QStringLiteral("Old"), older))});
    TDProjects projects;
    projects.LoadAll();
    QCOMPARE(projects.Record(0).Password, QStringLiteral("from before"));
    QVERIFY(ProjectsWithUnreadablePasswords(projects).isEmpty());
    // An older envelope opens but counts as not sealed, so SealClearTextPasswords treats it like
    // clear text and seals it in the current form.
    QVERIFY(!PasswordSealed(projects.Record(0)));
    QVERIFY(SealClearTextPasswords(projects));
    projects.SaveAll();
    const QString stored = StoredPassword(FDir->Read(QStringLiteral("Projects.dat")));
    QVERIFY2(stored.startsWith(QLatin1String("$QP2$")), qPrintable(stored));
    TDProjects again;
    again.LoadAll();
    QCOMPARE(again.Record(0).Password, QStringLiteral("from before"));
}

// Equal passwords sealed under the one key share the salt, yet each has a nonce and an authentication code
// of its own: no two share key stream, and a changed byte makes only that value unopenable.
void TestPasswords::passwordsShareTheKeyButNotTheKeyStream()
{
    TDProjects projects;
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
        auto project = std::make_unique<TDProject>();
        project->ProjName = name;
        project->Password = QStringLiteral("same password");
        SealPassword(*project);
        projects.Add(std::move(project));
    }
    QList<QByteArray> sealed;
    for (int i = 0; i < projects.Count(); ++i)
        sealed.append(Unsealed(PasswordToFile(projects.Record(i))));
    // Salt and verifier belong to the shared key, so these ten bytes are equal in all three
    // values. What follows must differ for each pair, although the passwords are the same.
    const int saltAndVerifier = 8 + 2;
    QCOMPARE(sealed[0].left(saltAndVerifier), sealed[1].left(saltAndVerifier));
    QCOMPARE(sealed[1].left(saltAndVerifier), sealed[2].left(saltAndVerifier));
    const auto rest = [&](int i) { return sealed[i].mid(saltAndVerifier); };
    QVERIFY(rest(0) != rest(1) && rest(1) != rest(2) && rest(0) != rest(2));

    QByteArray changed = sealed[1];
    // Flips one bit behind the ten-byte head: with 13 password bytes the value has at least 23, so
    // the position is 11 or higher. Salt and verifier still match, and only the authentication
    // code can reveal the change.
    changed[changed.size() - 12] = char(changed[changed.size() - 12] ^ 1);
    projects.Record(1).Password.clear();
    // Text placed in UnreadablePassword is written as it stands, which gets the altered value into
    // the file without sealing it again.
    projects.Record(1).UnreadablePassword = QStringLiteral("$QP2$") + QString::fromLatin1(changed.toBase64());
    projects.SaveAll();
    TDProjects loaded;
    loaded.LoadAll();
    QCOMPARE(loaded.Record(0).Password, QStringLiteral("same password"));
    QCOMPARE(loaded.Record(2).Password, QStringLiteral("same password"));
    QCOMPARE(ProjectsWithUnreadablePasswords(loaded), QStringList{QStringLiteral("B")});
}

void TestPasswords::unusableKey_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("damaged key file") << QStringLiteral("damaged");
    QTest::newRow("key folder cannot be made") << QStringLiteral("no folder");
}

// Without a usable key nothing can be sealed, but a save never needs one: sealed values are written back
// byte for byte, clear text from an older file as it came, and only a new password is refused.
void TestPasswords::unusableKey()
{
    QFETCH(QString, damage);
    // Seals a value while the key still works; the damage comes afterwards.
    SaveAndLoad(QStringLiteral("sealed earlier"));
    const QString sealed = StoredPassword(FDir->Read(QStringLiteral("Projects.dat")));
    if (damage == QLatin1String("damaged")) {
        QFile key(KeyDirectory() + QLatin1Char('/') + QLatin1String(KeyFileName));
        QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
        key.write("not a key\n");
    } else {
        // A regular file stands where a parent folder is needed, so creating the key folder fails
        // whatever rights the user running the test has.
        QFile blocker(FKeys->filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        UseKeyDirectory(blocker.fileName() + QStringLiteral("/Quillon"));
    }
    WriteTextLines(FDir->File(QStringLiteral("Projects.dat")),
                   {BuildRecordLine(ProjectFields(QStringLiteral("Sealed"), sealed)),
                    BuildRecordLine(ProjectFields(QStringLiteral("Clear"), QStringLiteral("old-clear")))});
    const QByteArray before = FDir->Read(QStringLiteral("Projects.dat"));

    TDProjects projects;
    projects.LoadAll();
    // Only the sealed record is unreadable. Clear text needs no key to load.
    QCOMPARE(ProjectsWithUnreadablePasswords(projects), QStringList{QStringLiteral("Sealed")});
    QVERIFY_THROWS_EXCEPTION(EQuillonError, SealClearTextPasswords(projects));
    projects.SaveAll();
    // The identical file also shows that the failed sealing left the clear text record unchanged.
    QCOMPARE(FDir->Read(QStringLiteral("Projects.dat")), before);

    projects.Record(0).Password = QStringLiteral("new one");
    try {
        SealPassword(projects.Record(0));
        QFAIL("sealed without a key");
    } catch (const EQuillonError& error) {
        QVERIFY2(error.Message().contains(QLatin1String("password key")), qPrintable(error.Message()));
    }
    // The old sealed value survives the refusal. It may be replaced only once the new password has
    // been sealed.
    QCOMPARE(projects.Record(0).UnreadablePassword, sealed);
}

// Runs without a graphical display. The moc include below is needed because the Q_OBJECT class is
// declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestPasswords)
#include "tst_passwords.moc"
