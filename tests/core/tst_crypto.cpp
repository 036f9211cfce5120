/*
 * Checks the AES, SHA-1, HMAC, PBKDF2, stream cipher and salt code with Qt Test. Three kinds of
 * evidence are used: published vectors fix the right answers, agreement tests hold the
 * processor-specific paths against the portable ones, and the cipher tests rebuild the expected
 * output from the primitives tested earlier. A slot whose name ends in _data fills a table, and
 * the slot of the same name without the ending runs once per row and fetches its columns by name.
 * Read a failure from the top: a broken AES or SHA-1 makes the later cipher tests fail too.
 */
#include "crypto/Aes.h"
#include "crypto/Cipher.h"
#include "crypto/SaltGenerator.h"
#include "crypto/Sha1.h"

#include <QBuffer>
#include <QTest>

namespace {

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The pointer refers to the array's own storage, so it is valid while that array lives and is not
// changed. A temporary passed here lasts until the end of the full expression, long enough for the
// call it is an argument of.
const uint8_t* Bytes(const QByteArray& data)
{
    return reinterpret_cast<const uint8_t*>(data.constData());
}

// Encrypts one block into a new array; plain must hold at least 16 bytes. The output starts as
// 0xAA bytes so that a test can tell a refused call, which leaves them in place, from one that
// wrote something. Without a result pointer the return value is dropped.
QByteArray EncryptBlock(const AesContext& context, const QByteArray& plain, int* result = nullptr)
{
    QByteArray out(16, '\xAA');
    const int r = AesEncryptBlock(Bytes(plain), reinterpret_cast<uint8_t*>(out.data()), context);
    if (result)
        *result = r;
    return out;
}

// Bytes in which every value and bit pattern turns up, the same for the same seed.
QByteArray MixedBytes(int size, uint32_t seed)
{
    QByteArray bytes(size, '\0');
    for (char& byte : bytes) {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every platform.
        // From seed 0 the first step gives 1013904223, which is 0x3C6EF35F, and the first byte is
        // 0x3C.
        seed = seed * 1664525 + 1013904223;
        // The top eight bits are taken because the low bits of such a generator repeat after short
        // periods; the lowest one merely alternates.
        byte = char(seed >> 24);
    }
    return bytes;
}

} // namespace

// Qt Test finds the tests as private slots and runs them in the order declared here. A new
// data-driven test needs both slots, with names that differ in the _data ending alone.
class TestCrypto : public QObject
{
    Q_OBJECT

private slots:
    void aesPublishedVectors_data();
    void aesPublishedVectors();
    void aesKeyLengthInBitsEqualsBytes_data();
    void aesKeyLengthInBitsEqualsBytes();
    void aesRefusesOtherKeyLengths_data();
    void aesRefusesOtherKeyLengths();
    void aesInPlaceEqualsSeparate();
    void aesBlockRunsAgree();

    void sha1PublishedVectors_data();
    void sha1PublishedVectors();
    void sha1MillionA();
    void sha1ChunkingDoesNotMatter();
    void sha1CompressionsAgree();
    void hmacSha1Rfc2202_data();
    void hmacSha1Rfc2202();
    void pbkdf2Rfc6070_data();
    void pbkdf2Rfc6070();

    void cipherInitStatus();
    void cipherChunkedEqualsOneCall();
    void cipherCounterStartsAtOne();
    void saltGeneratorGivesFreshBytes();
};

// FIPS-197 Appendix C.1 to C.3.
void TestCrypto::aesPublishedVectors_data()
{
    // The column names and types must match the QFETCH lines of the test, which look them up at
    // run time.
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("C.1 AES-128") << Hex("000102030405060708090a0b0c0d0e0f")
                                 << Hex("69c4e0d86a7b0430d8cdb78070b4c55a");
    QTest::newRow("C.2 AES-192") << Hex("000102030405060708090a0b0c0d0e0f1011121314151617")
                                 << Hex("dda97ca4864cdfe06eaf70a0ec0d7191");
    QTest::newRow("C.3 AES-256") << Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f")
                                 << Hex("8ea2b7ca516745bfeafc49904b496089");
}

