/*
 * Checks file encryption and decryption on two levels: the data file calls on files in a temporary
 * program directory, and TEncryption on buffers in memory. EncryptDataFile and DecryptDataFile
 * take the pass phrase from the program settings, so a test must write and reload those before the
 * call they are to affect; CheckDataFile and the buffer helpers are handed the phrase. The offsets
 * used here follow the mode 1 envelope: 8 bytes of salt, 2 that check the pass phrase, the
 * ciphertext, then 10 of authentication code. The last two tests exchange zip entries with an
 * installed 7z, one in each direction.
 */
#include "base/UErrors.h"
#include "crypto/Envelope.h"
#include "store/UDataFiles.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

namespace {

// Gives the same bytes for the same size, so a test can rebuild the expected content. The term i /
// 251 shifts the sequence by one every 251 bytes, which keeps it from repeating every 256: byte 9
// is 279 & 0xFF = 23, byte 251 is 7782 & 0xFF = 102.
QByteArray Pattern(qsizetype size)
{
    QByteArray data(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i * 31 + i / 251) & 0xFF);
    return data;
}

// Encrypts in memory, without settings or files. An empty result can only mean failure, since even
// empty content makes an envelope of 20 bytes.
QByteArray EncryptBytes(const QByteArray& passPhrase, const QByteArray& plain)
{
    QBuffer source;
    source.setData(plain);
    source.open(QIODevice::ReadOnly);
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    TEncryption encryption(passPhrase, DefaultBufferSize);
    if (!encryption.EncryptStream(source, target))
        return {};
    return target.data();
}

// Returns whether the envelope was accepted. With a null plain no target is passed on and the
// envelope is only checked; otherwise plain receives whatever was written, also when the result is
// false.
bool DecryptBytes(const QByteArray& passPhrase, const QByteArray& envelope, QByteArray* plain)
{
    QBuffer source;
    source.setData(envelope);
    source.open(QIODevice::ReadOnly);
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    TEncryption encryption(passPhrase, DefaultBufferSize);
    // The decryption is told the full envelope length, salt and authentication code included, not
    // the length of the content.
    const bool ok = encryption.DecryptStream(source, plain ? &target : nullptr, envelope.size());
    if (plain)
        *plain = target.data();
    return ok;
}

// Zip fields are little-endian and unaligned, so they are written byte by byte: 0x9901 becomes 01
// 99 on every host.
void AppendLE16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

void AppendLE32(QByteArray& out, quint32 v)
{
    AppendLE16(out, quint16(v & 0xFFFF));
    AppendLE16(out, quint16(v >> 16));
}

// The AES extra field of an encrypted zip entry: vendor version 2 (no CRC), "AE", AES-128, stored.
QByteArray AesExtraField()
{
    QByteArray extra;
    // Header ID of the AES extra field. The length 7 that follows counts only what comes after it:
    // version 2, vendor 2, strength 1 and method 2 bytes, which makes 11 bytes in all.
    AppendLE16(extra, 0x9901);
    AppendLE16(extra, 7);
    AppendLE16(extra, 2);
    extra.append("AE");
    extra.append(char(1));
    // The real compression method, 0 for stored. The method field of the headers holds 99 instead,
    // so this is the one place where a reader learns that the decrypted bytes need no unpacking.
    AppendLE16(extra, 0);
    return extra;
}

