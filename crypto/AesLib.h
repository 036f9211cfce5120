#pragma once

// The data-file cryptography: AES (forward cipher only), SHA-1, HMAC-SHA1, PBKDF2-HMAC-SHA1, the
// password-based counter-mode envelope of the encrypted data files, and the streams that read and write it.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <optional>

class QIODevice;

// ---- AES ----------------------------------------------------------------------------------------------

struct AesContext
{
    uint32_t KeySchedule[64];
    uint32_t Rounds;    // 10, 12 or 14; 0 after a failed key set-up
    uint32_t BlockInfo; // 16, with bit 0 set while an encryption key is held
};

// Key length in bytes (16, 24, 32) or bits (128, 192, 256). Returns 1, or 0 for any other length.
int AesSetEncryptKey(const uint8_t* key, unsigned keyLength, AesContext& context);
// Encrypts one 16-byte block; input and output may be the same. Returns 0 (output untouched) without a key.
int AesEncryptBlock(const uint8_t* input, uint8_t* output, const AesContext& context);
// Encrypts count consecutive blocks, with the processor's AES instructions where it has them; input and
// output may be the same. Returns 0 (output untouched) without a key.
int AesEncryptBlocks(const uint8_t* input, uint8_t* output, size_t count, const AesContext& context);
// The same in table code only, as processors without AES instructions run it: kept so tests can compare.
int AesEncryptBlocksPortable(const uint8_t* input, uint8_t* output, size_t count, const AesContext& context);

// ---- SHA-1, HMAC-SHA1, PBKDF2 -------------------------------------------------------------------------

inline constexpr int Sha1DigestSize = 20;
inline constexpr int Sha1BlockSize = 64;

// The SHA-1 compression function applied to count consecutive 64-byte blocks (big-endian words) read
// where they lie, no padding.
void Sha1CompressBlocks(uint32_t state[5], const uint8_t* blocks, size_t count);
// The same in plain integer code: what processors without SSE2 run, kept so tests can compare the two.
void Sha1CompressBlocksPortable(uint32_t state[5], const uint8_t* blocks, size_t count);
inline void Sha1Compress(uint32_t state[5], const uint8_t* block)
{
    Sha1CompressBlocks(state, block, 1);
}

struct Sha1Context
{
    uint32_t State[5];
    uint64_t Length; // bytes hashed so far
    uint8_t Pending[Sha1BlockSize];
    uint32_t PendingLength;
};

void Sha1Init(Sha1Context& context);
void Sha1Update(Sha1Context& context, const uint8_t* data, size_t length);
void Sha1Final(Sha1Context& context, uint8_t digest[Sha1DigestSize]);
QByteArray Sha1(const QByteArray& data);

// Both key blocks are hashed once, at Init: the inner hash goes on from its state, the outer one starts
// from OuterStart at Final.
struct HmacSha1Context
{
    Sha1Context Sha1;
    uint32_t OuterStart[5];
};

void HmacSha1Init(HmacSha1Context& context, const uint8_t* key, size_t keyLength);
void HmacSha1Update(HmacSha1Context& context, const uint8_t* data, size_t length);
void HmacSha1Final(HmacSha1Context& context, uint8_t mac[Sha1DigestSize]);
QByteArray HmacSha1(const QByteArray& key, const QByteArray& data);

void Pbkdf2HmacSha1(const uint8_t* password, size_t passwordLength, const uint8_t* salt, size_t saltLength,
                    uint32_t iterations, uint8_t* output, size_t outputLength);
QByteArray Pbkdf2HmacSha1(const QByteArray& password, const QByteArray& salt, uint32_t iterations,
                          int outputLength);

// ---- The envelope's cipher context --------------------------------------------------------------------

inline constexpr int PassPhraseTooLong = -100;
inline constexpr int BadMode = -101;
inline constexpr unsigned MaxPassPhraseLength = 128;
inline constexpr int VerifierLength = 2;
inline constexpr int AuthCodeLength = 10;
inline constexpr uint32_t KeyIterations = 1000;

struct CipherContext
{
    uint8_t Nonce[16];
    uint8_t KeyStream[16];
    AesContext Aes;
    HmacSha1Context Hmac;
    uint32_t StreamPos;
    uint32_t PassPhraseLength;
    int32_t Mode;
};

// Mode 1, 2, 3 from the pass phrase length (below 32 bytes, below 48, longer).
int32_t ModeForPassPhrase(size_t passPhraseLength);
inline constexpr int KeyLengthOfMode(int mode)
{
    return 8 * mode + 8;
}
inline constexpr int SaltLengthOfMode(int mode)
{
    return 4 * mode + 4;
}
// Salt, verifier and authentication code together.
inline constexpr int OverheadOfMode(int mode)
{
    return SaltLengthOfMode(mode) + VerifierLength + AuthCodeLength;
}

// Status 0, PassPhraseTooLong or BadMode; on an error the context is left as it was.
int CipherInit(int mode, const uint8_t* passPhrase, unsigned passPhraseLength, const uint8_t* salt,
               uint8_t verifier[VerifierLength], CipherContext& context);
