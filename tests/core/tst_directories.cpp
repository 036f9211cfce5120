/*
 * Tests how TDDirectories loads and saves its records, which are kept as lines of fields between ^
 * signs inside an encrypted file. Most tests either save one store and load another, so that the
 * result must have come from the file, or put plain lines into the file with WriteEncrypted and
 * look at the records, and with Decrypted they see the exact text that was saved. File and store
 * share the pass phrase of the program settings, so a change of phrase has to be placed between
 * writing and reading. Two tests turn to the shared text storage and to moved records.
 */
#include "base/UDataDir.h"
#include "base/UText.h"
#include "support/TestSupport.h"

#include "base/UErrors.h"
#include "base/USettings.h"
#include "store/UDataFiles.h"
#include "store/UStores.h"
#include "store/UStringPool.h"

#include <QtTest>

namespace {

// The members stand in the order of the fields on a line of the file. The tests fill them by
// position, so a changed order would silently mix up the values.
struct TFields
{
    QString Title, URL, Category, Type, PageRank, AlexaRank, Reserved;
};

TFields FieldsOf(const TDDirectory& d)
{
    return {d.Title, d.URL, d.Category(), d.Type(), d.PageRank(), d.AlexaRank(), d.Reserved()};
}

// A list lets QCOMPARE name the first field that differs, which it could not do for the struct.
QStringList AsList(const TFields& f)
{
    return {f.Title, f.URL, f.Category, f.Type, f.PageRank, f.AlexaRank, f.Reserved};
}

// The record is handed over to the store, which owns it from then on; d is empty afterwards.
void AddDirectory(TDDirectories& store, const TFields& f)
{
    auto d = std::make_unique<TDDirectory>();
    d->Title = f.Title;
    d->URL = f.URL;
    d->SetCategory(f.Category);
    d->SetType(f.Type);
    d->SetPageRank(f.PageRank);
    d->SetAlexaRank(f.AlexaRank);
    d->SetReserved(f.Reserved);
    store.Add(std::move(d));
}

} // namespace

class TestDirectories : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTempProgramDir> FDir;

    QString DatPath() const { return FDir->File(QLatin1String(DirectoriesFileName)); }
    // Asked after failed loads and saves as well as good ones, since an error path could also
    // leave decrypted text on the disk.
    bool TwinExists() const { return !FDir->PlainTwins().isEmpty(); }

    // The new phrase applies to everything after the call. A file already written keeps the phrase
    // it was encrypted with.
    void UsePassPhrase(const QString& passPhrase)
    {
        FDir->Write(QLatin1String(SettingsFileName),
                    "[Settings]\r\nDataPassPhrase=" + passPhrase.toUtf8() + "\r\n");
        ReloadProgramSettings();
    }

    // Encrypts plain record lines into Directories.dat the way the program does.
    void WriteEncrypted(const QByteArray& plain) { WriteDataFile(DatPath(), plain); }

    // Reads the file without going through the store, so a mistake made the same way in loading
    // and saving cannot hide.
    QByteArray Decrypted()
    {
        QByteArray content;
        const TDecryptStatus status = ReadDataFile(DatPath(), content);
        // On failure QCOMPARE returns without a value, which this function cannot do as it returns
        // a QByteArray. In the lambda the failure is recorded, and the function then goes on.
        [&] { QCOMPARE(status, TDecryptStatus::Ok); }();
        return content;
    }