// A one-entry zip whose entry data is an envelope made in mode 1.
QByteArray ZipWithEnvelope(const QByteArray& name, const QByteArray& envelope, quint32 plainSize)
{
    const QByteArray extra = AesExtraField();
    // The 26 bytes that local and central header have in common, in the same order. Writing both
    // through one lambda keeps them from contradicting each other.
    auto commonFields = [&](QByteArray& out) {
        AppendLE16(out, 51);   // version needed
        AppendLE16(out, 1);    // encrypted
        AppendLE16(out, 99);   // AES
        AppendLE16(out, 0);    // time
        AppendLE16(out, 0x21); // date 1980-01-01
        AppendLE32(out, 0);    // no CRC with vendor version 2
        // The compressed size is that of the whole envelope, so for a stored entry it is 20 bytes
        // larger than plainSize.
        AppendLE32(out, quint32(envelope.size()));
        AppendLE32(out, plainSize);
        AppendLE16(out, quint16(name.size()));
        AppendLE16(out, quint16(extra.size()));
    };
    QByteArray zip;
    AppendLE32(zip, 0x04034b50);
    commonFields(zip);
    zip += name + extra + envelope;
    // Taken before the central signature is appended, as the end record must point at that
    // signature. With the name content.bin and an envelope of 70040 bytes it is 30 + 11 + 11 +
    // 70040 = 70092.
    const quint32 centralOffset = quint32(zip.size());
    AppendLE32(zip, 0x02014b50);
    AppendLE16(zip, 51); // made by
    commonFields(zip);
    AppendLE16(zip, 0); // comment
    AppendLE16(zip, 0); // disk
    AppendLE16(zip, 0); // internal attributes
    AppendLE32(zip, 0); // external attributes
    AppendLE32(zip, 0); // local header offset
    zip += name + extra;
    // Covers the central header with its name and extra field, 46 + 11 + 11 = 68 bytes for the
    // same example, and must be taken before the end record is appended.
    const quint32 centralSize = quint32(zip.size()) - centralOffset;
    AppendLE32(zip, 0x06054b50);
    // End record: two disk numbers, then the entry count for this disk and for the whole archive,
    // both 1, and as its last field an archive comment length of 0.
    AppendLE16(zip, 0);
    AppendLE16(zip, 0);
    AppendLE16(zip, 1);
    AppendLE16(zip, 1);
    AppendLE32(zip, centralSize);
    AppendLE32(zip, centralOffset);
    AppendLE16(zip, 0);
    return zip;
}

// Reads through a plain pointer without a range check, so at + 2 must lie within data. The same
// holds for LE32 with 4 bytes.
quint16 LE16(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

quint32 LE32(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

// The raw data of the first entry of a zip without archive comment, found through its central directory.
QByteArray FirstEntryData(const QByteArray& zip, quint16* method)
{
    // Without an archive comment the end record is exactly the last 22 bytes, so it needs no
    // search. If its signature is not there, the result is empty and method keeps its old value.
    const qsizetype end = zip.size() - 22;
    if (end < 0 || LE32(zip, end) != 0x06054b50)
        return {};
    const qsizetype central = LE32(zip, end + 16);
    // Sizes come from the central directory, because a local header may leave them 0 and give them
    // after the data.
    const quint32 compressedSize = LE32(zip, central + 20);
    const qsizetype local = LE32(zip, central + 42);
    *method = LE16(zip, local + 8);
    // The name and extra lengths are read from the local header, as its extra field may differ in
    // length from the central one. The fixed part of that header is 30 bytes.
    const qsizetype data = local + 30 + LE16(zip, local + 26) + LE16(zip, local + 28);
    return zip.mid(data, compressedSize);
}

constexpr auto SevenZipPassPhrase = "kq3Zr8wLmp"; // ten characters: mode 1, AES-128

} // namespace

// Qt Test calls init before and cleanup after every test slot, and once per row for a test with a
// _data slot, so no test sees files or settings of another.
class TestDataFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyContentIsTwentyBytes();
    void twoEncryptionsDifferAndBothDecrypt();
    void roundTripSizes_data();
    void roundTripSizes();
    void wrongPassPhraseLeavesEmptyTarget();
    void flippedByteIsDecryptedAndReported_data();
    void flippedByteIsDecryptedAndReported();
    void tooShortFileIsDamaged();
    void modeFollowsPassPhraseLength_data();
    void modeFollowsPassPhraseLength();
    void checkWithoutTarget();
    void settingsPassPhraseIsUsed();
    void overlongPassPhraseTouchesNoFile();
    void missingSourceOrTargetFolderThrows();

    void sevenZipReadsQuillonEnvelope();
    void quillonReadsSevenZipEntry();

private:
    void WriteSettings(const QByteArray& passPhrase);
    // Replaced for each test. The tests reach their files through it by relative name.
    std::unique_ptr<TTempProgramDir> FDir;
};