void TestCrypto::aesPublishedVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);
    AesContext context;
    QCOMPARE(AesSetEncryptKey(Bytes(key), unsigned(key.size()), context), 1);
    // BlockInfo is 17 after an accepted key and 16 after a refused one, as
    // aesRefusesOtherKeyLengths checks.
    QCOMPARE(context.BlockInfo, 17u);
    // Key words plus six: 16 bytes give 10 rounds, 24 give 12 and 32 give 14.
    QCOMPARE(context.Rounds, unsigned(key.size() / 4 + 6));
    int result = 0;
    QCOMPARE(EncryptBlock(context, Hex("00112233445566778899aabbccddeeff"), &result), expected);
    QCOMPARE(result, 1);
    // A run of blocks long enough for the eight-at-a-time path and a tail after it.
    QByteArray run = Hex("00112233445566778899aabbccddeeff").repeated(11);
    // Eleven blocks are one group of eight and a tail of three, encrypted in place. Equal blocks
    // encrypt to equal blocks here, so the expected text is simply repeated.
    QCOMPARE(AesEncryptBlocks(Bytes(run), reinterpret_cast<uint8_t*>(run.data()), 11, context), 1);
    QCOMPARE(run, expected.repeated(11));
}

void TestCrypto::aesKeyLengthInBitsEqualsBytes_data()
{
    QTest::addColumn<unsigned>("bytes");
    // The rows are named by bits but hold bytes; the test multiplies by 8 to get the other form.
    QTest::newRow("128") << 16u;
    QTest::newRow("192") << 24u;
    QTest::newRow("256") << 32u;
}

void TestCrypto::aesKeyLengthInBitsEqualsBytes()
{
    QFETCH(unsigned, bytes);
    // Cutting one 32-byte key to 16, 24 or 32 bytes serves all three rows.
    const QByteArray key =
        Hex("2b7e151628aed2a6abf7158809cf4f3c762e7160f3d299e8a5b7a0f5e1c2d3e4").left(int(bytes));
    AesContext byBytes, byBits;
    QCOMPARE(AesSetEncryptKey(Bytes(key), bytes, byBytes), 1);
    QCOMPARE(AesSetEncryptKey(Bytes(key), bytes * 8, byBits), 1);
    QCOMPARE(byBits.Rounds, byBytes.Rounds);
    // Compares the round keys in use, four words for each round and four for the start: 44, 52 or
    // 60 words. Anything beyond them does not belong to a key of this length.
    QVERIFY(
        std::equal(byBits.KeySchedule, byBits.KeySchedule + 4 * (byBits.Rounds + 1), byBytes.KeySchedule));
    const QByteArray plain = Hex("6bc1bee22e409f96e93d7e117393172a");
    QCOMPARE(EncryptBlock(byBits, plain), EncryptBlock(byBytes, plain));
}

void TestCrypto::aesRefusesOtherKeyLengths_data()
{
    QTest::addColumn<unsigned>("length");
    // None of these is a key length in bytes (16, 24, 32) or in bits (128, 192, 256).
    for (unsigned length : {0u, 8u, 20u, 40u, 100u})
        QTest::newRow(QByteArray::number(length).constData()) << length;
}

void TestCrypto::aesRefusesOtherKeyLengths()
{
    QFETCH(unsigned, length);
    // Longer than the largest length tried, 100, so that even a set-up that read length bytes
    // would stay inside the array.
    const QByteArray key(128, '\x11');
    AesContext context;
    // A context that held a key before must refuse to encrypt after a failed set-up.
    QCOMPARE(AesSetEncryptKey(Bytes(key), 16, context), 1);
    QCOMPARE(AesSetEncryptKey(Bytes(key), length, context), 0);
    QCOMPARE(context.Rounds, 0u);
    QCOMPARE(context.BlockInfo, 16u);
    int result = -1;
    // The 0xAA bytes from EncryptBlock must survive, and result must change from -1 to 0, which
    // shows that the call reported the refusal itself.
    QCOMPARE(EncryptBlock(context, QByteArray(16, '\0'), &result), QByteArray(16, '\xAA'));
    QCOMPARE(result, 0);
}

