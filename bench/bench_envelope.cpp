// Throughput of the data-file envelope (AES counter mode + HMAC-SHA1 over the ciphertext) next to OpenSSL
// doing the same work, with OpenSSL's hardware AES and SHA paths on and off.

#include "crypto/AesLib.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>
#include <chrono>
#include <cstdio>
#include <functional>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

constexpr qsizetype DataSize = 64 * 1024 * 1024;
constexpr int Repeats = 3;
constexpr size_t Chunk = 262144;
constexpr auto SoftwareOnlyCaps = "~0x200000200000000"; // no AES-NI (and PCLMUL), no SHA extensions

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

// OpenSSL reads its capability mask once at start, so the software-only figure comes from a child.
double OpenSslSoftwareOnly(const QString& program)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OPENSSL_ia32cap"), QLatin1String(SoftwareOnlyCaps));
    child.setProcessEnvironment(environment);
    child.start(program, {QStringLiteral("--openssl-only")});
    if (!child.waitForFinished(300000))
        return 0;
    return child.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QByteArray plain = TestData();
    if (application.arguments().contains(QStringLiteral("--openssl-only"))) {
        std::printf("%.1f\n", OpenSslCtrThenHmac(plain));
        return 0;
    }

    QByteArray envelope;
    const double encrypt = QuillonEncrypt(plain, envelope);
    const double decrypt = QuillonDecrypt(envelope, plain);
    const double cipherOnly = QuillonCipherOnly(plain);
    const double openSslHardware = OpenSslCtrThenHmac(plain);
    const double openSslSoftware = OpenSslSoftwareOnly(application.applicationFilePath());

    std::printf("64 MiB, best of %d runs, MiB/s (%s)\n", Repeats, OpenSSL_version(OPENSSL_VERSION));
    std::printf("  Quillon envelope, encrypt (QBuffer, EncryptStream)   %8.1f\n", encrypt);
    std::printf("  Quillon envelope, decrypt (QBuffer, DecryptStream)   %8.1f\n", decrypt);
    std::printf("  Quillon CipherEncrypt alone                          %8.1f\n", cipherOnly);
    std::printf("  OpenSSL AES-128-CTR + HMAC-SHA1, hardware paths on   %8.1f\n", openSslHardware);
    std::printf("  OpenSSL AES-128-CTR + HMAC-SHA1, OPENSSL_ia32cap=%s %8.1f\n", SoftwareOnlyCaps,
                openSslSoftware);
    if (openSslSoftware > 0 && openSslHardware > 0) {
        std::printf("Ratios to OpenSSL software-only: encrypt %.2f, decrypt %.2f\n",
                    encrypt / openSslSoftware, decrypt / openSslSoftware);
        std::printf("Ratios to OpenSSL with hardware:  encrypt %.2f, decrypt %.2f\n",
                    encrypt / openSslHardware, decrypt / openSslHardware);
        if (openSslSoftware > 0.8 * openSslHardware)
            std::printf("Note: the software-only figure is close to the hardware one; the mask may not have "
                        "taken effect.\n");
    }
    return 0;
}