void TestDataFiles::init()
{
    FDir = std::make_unique<TTempProgramDir>();
}

void TestDataFiles::cleanup()
{
    // The directory object goes before the settings are read again, so the reload does not run
    // while a settings file written by the test is still held there.
    FDir.reset();
    ReloadProgramSettings();
}

// Replaces the whole settings file and reloads it, so the next data file call works with this
// phrase. A test may call it again to switch phrases, as between encrypting and decrypting.
void TestDataFiles::WriteSettings(const QByteArray& passPhrase)
{
    FDir->Write(QStringLiteral("quillon.ini"), "[Settings]\r\nDataPassPhrase=" + passPhrase + "\r\n");
    ReloadProgramSettings();
}

void TestDataFiles::emptyContentIsTwentyBytes()
{
    FDir->Write("a.txt", {});
    EncryptDataFile(FDir->File("a.txt"), FDir->File("a.dat"));
    // 8 bytes of salt, 2 of pass phrase check and 10 of authentication code, with no ciphertext
    // between them.
    QCOMPARE(FDir->Read("a.dat").size(), 20);
    // The target starts with content, so the test also shows that decrypting to nothing empties an
    // existing file and does not leave it as it was.
    FDir->Write("b.txt", "left over");
    QCOMPARE(DecryptDataFile(FDir->File("a.dat"), FDir->File("b.txt")), TDecryptStatus::Ok);
    QVERIFY(FDir->Exists("b.txt"));
    QCOMPARE(FDir->Read("b.txt"), QByteArray());
}

void TestDataFiles::twoEncryptionsDifferAndBothDecrypt()
{
    const QByteArray plain = Pattern(1000);
    FDir->Write("a.txt", plain);
    EncryptDataFile(FDir->File("a.txt"), FDir->File("one.dat"));
    EncryptDataFile(FDir->File("a.txt"), FDir->File("two.dat"));
    QVERIFY(FDir->Read("one.dat") != FDir->Read("two.dat"));
    // The first 8 bytes are the salt. It must be new for each encryption, since the key is derived
    // from phrase and salt, and a repeated key would encrypt equal content to equal bytes.
    QVERIFY(FDir->Read("one.dat").left(8) != FDir->Read("two.dat").left(8));
    for (const char* name : {"one.dat", "two.dat"}) {
        QCOMPARE(DecryptDataFile(FDir->File(name), FDir->File("out.txt")), TDecryptStatus::Ok);
        QCOMPARE(FDir->Read("out.txt"), plain);
    }
}

void TestDataFiles::roundTripSizes_data()
{
    QTest::addColumn<int>("size");
    // Sizes on both sides of the 16-byte AES block and of 262144 bytes, where a second chunk
    // begins: 262145 leaves a single byte for it, and 524288 fills two exactly.
    for (int size : {1, 15, 16, 17, 262143, 262144, 262145, 524288})
        QTest::newRow(QByteArray::number(size).constData()) << size;
}

void TestDataFiles::roundTripSizes()
{
    QFETCH(int, size);
    const QByteArray plain = Pattern(size);
    FDir->Write("a.txt", plain);
    EncryptDataFile(FDir->File("a.txt"), FDir->File("a.dat"));
    const QByteArray envelope = FDir->Read("a.dat");
    // The ciphertext is as long as the content, without padding, so the overhead is 20 bytes at
    // every size.
    QCOMPARE(envelope.size(), size + 20);
    QVERIFY(envelope.mid(10, size) != plain);
    QCOMPARE(DecryptDataFile(FDir->File("a.dat"), FDir->File("b.txt")), TDecryptStatus::Ok);
    QCOMPARE(FDir->Read("b.txt"), plain);
}