void TestCrypto::aesInPlaceEqualsSeparate()
{
    for (int keyLength : {16, 24, 32}) {
        const QByteArray key =
            Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4").left(keyLength);
        AesContext context;
        QVERIFY(AesSetEncryptKey(Bytes(key), unsigned(keyLength), context));
        QByteArray block = Hex("f69f2445df4f9b17ad2b417be66c3710");
        // Taken before the in-place call, which overwrites block with its own ciphertext.
        const QByteArray separate = EncryptBlock(context, block);
        QVERIFY(AesEncryptBlock(Bytes(block), reinterpret_cast<uint8_t*>(block.data()), context));
        QCOMPARE(block, separate);
    }
}

// The runs this processor encrypts against the table code other processors run, for every key length and
// for counts below, at and past a multiple of eight blocks.
void TestCrypto::aesBlockRunsAgree()
{
    // Seventeen blocks, the largest count tried below; the keys are cut from the end of the same
    // bytes.
    QByteArray blocks = MixedBytes(16 * 17, 0x9E3779B9);
    for (unsigned keyLength : {16u, 24u, 32u}) {
        AesContext context;
        QVERIFY(AesSetEncryptKey(Bytes(blocks.right(int(keyLength))), keyLength, context));
        // 1 and 7 are tails without a full group, 8 is exactly one group, 9 is a group and one
        // block, and 17 is two groups and one block.
        for (int count : {1, 7, 8, 9, 17}) {
            const QByteArray input = blocks.left(16 * count);
            QByteArray fast(input.size(), '\0');
            QByteArray plain = input;
            QVERIFY(AesEncryptBlocks(Bytes(input), reinterpret_cast<uint8_t*>(fast.data()), size_t(count),
                                     context));
            QVERIFY(AesEncryptBlocksPortable(Bytes(plain), reinterpret_cast<uint8_t*>(plain.data()),
                                             size_t(count), context));
            // The loops are not data rows, so the message has to name the key length and the count
            // that failed.
            QVERIFY2(fast == plain,
                     qPrintable(QStringLiteral("key %1, %2 blocks").arg(keyLength).arg(count)));
        }
    }
    AesContext noKey;
    // Five is no valid length, so the context is left without a key and the run of blocks must be
    // refused just as a single block is.
    AesSetEncryptKey(Bytes(blocks), 5, noKey);
    QCOMPARE(AesEncryptBlocks(Bytes(blocks), reinterpret_cast<uint8_t*>(blocks.data()), 17, noKey), 0);
}

// FIPS 180 / RFC 3174 test messages.
void TestCrypto::sha1PublishedVectors_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("digest");
    QTest::newRow("empty") << QByteArray() << Hex("da39a3ee5e6b4b0d3255bfef95601890afd80709");
    QTest::newRow("abc") << QByteArray("abc") << Hex("a9993e364706816aba3e25717850c26c9cd0d89d");
    // The message has 56 bytes. With the 0x80 byte and the 8-byte length it needs 65, one more
    // than a block holds, so the padding spills into a second block.
    QTest::newRow("two blocks") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                << Hex("84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    QTest::newRow("RFC 3174 test 4")
        << QByteArray("0123456701234567012345670123456701234567012345670123456701234567").repeated(10)
        << Hex("dea356a2cddd90c7a7ecedc5ebb563934f460452");
}

void TestCrypto::sha1PublishedVectors()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, digest);
    QCOMPARE(Sha1(message), digest);
}

void TestCrypto::sha1MillionA()
{
    // A million bytes are exactly 15625 blocks of 64, so the padding takes a block of its own.
    QCOMPARE(Sha1(QByteArray(1000000, 'a')), Hex("34aa973cd4c4daa4f61eeb2bdbad27316534016f"));
}

