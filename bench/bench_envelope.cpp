// Throughput of the data-file envelope (AES counter mode + HMAC-SHA1 over the ciphertext) next to OpenSSL
// doing the same work, with OpenSSL's hardware AES and SHA paths on and off; then HMAC-SHA1 alone, ours and
// OpenSSL's on the same bytes in the same process, at each of OpenSSL's SHA-1 paths.
//
//   bench_envelope

#include "crypto/Cipher.h"
#include "crypto/Envelope.h"
#include "crypto/Sha1.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

constexpr qsizetype DataSize = 64 * 1024 * 1024;
constexpr int Repeats = 5;
// HMAC-SHA1 alone: many short turns, so that some of them find the machine quiet.
constexpr int HmacRepeats = 31;
constexpr qsizetype HmacDataSize = 8 * 1024 * 1024;
constexpr size_t Chunk = 262144;
// The envelope hands the MAC slices of this size.
constexpr size_t HmacSlice = 4096;

// OpenSSL's capability masks (OPENSSL_ia32cap): the first word is CPUID 1 (ECX in the high half), the
// second CPUID 7 (EBX in the low half).
// No SIMD: AES-NI, PCLMUL, SSSE3 and AVX off, then the SHA extensions and AVX2 off. OpenSSL is left with
// its integer-only AES and SHA-1 code.
constexpr auto NoSimdCaps = "~0x1200020200000000:~0x20000020";
// AES-NI and PCLMUL off: AES takes OpenSSL's SSSE3 code, SHA-1 still the SHA extensions.
constexpr auto NoAesNiCaps = "~0x200000200000000";
// Only the SHA extensions off: SHA-1 takes OpenSSL's SSSE3/AVX code.
constexpr auto NoShaExtensionsCaps = ":~0x20000000";

QByteArray TestData()
{
    QByteArray data(DataSize, '\0');
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 131 + (i >> 12));
    return data;
}

// Best of a few runs, in MiB per second.
double Throughput(const std::function<void()>& work)
{
    double best = 1e30;
    for (int i = 0; i < Repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, seconds);
    }
    return double(DataSize) / (1024.0 * 1024.0) / best;
}

double QuillonEncrypt(const QByteArray& plain, QByteArray& envelope)
{
    return Throughput([&] {
        QBuffer source;
        source.setData(plain);
        source.open(QIODevice::ReadOnly);
        QBuffer target(&envelope);
        target.open(QIODevice::WriteOnly | QIODevice::Truncate);
        TEncryption encryption("mrtzwqpvnd", DefaultBufferSize);
        if (!encryption.EncryptStream(source, target))
            std::fprintf(stderr, "encryption failed\n");
    });
}

double QuillonDecrypt(const QByteArray& envelope, const QByteArray& plain)
{
    QByteArray decrypted;
    const double figure = Throughput([&] {
        QBuffer source;
        source.setData(envelope);
        source.open(QIODevice::ReadOnly);
        QBuffer target(&decrypted);
        target.open(QIODevice::WriteOnly | QIODevice::Truncate);
        TEncryption encryption("mrtzwqpvnd", DefaultBufferSize);
        if (!encryption.DecryptStream(source, &target, envelope.size()))
            std::fprintf(stderr, "decryption failed\n");
    });
    if (decrypted != plain)
        std::fprintf(stderr, "decryption gave other bytes\n");
    return figure;
}

double QuillonCipherOnly(QByteArray data)
{
    return Throughput([&] {
        const QByteArray salt(8, '\x42');
        uint8_t verifier[2];
        CipherContext context;
        CipherInit(1, reinterpret_cast<const uint8_t*>("mrtzwqpvnd"), 10,
                   reinterpret_cast<const uint8_t*>(salt.constData()), verifier, context);
        auto* bytes = reinterpret_cast<uint8_t*>(data.data());
        for (qsizetype done = 0; done < data.size(); done += qsizetype(Chunk))
            CipherEncrypt(bytes + done, std::min<size_t>(Chunk, size_t(data.size() - done)), context);
        uint8_t code[10];
        CipherFinish(code, context);
    });
}