void TestDataFiles::wrongPassPhraseLeavesEmptyTarget()
{
    FDir->Write("a.txt", Pattern(5000));
    EncryptDataFile(FDir->File("a.txt"), FDir->File("a.dat"));
    // The file was encrypted under the default phrase. Changing the settings only now makes the
    // decryption use a different one.
    WriteSettings("another phrase");
    FDir->Write("b.txt", "an old target");
    QCOMPARE(DecryptDataFile(FDir->File("a.dat"), FDir->File("b.txt")), TDecryptStatus::WrongPassPhrase);
    // A wrong phrase is noticed before any content is written, yet the old target does not
    // survive: it stays as an empty file.
    QVERIFY(FDir->Exists("b.txt"));
    QCOMPARE(FDir->Read("b.txt"), QByteArray());
}

void TestDataFiles::flippedByteIsDecryptedAndReported_data()
{
    // Offset counts from the start of the envelope, changedPlainByte from the start of the
    // content, so the two differ by the 10 bytes of salt and pass phrase check.
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("changedPlainByte"); // -1: the code itself was changed
    QTest::newRow("first ciphertext byte") << 10 << 0;
    QTest::newRow("inside second chunk") << 10 + 262144 + 77 << 262144 + 77;
    QTest::newRow("last ciphertext byte") << 10 + 300000 - 1 << 300000 - 1;
    // The code takes up the bytes 300010 to 300019, so this row hits its fifth byte and leaves the
    // ciphertext whole.
    QTest::newRow("authentication code") << 10 + 300000 + 4 << -1;
}

void TestDataFiles::flippedByteIsDecryptedAndReported()
{
    QFETCH(int, offset);
    QFETCH(int, changedPlainByte);
    const QByteArray plain = Pattern(300000);
    FDir->Write("a.txt", plain);
    EncryptDataFile(FDir->File("a.txt"), FDir->File("a.dat"));
    QByteArray envelope = FDir->Read("a.dat");
    // The cipher works as a key stream combined by XOR, so a bit flipped in the ciphertext flips
    // the same bit of the same content byte and no other. That is why the expected text below can
    // be computed with the same 0x04.
    envelope[offset] = char(envelope[offset] ^ 0x04);
    FDir->Write("a.dat", envelope);
    // Damage is reported, but the decrypted content is still written in full, in contrast to a
    // wrong phrase, which leaves the target empty.
    QCOMPARE(DecryptDataFile(FDir->File("a.dat"), FDir->File("b.txt")), TDecryptStatus::Damaged);
    const QByteArray decrypted = FDir->Read("b.txt");
    QCOMPARE(decrypted.size(), plain.size());
    QByteArray expected = plain;
    if (changedPlainByte >= 0)
        expected[changedPlainByte] = char(expected[changedPlainByte] ^ 0x04);
    QVERIFY(decrypted == expected);
    // Checking without a target must reach the same verdict as decrypting to a file.
    QVERIFY(!DecryptBytes("mrtzwqpvnd", envelope, nullptr));
}

void TestDataFiles::tooShortFileIsDamaged()
{
    FDir->Write("a.txt", {});
    EncryptDataFile(FDir->File("a.txt"), FDir->File("a.dat"));
    // One byte less than the smallest possible envelope, so there is no room for salt, check bytes
    // and code together.
    FDir->Write("a.dat", FDir->Read("a.dat").left(19));
    QCOMPARE(DecryptDataFile(FDir->File("a.dat"), FDir->File("b.txt")), TDecryptStatus::Damaged);
    QCOMPARE(FDir->Read("b.txt"), QByteArray());
}