void TestCrypto::sha1ChunkingDoesNotMatter()
{
    QByteArray message(1000, '\0');
    for (int i = 0; i < message.size(); ++i)
        message[i] = char(i * 7 + 3);
    Sha1Context context;
    Sha1Init(context);
    // Pieces that straddle block ends in every way.
    int offset = 0;
    // The pieces end at 1, 63, 66, 130, 258, 313, 322 and 522. The second stops one byte short of
    // a block, the third crosses its end and leaves 2 bytes waiting, and the pieces of 64 and 128
    // then start off a block boundary. The last 478 bytes follow after the loop.
    for (int piece : {1, 62, 3, 64, 128, 55, 9, 200}) {
        Sha1Update(context, Bytes(message) + offset, size_t(piece));
        offset += piece;
    }
    Sha1Update(context, Bytes(message) + offset, size_t(message.size() - offset));
    QByteArray digest(20, '\0');
    Sha1Final(context, reinterpret_cast<uint8_t*>(digest.data()));
    QCOMPARE(digest, Sha1(message));
}

// Every way of compressing this processor can run (the one it runs by default, SSE2, its SHA instructions)
// against the plain one other processors run, over runs of blocks in which every byte value and bit pattern
// of the message words turns up.
void TestCrypto::sha1CompressionsAgree()
{
    using TCompress = void (*)(uint32_t*, const uint8_t*, size_t);
    QList<std::pair<const char*, TCompress>> ways{{"default", Sha1CompressBlocks}};
#if defined(__SSE2__)
    // SSE2 is settled when the test is compiled, the SHA instructions when it runs: calling that
    // variant on a processor without them would stop the program.
    ways.append({"SSE2", Sha1CompressBlocksSse2});
#endif
    if (Sha1HasShaInstructions())
        ways.append({"SHA instructions", Sha1CompressBlocksShaNi});
    const QByteArray blocks = MixedBytes(64 * 9, 0x12345678);
    for (const auto& [name, compress] : ways)
        for (size_t count : {size_t(1), size_t(2), size_t(9)}) {
            // The standard SHA-1 starting state. Both functions update the state they are given,
            // so plain gets its copy before the first call changes fast.
            uint32_t fast[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
            uint32_t plain[5];
            std::memcpy(plain, fast, sizeof plain);
            compress(fast, Bytes(blocks), count);
            Sha1CompressBlocksPortable(plain, Bytes(blocks), count);
            QVERIFY2(std::memcmp(fast, plain, sizeof plain) == 0,
                     qPrintable(QStringLiteral("%1, %2 blocks").arg(QLatin1String(name)).arg(count)));
        }
}

// RFC 2202, section 3.
void TestCrypto::hmacSha1Rfc2202_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("mac");
    QTest::newRow("1") << QByteArray(20, '\x0b') << QByteArray("Hi There")
                       << Hex("b617318655057264e28bc0b6fb378c8ef146be00");
    QTest::newRow("2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                       << Hex("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    QTest::newRow("3") << QByteArray(20, '\xaa') << QByteArray(50, '\xdd')
                       << Hex("125d7342b9ac11cd91a39af48aa17b4f63f175d3");
    QTest::newRow("4") << Hex("0102030405060708090a0b0c0d0e0f10111213141516171819") << QByteArray(50, '\xcd')
                       << Hex("4c9007f4026250c6bc8414f9bf50c86c2d7235da");
    // Despite the title of this case, all 20 bytes of the code are compared, not a shortened form.
    QTest::newRow("5") << QByteArray(20, '\x0c') << QByteArray("Test With Truncation")
                       << Hex("4c1a03424b55e07fe7f27be1d58bb9324a9a5a04");
    // A key longer than the 64-byte block is hashed first and its digest used as the key; this row
    // and the next take that path.
    QTest::newRow("6 long key") << QByteArray(80, '\xaa')
                                << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
                                << Hex("aa4ae5e15272d00e95705637ce8a3b55ed402112");
    QTest::newRow("7 long key and data")
        << QByteArray(80, '\xaa')
        << QByteArray("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data")
        << Hex("e8e99d0f45237d786d6bbaa7965c7808bbff1a91");
}

void TestCrypto::hmacSha1Rfc2202()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, mac);
    QCOMPARE(HmacSha1(key, data), mac);
}