// AES-128-CTR over each chunk, then HMAC-SHA1 over that chunk's ciphertext.
double OpenSslCtrThenHmac(QByteArray data)
{
    const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const unsigned char macKey[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    const unsigned char iv[16] = {1};
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    char digestName[] = "SHA1";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
                                 OSSL_PARAM_construct_end()};
    const double figure = Throughput([&] {
        EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(cipher, EVP_aes_128_ctr(), nullptr, key, iv);
        EVP_MAC_CTX* mac = EVP_MAC_CTX_new(hmac);
        EVP_MAC_init(mac, macKey, sizeof macKey, params);
        auto* bytes = reinterpret_cast<unsigned char*>(data.data());
        for (qsizetype done = 0; done < data.size(); done += qsizetype(Chunk)) {
            const int length = int(std::min<size_t>(Chunk, size_t(data.size() - done)));
            int written = 0;
            EVP_EncryptUpdate(cipher, bytes + done, &written, bytes + done, length);
            EVP_MAC_update(mac, bytes + done, size_t(length));
        }
        unsigned char code[20];
        size_t codeLength = 0;
        EVP_MAC_final(mac, code, &codeLength, sizeof code);
        EVP_MAC_CTX_free(mac);
        EVP_CIPHER_CTX_free(cipher);
    });
    EVP_MAC_free(hmac);
    return figure;
}

const unsigned char HmacKey[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The envelope's MAC alone: HmacSha1Update over slices as CipherEncrypt and CipherDecrypt hand them.
void QuillonHmac(const QByteArray& data, uint8_t mac[Sha1DigestSize])
{
    HmacSha1Context context;
    HmacSha1Init(context, HmacKey, sizeof HmacKey);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    for (qsizetype done = 0; done < data.size(); done += qsizetype(HmacSlice))
        HmacSha1Update(context, bytes + done, std::min<size_t>(HmacSlice, size_t(data.size() - done)));
    HmacSha1Final(context, mac);
}

void OpenSslHmac(EVP_MAC* hmac, const QByteArray& data, uint8_t mac[Sha1DigestSize])
{
    char digestName[] = "SHA1";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
                                 OSSL_PARAM_construct_end()};
    EVP_MAC_CTX* context = EVP_MAC_CTX_new(hmac);
    EVP_MAC_init(context, HmacKey, sizeof HmacKey, params);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    for (qsizetype done = 0; done < data.size(); done += qsizetype(HmacSlice))
        EVP_MAC_update(context, bytes + done, std::min<size_t>(HmacSlice, size_t(data.size() - done)));
    size_t length = 0;
    EVP_MAC_final(context, mac, &length, Sha1DigestSize);
    EVP_MAC_CTX_free(context);
}

// Ours and OpenSSL's HMAC-SHA1 taking turns on the same bytes, so a busy machine slows both alike; best
// of HmacRepeats each, in MiB per second. Prints "ours openssl".
void PrintHmacPair(const QByteArray& data)
{
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    double ours = 1e30, theirs = 1e30;
    uint8_t ourMac[Sha1DigestSize], theirMac[Sha1DigestSize];
    for (int i = 0; i < HmacRepeats; ++i) {
        ours = std::min(ours, Seconds([&] { QuillonHmac(data, ourMac); }));
        theirs = std::min(theirs, Seconds([&] { OpenSslHmac(hmac, data, theirMac); }));
    }
    EVP_MAC_free(hmac);
    if (std::memcmp(ourMac, theirMac, Sha1DigestSize) != 0)
        std::fprintf(stderr, "the two HMAC-SHA1 codes differ\n");
    const double mebibytes = double(data.size()) / (1024.0 * 1024.0);
    std::printf("%.1f %.1f\n", mebibytes / ours, mebibytes / theirs);
}