void TestDataFiles::modeFollowsPassPhraseLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("mode");
    // The rows sit on both sides of the limits 32 and 48, and at the longest phrase allowed, 128.
    // One byte less than 32 or 48 also means a lower mode, and with it a shorter salt and key.
    QTest::newRow("31") << 31 << 1;
    QTest::newRow("32") << 32 << 2;
    QTest::newRow("47") << 47 << 2;
    QTest::newRow("48") << 48 << 3;
    QTest::newRow("128") << 128 << 3;
}

void TestDataFiles::modeFollowsPassPhraseLength()
{
    QFETCH(int, length);
    QFETCH(int, mode);
    // The text has 49 characters, so three copies give 147, enough for the longest row.
    const QByteArray phrase =
        QByteArray("Pass phrase 0123456789 abcdefghijklmnopqrstuvwxyz").repeated(3).left(length);
    QCOMPARE(TEncryption(phrase, DefaultBufferSize).Mode, mode);
    const QByteArray plain = Pattern(777);
    const QByteArray envelope = EncryptBytes(phrase, plain);
    // The salt grows with the mode, 4 * mode + 4 bytes, while check bytes and code stay at 2 and
    // 10. For 777 bytes of content that makes 797, 801 and 805.
    QCOMPARE(envelope.size(), plain.size() + 4 * mode + 16);
    QByteArray decrypted;
    QVERIFY(DecryptBytes(phrase, envelope, &decrypted));
    QCOMPARE(decrypted, plain);
    // The same salt and derived key under a phrase one byte shorter must not open it.
    QVERIFY(!DecryptBytes(phrase.left(length - 1), envelope, nullptr));
}

void TestDataFiles::checkWithoutTarget()
{
    FDir->Write("a.txt", Pattern(4096));
    EncryptDataFile(FDir->File("a.txt"), FDir->File("a.dat"));
    // The listing is compared before and after both checks, so a temporary file left behind by
    // either would show.
    const QStringList before = QDir(FDir->Path()).entryList(QDir::Files);
    QCOMPARE(CheckDataFile(FDir->File("a.dat"), "mrtzwqpvnd"), TDecryptStatus::Ok);
    // The phrase differs from the right one in its last letter only.
    QCOMPARE(CheckDataFile(FDir->File("a.dat"), "mrtzwqpvne"), TDecryptStatus::WrongPassPhrase);
    QCOMPARE(QDir(FDir->Path()).entryList(QDir::Files), before);
    QVERIFY(DecryptBytes("mrtzwqpvnd", FDir->Read("a.dat"), nullptr));
}

void TestDataFiles::settingsPassPhraseIsUsed()
{
    WriteSettings("a phrase from the settings file");
    FDir->Write("a.txt", "content");
    EncryptDataFile(FDir->File("a.txt"), FDir->File("a.dat"));
    QCOMPARE(CheckDataFile(FDir->File("a.dat"), "a phrase from the settings file"), TDecryptStatus::Ok);
    // The built-in phrase must fail here; otherwise the check above would not prove that the
    // settings were used.
    QCOMPARE(CheckDataFile(FDir->File("a.dat"), "mrtzwqpvnd"), TDecryptStatus::WrongPassPhrase);
}

void TestDataFiles::overlongPassPhraseTouchesNoFile()
{
    FDir->Write("a.txt", "content");
    FDir->Write("a.dat", "old envelope");
    WriteSettings(QByteArray(129, 'x'));
    QVERIFY_THROWS_EXCEPTION(EQuillonError, EncryptDataFile(FDir->File("a.txt"), FDir->File("a.dat")));
    // The phrase is refused before the target is opened, so the existing file keeps its content.
    QCOMPARE(FDir->Read("a.dat"), QByteArray("old envelope"));
    // This a.dat is shorter than any envelope and would be reported as Damaged, so the exception
    // can only come from the phrase.
    QVERIFY_THROWS_EXCEPTION(EQuillonError, DecryptDataFile(FDir->File("a.dat"), FDir->File("b.txt")));
    QVERIFY(!FDir->Exists("b.txt"));
    // 128 is the longest phrase accepted, the counterpart to the refused 129.
    WriteSettings(QByteArray(128, 'x'));
    EncryptDataFile(FDir->File("a.txt"), FDir->File("a.dat"));
    QCOMPARE(DecryptDataFile(FDir->File("a.dat"), FDir->File("b.txt")), TDecryptStatus::Ok);
}