// Encrypts in place, then authenticates the ciphertext.
void CipherEncrypt(uint8_t* data, size_t length, CipherContext& context);
// Authenticates the ciphertext, then decrypts in place.
void CipherDecrypt(uint8_t* data, size_t length, CipherContext& context);
// The authentication code of everything since CipherInit; returns its length.
int CipherFinish(uint8_t code[AuthCodeLength], CipherContext& context);

// ---- Short values sealed under one derived key ---------------------------------------------------------

// A key derived once from a pass phrase and a salt (PBKDF2 as in the envelope), held in memory only, that
// seals any number of short values. Each value carries its own random nonce in the counter block, so no
// two values share key stream, and its own authentication code over nonce and ciphertext.
// Sealed form: salt | verifier | nonce | ciphertext | authentication code.
class TSealingKey
{
public:
    static constexpr int NonceLength = 8;

    // Derives the key; the salt must have SaltLengthOfMode(ModeForPassPhrase(passPhrase.size())) bytes.
    TSealingKey(const QByteArray& passPhrase, const QByteArray& salt);
    ~TSealingKey();
    TSealingKey(const TSealingKey&) = delete;
    TSealingKey& operator=(const TSealingKey&) = delete;

    // A fresh random salt for a pass phrase of this length.
    static QByteArray NewSalt(qsizetype passPhraseLength);
    // The salt a sealed value names, or an empty array when it is too short to hold one.
    static QByteArray SaltOf(const QByteArray& sealed, qsizetype passPhraseLength);

    const QByteArray& Salt() const { return FSalt; }
    QByteArray Seal(const QByteArray& plain) const;
    // The plain value, or nothing when the value was not sealed under this key or was changed.
    std::optional<QByteArray> Open(const QByteArray& sealed) const;

private:
    QByteArray FSalt;
    uint8_t FVerifier[VerifierLength];
    // Key schedule and MAC key set up, counter at zero: every value starts from a copy.
    CipherContext FStart;
};

// ---- Salts --------------------------------------------------------------------------------------------

class SaltGenerator
{
public:
    static constexpr int PoolSize = 260;
    // Writes min(count, 8) bytes of entropy to place and returns how many.
    using TEntropyFunction = int (*)(uint8_t* place, int count);

    explicit SaltGenerator(TEntropyFunction entropy);
    ~SaltGenerator();
    SaltGenerator(const SaltGenerator&) = delete;
    SaltGenerator& operator=(const SaltGenerator&) = delete;

    void Take(uint8_t* target, int count);
    // Overwrites the whole state with zeros.
    void Wipe();

    // The monotonic high-resolution clock in nanoseconds, little-endian; the millisecond uptime when that
    // clock cannot be read.
    static int ClockEntropy(uint8_t* place, int count);
    static void MixPool(uint8_t pool[PoolSize]);

private:
    void Refresh();

    uint8_t FRandomPool[PoolSize];
    uint8_t FOutputPool[PoolSize];
    uint32_t FReadPosition;
    TEntropyFunction FEntropy;
};

// ---- Streams ------------------------------------------------------------------------------------------

inline constexpr int32_t DefaultBufferSize = 262144;

class TCrypt
{
public:
    TCrypt(const QByteArray& passPhrase, int32_t bufferSize);
    ~TCrypt();
    TCrypt(const TCrypt&) = delete;
    TCrypt& operator=(const TCrypt&) = delete;

    int32_t Mode;
    CipherContext Context;
    QByteArray PassPhrase;
    int32_t BufferSize;
    uint8_t* Buffer;
};

class TEncryption : public TCrypt
{
public:
    // Why the last DecryptStream returned false.
    enum class TFailure
    {
        None,
        TooShort,
        WrongPassPhrase,
        WrongAuthCode,
        ReadError,
        WriteError
    };

    TEncryption(const QByteArray& passPhrase, int32_t bufferSize);
    ~TEncryption();

    // Encrypts the source from its position to its end into the complete envelope at the target.
    bool EncryptStream(QIODevice& source, QIODevice& target);
    // Reads one envelope of encryptedLength bytes; writes the plain content to target unless it is null.
    // True only when the verifier and the authentication code both match.
    bool DecryptStream(QIODevice& source, QIODevice* target, qint64 encryptedLength);
    TFailure LastFailure() const { return FLastFailure; }
    // The same on a whole envelope in memory, without a second buffer: data becomes the envelope, or the
    // plain content (what could be decrypted, when DecryptInPlace returns false for a wrong code).
    bool EncryptInPlace(QByteArray& data);
    bool DecryptInPlace(QByteArray& data);

    bool WriteHeader(QIODevice& target);
    bool WriteTrailer(QIODevice& target);
    bool ReadHeader(QIODevice& source);
    bool CheckTrailer(QIODevice& source);

private:
    SaltGenerator FSalts;
    TFailure FLastFailure = TFailure::None;
};