// OpenSSL reads its capability mask once at start, so each masked figure comes from a child.
QList<double> RunChild(const QString& program, const QString& mode, const char* caps)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (caps)
        environment.insert(QStringLiteral("OPENSSL_ia32cap"), QLatin1String(caps));
    else
        environment.remove(QStringLiteral("OPENSSL_ia32cap"));
    child.setProcessEnvironment(environment);
    child.start(program, {mode});
    QList<double> figures;
    if (!child.waitForFinished(300000))
        return figures;
    for (const QByteArray& word : child.readAllStandardOutput().simplified().split(' '))
        figures.append(word.toDouble());
    return figures;
}

struct TCapsRow
{
    const char* Name;
    const char* Caps;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QByteArray plain = TestData();
    if (application.arguments().contains(QStringLiteral("--openssl-envelope"))) {
        std::printf("%.1f\n", OpenSslCtrThenHmac(plain));
        return 0;
    }
    if (application.arguments().contains(QStringLiteral("--hmac-pair"))) {
        PrintHmacPair(plain.left(HmacDataSize));
        return 0;
    }
    const QString self = application.applicationFilePath();

    QByteArray envelope;
    const double encrypt = QuillonEncrypt(plain, envelope);
    const double decrypt = QuillonDecrypt(envelope, plain);
    const double cipherOnly = QuillonCipherOnly(plain);

    std::printf("64 MiB, best of %d runs, MiB/s (%s)\n", Repeats, OpenSSL_version(OPENSSL_VERSION));
    std::printf("  Quillon envelope, encrypt (QBuffer, EncryptStream)   %8.1f\n", encrypt);
    std::printf("  Quillon envelope, decrypt (QBuffer, DecryptStream)   %8.1f\n", decrypt);
    std::printf("  Quillon CipherEncrypt alone                          %8.1f\n\n", cipherOnly);
    const TCapsRow envelopeRows[] = {{"no SIMD (integer code)", NoSimdCaps},
                                     {"SIMD, no AES-NI", NoAesNiCaps},
                                     {"all paths (AES-NI, SHA ext.)", nullptr}};
    std::printf("  OpenSSL AES-128-CTR + HMAC-SHA1    %-36s %8s  %s\n", "OPENSSL_ia32cap", "MiB/s",
                "encrypt, decrypt ratios");
    for (const TCapsRow& row : envelopeRows) {
        const double theirs = RunChild(self, QStringLiteral("--openssl-envelope"), row.Caps).value(0);
        std::printf("  %-34s %-36s %8.1f  %.2f, %.2f\n", row.Name, row.Caps ? row.Caps : "(unset)", theirs,
                    theirs > 0 ? encrypt / theirs : 0.0, theirs > 0 ? decrypt / theirs : 0.0);
    }

    const TCapsRow hmacRows[] = {{"no SIMD (integer code)", NoSimdCaps},
                                 {"SIMD, no SHA extensions", NoShaExtensionsCaps},
                                 {"all paths (SHA extensions)", nullptr}};
    std::printf("\nHMAC-SHA1 alone, %zu-byte updates, %lld MiB, best of %d, taking turns in one process\n",
                HmacSlice, HmacDataSize / (1024 * 1024), HmacRepeats);
    std::printf("  %-28s %-36s %9s %9s %6s\n", "OpenSSL path", "OPENSSL_ia32cap", "Quillon", "OpenSSL",
                "ratio");
    for (const TCapsRow& row : hmacRows) {
        const QList<double> pair = RunChild(self, QStringLiteral("--hmac-pair"), row.Caps);
        const double ours = pair.value(0), theirs = pair.value(1);
        std::printf("  %-28s %-36s %9.1f %9.1f %6.2f%s\n", row.Name, row.Caps ? row.Caps : "(unset)", ours,
                    theirs, theirs > 0 ? ours / theirs : 0.0, row.Caps == NoSimdCaps ? "  (aim >= 1.0)" : "");
    }
    return 0;
}