void TestDataFiles::missingSourceOrTargetFolderThrows()
{
    QVERIFY_THROWS_EXCEPTION(EFileError, DecryptDataFile(FDir->File("none.dat"), FDir->File("b.txt")));
    // The source is opened first: when it is missing, no target may appear, not even an empty one.
    QVERIFY(!FDir->Exists("b.txt"));
    QVERIFY_THROWS_EXCEPTION(EFileError, EncryptDataFile(FDir->File("none.txt"), FDir->File("b.dat")));
    QVERIFY(!FDir->Exists("b.dat"));
    FDir->Write("a.txt", "content");
    // Missing folders on the way to the target are an error and are not created.
    QVERIFY_THROWS_EXCEPTION(EFileError, EncryptDataFile(FDir->File("a.txt"), FDir->File("no/such/a.dat")));
}

void TestDataFiles::sevenZipReadsQuillonEnvelope()
{
    const QString sevenZip = QStandardPaths::findExecutable(QStringLiteral("7z"));
    if (sevenZip.isEmpty())
        QSKIP("7z (p7zip-full) is not installed");
    const QByteArray plain = Pattern(70000) + "\nend of the content\n";
    // The phrase has ten characters, which selects mode 1 and so matches the strength byte written
    // by AesExtraField.
    const QByteArray envelope = EncryptBytes(SevenZipPassPhrase, plain);
    FDir->Write("quillon.zip", ZipWithEnvelope("content.bin", envelope, quint32(plain.size())));
    QProcess process;
    process.setWorkingDirectory(FDir->Path());
    process.start(sevenZip,
                  {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-p") + SevenZipPassPhrase,
                   QStringLiteral("-oout"), QStringLiteral("quillon.zip")});
    // Waits up to 60 seconds. The exit code means something only once the process has ended.
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAll().constData());
    QCOMPARE(FDir->Read("out/content.bin"), plain);
}

void TestDataFiles::quillonReadsSevenZipEntry()
{
    const QString sevenZip = QStandardPaths::findExecutable(QStringLiteral("7z"));
    if (sevenZip.isEmpty())
        QSKIP("7z (p7zip-full) is not installed");
    const QByteArray plain = Pattern(300000) + "tail";
    FDir->Write("content.bin", plain);
    QProcess process;
    process.setWorkingDirectory(FDir->Path());
    // With -mx=0 the entry is stored, so decrypting it gives the content directly. AES128 is asked
    // for because the phrase length makes TEncryption expect mode 1.
    process.start(sevenZip, {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mx=0"),
                             QStringLiteral("-mem=AES128"), QStringLiteral("-p") + SevenZipPassPhrase,
                             QStringLiteral("made.zip"), QStringLiteral("content.bin")});
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAll().constData());
    quint16 method = 0;
    const QByteArray entry = FirstEntryData(FDir->Read("made.zip"), &method);
    QCOMPARE(method, quint16(99));
    // The entry data is a bare envelope: 300004 bytes of content plus 20.
    QCOMPARE(entry.size(), plain.size() + 20);
    QByteArray decrypted;
    QVERIFY(DecryptBytes(SevenZipPassPhrase, entry, &decrypted));
    QCOMPARE(decrypted, plain);
    QVERIFY(!DecryptBytes("kq3Zr8wLmq", entry, nullptr));
}

QTEST_GUILESS_MAIN(TestDataFiles)
#include "tst_datafiles.moc"