private slots:
    void init() { FDir = std::make_unique<TTempProgramDir>(); }
    void cleanup()
    {
        // As the settings outlive a test, they are read again once its directory is gone, and a
        // phrase set by UsePassPhrase does not reach the next test.
        FDir.reset();
        ReloadProgramSettings();
    }

    void threeDirectoriesRoundTripInOrder()
    {
        // Ranks are kept as text: empty, "x" and "n/a" must come back as they are. The values also
        // hold letters outside ASCII, spaces, a semicolon and characters common in addresses.
        const QList<TFields> written = {
            {"Alpha Links", "http://alpha.example/submit", "Business", "Free", "4", "120000", "kept-1"},
            {"beta dir", "https://beta.example/add.php?c=2", "Arts & Crafts", "Paid", "", "9", ""},
            {"Gamma Åland", "http://gamma.example/", "Régional", "Reciprocal", "x", "n/a", "r 3 ; é"},
        };
        TDDirectories store;
        for (const TFields& f : written)
            AddDirectory(store, f);
        store.SaveAll();
        QVERIFY(!TwinExists());

        // Positions 6 and 7 hold AlexaRank and then Reserved.
        QVERIFY(Decrypted().startsWith(
            "^Alpha Links^http://alpha.example/submit^Business^Free^4^120000^kept-1^\r\n"));

        TDDirectories loaded;
        loaded.LoadAll();
        QVERIFY(!TwinExists());
        QCOMPARE(loaded.Count(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(AsList(FieldsOf(loaded.Record(i))), AsList(written.at(i)));
            // The key is derived from the title while loading; the file does not hold it.
            QCOMPARE(loaded.Key(i), UpperAscii(written.at(i).Title));
        }
    }

    // Each row pairs the plain file content with the records expected from it, always with seven
    // fields.
    void loadsRecordLines_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QList<QStringList>>("records");
        QTest::newRow("full line, empty reserved")
            << QByteArray("^T^U^C^Ty^5^123^^\r\n")
            << QList<QStringList>{{"T", "U", "C", "Ty", "5", "123", ""}};
        // Fields missing at the end of a line are empty, so a line with title and address alone is
        // a full record.
        QTest::newRow("short line") << QByteArray("^T^U^\r\n")
                                    << QList<QStringList>{{"T", "U", "", "", "", "", ""}};
        // The eighth and ninth field, h and i, are ignored. This text also has no line end, so the
        // last line must count without one.
        QTest::newRow("extra fields dropped")
            << QByteArray("^a^b^c^d^e^f^g^h^i^") << QList<QStringList>{{"a", "b", "c", "d", "e", "f", "g"}};
        // CR, LF and CR LF each end a line, and a line of nothing but spaces or tabs is no record.
        // Here "   " and the tab are such lines, which leaves A and B.
        QTest::newRow("blank lines skipped, lone CR and LF")
            << QByteArray("\r\n   \r^A^1^\r\t\n^B^2^\n")
            << QList<QStringList>{{"A", "1", "", "", "", "", ""}, {"B", "2", "", "", "", "", ""}};
        QTest::newRow("byte order mark")
            << QByteArray("\xEF\xBB\xBF^T^U^\r\n") << QList<QStringList>{{"T", "U", "", "", "", "", ""}};
        // An empty title does not make a line blank: the record is kept, with its address still in
        // second place.
        QTest::newRow("only a URL") << QByteArray("^^http://u.example/^^^^^^\r\n")
                                    << QList<QStringList>{{"", "http://u.example/", "", "", "", "", ""}};
    }

    void loadsRecordLines()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QList<QStringList>, records);
        WriteEncrypted(plain);
        TDDirectories store;
        store.LoadAll();
        QCOMPARE(store.Count(), records.size());
        for (int i = 0; i < records.size(); ++i)
            QCOMPARE(AsList(FieldsOf(store.Record(i))), records.at(i));
        QVERIFY(!TwinExists());
    }

    // A list of several MiB: every record comes back once, in file order, whatever line ends and blank lines
    // it holds.
    void aLongListComesBackWholeAndInOrder()
    {
        constexpr int count = 60000;
        QByteArray plain = "\xEF\xBB\xBF";
        QList<QStringList> records;
        // For i = 7 the record is "Directory 7 Åland" with page=7, Category 7, rank 7 and Alexa
        // rank 49. Letters outside ASCII in every seventh title make byte and character positions
        // drift apart along the text.
        for (int i = 0; i < count; ++i) {
            const QString title = QStringLiteral("Directory %1 %2").arg(i).arg(i % 7 ? "links" : "Åland");
            records.append({title,
                            QStringLiteral("http://dir%1.example/submit.php?page=%2").arg(i).arg(i % 97),
                            QStringLiteral("Category %1").arg(i % 40), QStringLiteral("Free"),
                            QString::number(i % 10), QString::number(i * 7), QString()});
            // Joins the seven fields with ^ and adds the outer ones, which makes the full line
            // form; the empty last field gives ^^ at the end.
            plain += '^' + records.last().join(u'^').toUtf8() + '^';
            // Every kind of line end, and blank lines, all along the text.
            plain += i % 5 == 0 ? QByteArray("\n") : i % 5 == 1 ? QByteArray("\r\n\r\n") : QByteArray("\r\n");
        }
        // Guards the test itself: if the records were made shorter, the text might no longer be
        // long enough to be worth testing.
        QVERIFY(plain.size() > 5 * 1024 * 1024);
        WriteEncrypted(plain);
        TDDirectories store;
        store.LoadAll();
        QCOMPARE(store.Count(), count);
        for (int i = 0; i < count; ++i) {
            // Compared by hand so that a failure says which of the 60000 records differs.
            if (AsList(FieldsOf(store.Record(i))) != records.at(i))
                QFAIL(qPrintable(QStringLiteral("record %1 differs").arg(i)));
            QCOMPARE(store.Key(i), UpperAscii(records.at(i).first()));
        }
    }

    // Loading drops no record because of an equal key. IndexOf ignores case and gives the first
    // match, so the second record can be reached only by its position.
    void titlesDifferingInCaseAreTwoEntries()
    {
        WriteEncrypted("^Links Today^http://one.example/^\r\n^LINKS today^http://two.example/^\r\n");
        TDDirectories store;
        store.LoadAll();
        QCOMPARE(store.Count(), 2);
        QCOMPARE(store.IndexOf(QStringLiteral("LINKS TODAY")), 0);
        QCOMPARE(store.IndexOf(QStringLiteral("links today")), 0);
        QCOMPARE(store.Record(1).URL, QStringLiteral("http://two.example/"));
    }

    // A missing file is an empty list and not an error, and loading must not create it.
    void missingFileLoadsNothing()
    {
        TDDirectories store;
        store.LoadAll();
        QCOMPARE(store.Count(), 0);
        QVERIFY(!FDir->Exists(QLatin1String(DirectoriesFileName)));
    }

    // An empty list is still saved as a valid envelope around no content, not as a file of zero
    // bytes, which would be too short to decrypt.
    void emptyStoreWritesEmptyEnvelope()
    {
        TDDirectories empty;
        empty.SaveAll();
        QVERIFY(FDir->Exists(QLatin1String(DirectoriesFileName)));
        QVERIFY(!TwinExists());
        QCOMPARE(Decrypted(), QByteArray());
        TDDirectories loaded;
        loaded.LoadAll();
        QCOMPARE(loaded.Count(), 0);
    }

    void stalePlainFileIsNeverReadAsData()
    {
        // Older copies decrypted into Directories.sim beside the program; one left behind is not the list.
        WriteEncrypted("^Real^http://real.example/^\r\n");
        FDir->Write(QStringLiteral("Directories.sim"), "^Stale^http://stale.example/^\r\n");
        TDDirectories store;
        store.LoadAll();
        QCOMPARE(store.Count(), 1);
        QCOMPARE(store.Record(0).Title, QStringLiteral("Real"));
        // Saving must leave the old plain file alone as well, neither overwriting nor deleting it.
        store.SaveAll();
        QCOMPARE(FDir->Read(QStringLiteral("Directories.sim")),
                 QByteArray("^Stale^http://stale.example/^\r\n"));
    }

    void refusesFileThatDoesNotDecryptCleanly_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("other pass phrase") << "passphrase";
        QTest::newRow("flipped ciphertext byte") << "middle";
        QTest::newRow("flipped authentication code byte") << "last";
    }

    void refusesFileThatDoesNotDecryptCleanly()
    {
        QFETCH(QString, damage);
        // The file has to be written under the other phrase, so the settings change before
        // WriteEncrypted. Removing them below brings back the default, which then does not fit.
        if (damage == QLatin1String("passphrase"))
            UsePassPhrase(QStringLiteral("another pass phrase"));
        WriteEncrypted("^One^http://one.example/^Cat^Free^3^100^^\r\n^Two^http://two.example/^\r\n");
        if (damage == QLatin1String("passphrase")) {
            QFile::remove(FDir->File(QLatin1String(SettingsFileName)));
            ReloadProgramSettings();
        } else {
            QByteArray bytes = FDir->Read(QLatin1String(DirectoriesFileName));
            // The two lines have 70 bytes, so the envelope has 90. Byte 45 lies in the ciphertext,
            // which takes up 10 to 79, and byte 89 is the last one of the authentication code.
            const qsizetype at = damage == QLatin1String("last") ? bytes.size() - 1 : bytes.size() / 2;
            bytes[at] = char(bytes.at(at) ^ 0x01);
            FDir->Write(QLatin1String(DirectoriesFileName), bytes);
        }
        const QByteArray before = FDir->Read(QLatin1String(DirectoriesFileName));

        TDDirectories store;
        QVERIFY_THROWS_EXCEPTION(EFileError, store.LoadAll());
        // Loading is all or nothing. Damaged content can still be decrypted, yet not one record of
        // it may reach the list.
        QCOMPARE(store.Count(), 0);
        QVERIFY(!TwinExists());
        // A refused file stays byte for byte as it was, so it can still be opened later with the
        // right phrase.
        QCOMPARE(FDir->Read(QLatin1String(DirectoriesFileName)), before);
    }

    void failedEncryptionKeepsOldFileAndSaysWhy()
    {
        // Written while the phrase is still valid, as WriteEncrypted uses the same settings and
        // would fail as well after the change below.
        WriteEncrypted("^Kept^http://kept.example/^\r\n");
        const QByteArray before = FDir->Read(QLatin1String(DirectoriesFileName));
        // A pass phrase the cipher refuses makes the encryption fail.
        UsePassPhrase(QString(200, QLatin1Char('p')));
        TDDirectories store;
        AddDirectory(store, {"New", "http://new.example/", "", "", "", "", ""});
        // Stays empty if SaveAll does not throw, and then the check for "pass phrase" fails, so a
        // missing exception is noticed too.
        QString error;
        try {
            store.SaveAll();
        } catch (const EQuillonError& e) {
            error = e.Message();
        }
        // The real reason, not the cancelled write that follows it.
        QVERIFY2(error.contains(QLatin1String("pass phrase")), qPrintable(error));
        QVERIFY2(!error.contains(QLatin1String("canceled")), qPrintable(error));
        QVERIFY(!TwinExists());
        // The failed save must not have touched the previous list, which is the only copy the user
        // has.
        QCOMPARE(FDir->Read(QLatin1String(DirectoriesFileName)), before);
    }

    void sampleDirectoriesLoad()
    {
        QFile sample(QDir::cleanPath(QStringLiteral(QUILLON_TEST_DATA_DIR "/../../demo/Directories.txt")));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        WriteEncrypted(sample.readAll());
        TDDirectories store;
        store.LoadAll();
        // A lower limit and not an exact count, so entries can be added to the sample without a
        // change here.
        QVERIFY(store.Count() >= 5);
        QStringList urls;
        for (int i = 0; i < store.Count(); ++i) {
            QVERIFY(!store.Record(i).Title.isEmpty());
            QVERIFY(store.Record(i).URL.startsWith(QLatin1String("http")));
            urls.append(store.Record(i).URL);
        }
        QVERIFY(urls.contains(QStringLiteral("http://127.0.0.1:8765/submit-basic.html")));
        QVERIFY(urls.contains(QStringLiteral("http://127.0.0.1:8765/submit-full.html")));
    }

    // The fixture mixes lines in different encodings. The expected titles are written as code
    // points, so they do not depend on the encoding of this source.
    void mixedEncodingLinesComeBackUnchanged()
    {
        QFile fixture(TestDataPath(QStringLiteral("directories-mixed.txt")));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        WriteEncrypted(fixture.readAll());
        TDDirectories store;
        store.LoadAll();
        QCOMPARE(store.Count(), 3);
        QCOMPARE(store.Record(0).Title, QStringLiteral("Verzeichnis M\u00FCnchen"));
        QCOMPARE(store.Record(1).Category(), QStringLiteral("R\u00E9gional \u2013 Suisse"));
        QCOMPARE(store.Record(2).Title, QStringLiteral("\u041A\u0430\u0442\u0430\u043B\u043E\u0433"));
        store.SaveAll();
        // The saved text is compared byte for byte with a second fixture, not with the one loaded:
        // the characters must stay the same, the bytes need not.
        QFile saved(TestDataPath(QStringLiteral("directories-mixed-saved.txt")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(Decrypted(), saved.readAll());
    }

    // A long list repeats its categories, types and ranks: loaded, equal values share one copy, and a
    // record changed afterwards changes alone.
    void repeatedValuesShareOneCopyUntilEdited()
    {
        // This store only provides the file. Sharing is asked of the records loaded from it.
        TDDirectories store;
        AddDirectory(store, {"One", "http://1.example/", "Business", "Free", "3", "1000", ""});
        AddDirectory(store, {"Two", "http://2.example/", "Business", "Free", "3", "1000", ""});
        store.SaveAll();
        TDDirectories loaded;
        loaded.LoadAll();
        QCOMPARE(loaded.Count(), 2);
        // isSharedWith is true only if both strings use the same memory; equal text is not enough.
        QVERIFY(loaded.Record(0).Category().isSharedWith(loaded.Record(1).Category()));
        QVERIFY(loaded.Record(0).AlexaRank().isSharedWith(loaded.Record(1).AlexaRank()));

        // Differs from the shared value in case alone. After saving and loading again both
        // spellings must still be there, so values may be shared only if they match exactly.
        loaded.Record(0).SetCategory(QStringLiteral("business"));
        loaded.Record(0).SetType(loaded.Record(0).Type() + QLatin1String(" trial"));
        loaded.Record(1).SetPageRank(QStringLiteral("4"));
        QCOMPARE(AsList(FieldsOf(loaded.Record(0))),
                 (QStringList{"One", "http://1.example/", "business", "Free trial", "3", "1000", ""}));
        QCOMPARE(AsList(FieldsOf(loaded.Record(1))),
                 (QStringList{"Two", "http://2.example/", "Business", "Free", "4", "1000", ""}));
        // Saved and loaded once more to show that the edits reach the file for the changed record
        // only.
        loaded.SaveAll();
        TDDirectories again;
        again.LoadAll();
        QCOMPARE(again.Record(0).Category(), QStringLiteral("business"));
        QCOMPARE(again.Record(1).Category(), QStringLiteral("Business"));
        QCOMPARE(again.Record(1).PageRank(), QStringLiteral("4"));
    }

    // Titles and addresses read from the file lie side by side in shared buffers; each is still a text of
    // its own: changed, copied or left last, it never touches another.
    void textsSideBySideStayTheirOwn()
    {
        std::vector<QString> texts;
        std::vector<QString> expected;
        {
            // The blocks go at the end of this scope while the texts live on, so each text has to
            // keep the memory it lies in alive by itself.
            TTextBlocks blocks;
            for (int i = 0; i < 6000; ++i) {
                expected.push_back(QStringLiteral("http://directory%1.example/submit.php").arg(i));
                texts.push_back(blocks.Add(expected.back()));
            }
            // One text far longer than the others, so that storing it is covered as well.
            expected.push_back(QString(20000, QLatin1Char('x')));
            texts.push_back(blocks.Add(expected.back()));
            QVERIFY(blocks.Add(QString()).isNull());
        }
        for (size_t i = 0; i < texts.size(); ++i) {
            QCOMPARE(texts[i], expected[i]);
            // Code that takes utf16() as a zero-terminated string relies on this. The terminator
            // has to be there even though another text may follow right behind it.
            QCOMPARE(texts[i].utf16()[texts[i].size()], u'\0');
        }
        // Three ways to change a text: writing in place, growing, and editing a copy. Growing text
        // 1 must not run into text 2, which is compared unchanged below.
        texts[0][0] = QLatin1Char('H');
        texts[1].append(QLatin1String("?more"));
        QString copy = texts[2];
        copy.replace(QLatin1String("http"), QLatin1String("https"));
        QCOMPARE(texts[0], QStringLiteral("Http://directory0.example/submit.php"));
        QCOMPARE(texts[1], expected[1] + QLatin1String("?more"));
        QCOMPARE(texts[2], expected[2]);
        QCOMPARE(copy, QStringLiteral("https://directory2.example/submit.php"));
        for (size_t i = 3; i < texts.size(); ++i)
            QCOMPARE(texts[i], expected[i]);

        // The last text of a buffer keeps it, and may grow in it.
        QString last = texts[4];
        texts.clear();
        last += QLatin1String("/and/more");
        last.prepend(QLatin1String("<"));
        QCOMPARE(last, QLatin1String("<") + expected[4] + QLatin1String("/and/more"));
    }

    // Moved into the list, a directory left behind can still be read: its attributes stay shared with it.
    void aDirectoryMovedFromStaysReadable()
    {
        TDDirectory directory;
        directory.Title = QStringLiteral("Alpha");
        directory.SetCategory(QStringLiteral("Arts"));
        TDDirectory moved(std::move(directory));
        QCOMPARE(moved.Category(), QStringLiteral("Arts"));
        QCOMPARE(directory.Category(), QStringLiteral("Arts"));
        TDDirectory assigned;
        // Assignment must behave like construction: the source keeps attributes that can be read,
        // here a type that was never set and so is empty.
        assigned = std::move(moved);
        QCOMPARE(assigned.Category(), QStringLiteral("Arts"));
        QVERIFY(moved.Type().isEmpty());
        // Both objects share their attributes after the move, so a setter has to make its own copy
        // first; otherwise the new type would appear in assigned as well.
        moved.SetType(QStringLiteral("Free"));
        QCOMPARE(assigned.Type(), QString());
    }

    void fieldsNeverBreakTheirLine()
    {
        // The editors keep these characters out; the store still never writes a broken line.
        TDDirectories store;
        // A ^ inside a field would start a new field, and a line break a new record.
        AddDirectory(store, {"a^b", "http://x.example/?q=1", "x\r\ny", "line\nbreak", "", "", "r\rr"});
        store.SaveAll();
        TDDirectories loaded;
        loaded.LoadAll();
        QCOMPARE(loaded.Count(), 1);
        // A ^ is saved as %5E, and a line break, whether CR LF, a lone LF or a lone CR, as $$.
        // Loading does not turn them back, so the record keeps the replaced text.
        QCOMPARE(AsList(FieldsOf(loaded.Record(0))),
                 (QStringList{"a%5Eb", "http://x.example/?q=1", "x$$y", "line$$break", "", "", "r$$r"}));
    }
};

QTEST_GUILESS_MAIN(TestDirectories)
#include "tst_directories.moc"