// RFC 6070; the 16777216-iteration case is left out for time.
void TestCrypto::pbkdf2Rfc6070_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<uint>("iterations");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("1") << QByteArray("password") << QByteArray("salt") << 1u
                       << Hex("0c60c80f961f0e71f3a9b524af6012062fe037a6");
    QTest::newRow("2") << QByteArray("password") << QByteArray("salt") << 2u
                       << Hex("ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957");
    QTest::newRow("4096") << QByteArray("password") << QByteArray("salt") << 4096u
                          << Hex("4b007901b765489abead49d926f721d065a429c1");
    // 25 bytes are more than one SHA-1 digest, so PBKDF2 has to compute a second block and use 5
    // bytes of it.
    QTest::newRow("25 bytes") << QByteArray("passwordPASSWORDpassword")
                              << QByteArray("saltSALTsaltSALTsaltSALTsaltSALTsalt") << 4096u
                              << Hex("3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038");
    // The sizes are given because a QByteArray made from a bare literal would end at the zero
    // byte. The 16-byte key also covers a result shorter than one digest.
    QTest::newRow("embedded zero") << QByteArray("pass\0word", 9) << QByteArray("sa\0lt", 5) << 4096u
                                   << Hex("56fa6aa75548099dcc37d7f03425e0c3");
}

void TestCrypto::pbkdf2Rfc6070()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, salt);
    QFETCH(uint, iterations);
    QFETCH(QByteArray, key);
    // The expected key sets the length asked for: 20, 25 or 16 bytes.
    QCOMPARE(Pbkdf2HmacSha1(password, salt, iterations, int(key.size())), key);
}

void TestCrypto::cipherInitStatus()
{
    const QByteArray salt(16, '\x5a');
    // One byte over the limit; the accepted call below uses 128 of these bytes and so marks the
    // limit from the other side.
    const QByteArray longPhrase(129, 'p');
    CipherContext context;
    // A recognisable fill, so that the comparison after the three refused calls shows whether any
    // of them wrote to the context.
    std::memset(&context, 0x77, sizeof context);
    const CipherContext before = context;
    uint8_t verifier[2] = {};
    QCOMPARE(CipherInit(1, Bytes(longPhrase), 129, Bytes(salt), verifier, context), PassPhraseTooLong);
    // Modes 0 and 4 lie just outside the range 1 to 3.
    QCOMPARE(CipherInit(0, Bytes(longPhrase), 10, Bytes(salt), verifier, context), BadMode);
    QCOMPARE(CipherInit(4, Bytes(longPhrase), 10, Bytes(salt), verifier, context), BadMode);
    QVERIFY(std::memcmp(&before, &context, sizeof context) == 0);
    QCOMPARE(CipherInit(3, Bytes(longPhrase), 128, Bytes(salt), verifier, context), 0);
    QCOMPARE(context.Mode, 3);
    // 14 rounds mean that mode 3 uses a 256-bit AES key.
    QCOMPARE(context.Aes.Rounds, 14u);
    QCOMPARE(context.StreamPos, 16u);
}

void TestCrypto::cipherChunkedEqualsOneCall()
{
    const QByteArray phrase("mrtzwqpvnd");
    // CipherInit gets no salt length, so the array has to be long enough for the mode. These tests
    // pass 8 bytes for mode 1, 12 for mode 2 and 16 for mode 3.
    const QByteArray salt = Hex("0102030405060708");
    QByteArray plain(100, '\0');
    for (int i = 0; i < plain.size(); ++i)
        plain[i] = char(i * 13);
    uint8_t verifier[2];
    CipherContext whole, chunked;
    QCOMPARE(CipherInit(1, Bytes(phrase), 10, Bytes(salt), verifier, whole), 0);
    QCOMPARE(CipherInit(1, Bytes(phrase), 10, Bytes(salt), verifier, chunked), 0);
    QByteArray once = plain, inPieces = plain;
    CipherEncrypt(reinterpret_cast<uint8_t*>(once.data()), 100, whole);
    // 37 is two blocks and 5 bytes, so the second call has to go on in the middle of a key-stream
    // block. Starting a new block there would change the bytes from 37 on.
    CipherEncrypt(reinterpret_cast<uint8_t*>(inPieces.data()), 37, chunked);
    CipherEncrypt(reinterpret_cast<uint8_t*>(inPieces.data()) + 37, 63, chunked);
    QCOMPARE(inPieces, once);
    uint8_t code1[10], code2[10];
    QCOMPARE(CipherFinish(code1, whole), 10);
    CipherFinish(code2, chunked);
    QVERIFY(std::memcmp(code1, code2, 10) == 0);
    // A cipher that left the data alone would pass the comparisons above; this one catches it.
    QVERIFY(once != plain);
}

// The key stream is AES of the blocks 1, 2, 3, ... (little-endian in bytes 0 to 7), and the code is the
// HMAC-SHA1 of the ciphertext under the second part of the PBKDF2 output.
void TestCrypto::cipherCounterStartsAtOne()
{
    const QByteArray phrase("0123456789abcdef0123456789abcdef"); // 32 bytes: mode 2
    const QByteArray salt = Hex("a1a2a3a4a5a6a7a8a9aaabac");
    // The 50 bytes are the 24-byte AES key, the 24-byte HMAC key and the 2-byte verifier, in that
    // order.
    const QByteArray material = Pbkdf2HmacSha1(phrase, salt, 1000, 50);
    AesContext aes;
    QVERIFY(AesSetEncryptKey(Bytes(material), 24, aes));
    QByteArray expected;
    // Three blocks give 48 bytes, enough for the 40 compared. The counter stays below 256, so
    // setting byte 0 is sufficient.
    for (int block = 1; block <= 3; ++block) {
        QByteArray counter(16, '\0');
        counter[0] = char(block);
        expected += EncryptBlock(aes, counter);
    }
    uint8_t verifier[2];
    CipherContext context;
    QCOMPARE(CipherInit(2, Bytes(phrase), 32, Bytes(salt), verifier, context), 0);
    QCOMPARE(QByteArray(reinterpret_cast<char*>(verifier), 2), material.right(2));
    // Encrypting zeros leaves the key stream itself in data, since the cipher combines the two by
    // XOR.
    QByteArray data(40, '\0');
    CipherEncrypt(reinterpret_cast<uint8_t*>(data.data()), 40, context);
    QCOMPARE(data, expected.left(40));
    QByteArray code(10, '\0');
    CipherFinish(reinterpret_cast<uint8_t*>(code.data()), context);
    // data holds the ciphertext by now, which is what the code covers; the first 10 of the 20 HMAC
    // bytes are kept.
    QCOMPARE(code, HmacSha1(material.mid(24, 24), data).left(10));
}

void TestCrypto::saltGeneratorGivesFreshBytes()
{
    // Both generators use the same entropy function, so the test also shows that two made one
    // right after the other do not give the same bytes.
    SaltGenerator first(&SaltGenerator::ClockEntropy);
    SaltGenerator second(&SaltGenerator::ClockEntropy);
    QByteArray a(600, '\0'), b(600, '\0');
    // 600 bytes cross the 260-byte pool twice, so refreshes are exercised.
    first.Take(reinterpret_cast<uint8_t*>(a.data()), 600);
    second.Take(reinterpret_cast<uint8_t*>(b.data()), 600);
    QVERIFY(a != b);
    // Compares the first pool's worth of bytes with the second: equal halves would mean that the
    // pool was handed out again without a refresh.
    QVERIFY(a.left(260) != a.mid(260, 260));
    // The array began as zeros, so a stretch left unfilled would show here. Random bytes would
    // hold about two zeros in 600, far below the limit.
    QVERIFY(a.count('\0') < 20);
}

// Runs the tests under QCoreApplication, without a display. The moc file is included below because
// the class with Q_OBJECT is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestCrypto)
#include "tst_crypto.moc"
