/*
 * Writes and reads envelopes laid out as salt, verifier, ciphertext and authentication code,
 * either between devices through a fixed buffer or inside one QByteArray. Each operation restarts
 * the shared Context from a salt, newly taken when encrypting and read from the envelope when
 * decrypting, then passes the data through in order and computes the code last. Since Context and
 * Buffer belong to the object, one object works on one envelope at a time.
 */
#include "crypto/Envelope.h"
#include "crypto/Cipher.h"
#include "crypto/SaltGenerator.h"
#include "crypto/Sha1.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>

namespace {

// Reads until count bytes arrived or the source ended; -1 on a read error.
qint64 ReadFully(QIODevice& source, uint8_t* place, qint64 count)
{
    qint64 total = 0;
    // A device may deliver fewer bytes than asked for, so one read is not enough. Callers take a
    // total below count as the end of the source.
    while (total < count) {
        const qint64 got = source.read(reinterpret_cast<char*>(place) + total, count - total);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

bool WriteAll(QIODevice& target, const uint8_t* data, qint64 count)
{
    return count == 0 || target.write(reinterpret_cast<const char*>(data), count) == count;
}

bool SameBytes(const uint8_t* a, const uint8_t* b, size_t length)
{
    // Collects the differences of all bytes instead of stopping at the first, so the running time
    // does not tell where two codes part.
    uint8_t difference = 0;
    for (size_t i = 0; i < length; ++i)
        difference |= uint8_t(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

// Buffer is sized from BufferSize, which works because members are initialised in declaration
// order and BufferSize is declared first. A size of zero or less selects the default.
TCrypt::TCrypt(const QByteArray& passPhrase, int32_t bufferSize)
    : Mode(ModeForPassPhrase(size_t(passPhrase.size()))), Context{}, PassPhrase(passPhrase),
      BufferSize(bufferSize > 0 ? bufferSize : DefaultBufferSize), Buffer(new uint8_t[size_t(BufferSize)])
{
}

TCrypt::~TCrypt()
{
    std::memset(Buffer, 0, size_t(BufferSize));
    delete[] Buffer;
    // Context holds the key schedule and MAC state; the volatile pointer keeps this last clearing
    // from being optimised away.
    volatile uint8_t* context = reinterpret_cast<volatile uint8_t*>(&Context);
    for (size_t i = 0; i < sizeof Context; ++i)
        context[i] = 0;
}

TEncryption::TEncryption(const QByteArray& passPhrase, int32_t bufferSize)
    : TCrypt(passPhrase, bufferSize), FSalts(&SaltGenerator::ClockEntropy)
{
}

TEncryption::~TEncryption()
{
    FSalts.Wipe();
}

bool TEncryption::WriteHeader(QIODevice& target)
{
    const int saltLength = SaltLengthOfMode(Mode);
    // Room for the longest salt, 16 bytes in mode 3. Mode 1 writes 8 + 2 = 10 bytes.
    uint8_t header[16 + VerifierLength];
    FSalts.Take(header, saltLength);
    if (CipherInit(Mode, reinterpret_cast<const uint8_t*>(PassPhrase.constData()),
                   unsigned(PassPhrase.size()), header, header + saltLength, Context) != 0)
        return false;
    return WriteAll(target, header, saltLength + VerifierLength);
}

bool TEncryption::WriteTrailer(QIODevice& target)
{
    uint8_t code[Sha1DigestSize] = {};
    CipherFinish(code, Context);
    return WriteAll(target, code, AuthCodeLength);
}

bool TEncryption::ReadHeader(QIODevice& source)
{
    const int saltLength = SaltLengthOfMode(Mode);
    uint8_t salt[16];
    if (ReadFully(source, salt, saltLength) != saltLength)
        return false;
    uint8_t expected[VerifierLength];
    if (CipherInit(Mode, reinterpret_cast<const uint8_t*>(PassPhrase.constData()),
                   unsigned(PassPhrase.size()), salt, expected, Context) != 0)
        return false;
    uint8_t stored[VerifierLength];
    // Two bytes only sort out most wrong pass phrases early: about one in 65536 still matches, and
    // then the authentication code has to decide.
    return ReadFully(source, stored, VerifierLength) == VerifierLength &&
           SameBytes(stored, expected, VerifierLength);
}

bool TEncryption::CheckTrailer(QIODevice& source)
{
    // Both arrays start as zeros and only their first 10 bytes are filled, so comparing all 32
    // comes down to comparing the codes.
    uint8_t computed[32] = {};
    uint8_t stored[32] = {};
    CipherFinish(computed, Context);
    if (ReadFully(source, stored, AuthCodeLength) < 0)
        return false;
    return SameBytes(computed, stored, sizeof computed);
}

bool TEncryption::EncryptStream(QIODevice& source, QIODevice& target)
{
    if (!WriteHeader(target))
        return false;
    for (;;) {
        const qint64 got = ReadFully(source, Buffer, BufferSize);
        if (got < 0)
            return false;
        CipherEncrypt(Buffer, size_t(got), Context);
        if (!WriteAll(target, Buffer, got))
            return false;
        // A short read marks the end of the source. If its length is an exact multiple of the
        // buffer size, one more round with zero bytes ends the loop.
        if (got < BufferSize)
            break;
    }
    return WriteTrailer(target);
}

bool TEncryption::DecryptStream(QIODevice& source, QIODevice* target, qint64 encryptedLength)
{
    FLastFailure = TFailure::None;
    // Checked before anything is read: a source that cannot hold salt, verifier and code is damaged.
    qint64 remaining = encryptedLength - OverheadOfMode(Mode);
    // In mode 1 the overhead is 8 + 2 + 10 = 20 bytes, so a length of 20 is a valid envelope of
    // empty content and 19 is too short.
    if (remaining < 0) {
        FLastFailure = TFailure::TooShort;
        return false;
    }
    if (!ReadHeader(source)) {
        FLastFailure = TFailure::WrongPassPhrase;
        return false;
    }
    while (remaining > 0) {
        // The cap at remaining keeps the authentication code out of the decrypted data and leaves
        // the source positioned on it for CheckTrailer.
        const qint64 got = ReadFully(source, Buffer, std::min<qint64>(BufferSize, remaining));
        if (got <= 0) {
            // A read error, or a source that ends before the length it was said to have.
            FLastFailure = got < 0 ? TFailure::ReadError : TFailure::TooShort;
            return false;
        }
        CipherDecrypt(Buffer, size_t(got), Context);
        // Without a target the data is still authenticated, which makes the call a pure check.
        // With one, plain content is written before the code is compared, so callers must not rely
        // on it until the result is true.
        if (target && !WriteAll(*target, Buffer, got)) {
            FLastFailure = TFailure::WriteError;
            return false;
        }
        remaining -= got;
    }
    const bool authentic = CheckTrailer(source);
    FLastFailure = authentic ? TFailure::None : TFailure::WrongAuthCode;
    return authentic;
}

bool TEncryption::EncryptInPlace(QByteArray& data)
{
    const int saltLength = SaltLengthOfMode(Mode);
    const int headerLength = saltLength + VerifierLength;
    const qsizetype plainLength = data.size();
    data.resize(plainLength + headerLength + AuthCodeLength);
    auto* bytes = reinterpret_cast<uint8_t*>(data.data());
    // The content moves up before the salt and verifier take its place, and the ranges may
    // overlap, hence memmove. In mode 1, 100 plain bytes grow to 120: content at 10 to 109, code
    // at 110 to 119.
    std::memmove(bytes + headerLength, bytes, size_t(plainLength));
    FSalts.Take(bytes, saltLength);
    if (CipherInit(Mode, reinterpret_cast<const uint8_t*>(PassPhrase.constData()),
                   unsigned(PassPhrase.size()), bytes, bytes + saltLength, Context) != 0) {
        // The array still holds the plain content here, so it is overwritten and emptied rather
        // than handed back looking like an envelope.
        data.fill('\0');
        data.clear();
        return false;
    }
    CipherEncrypt(bytes + headerLength, size_t(plainLength), Context);
    CipherFinish(bytes + headerLength + plainLength, Context);
    return true;
}

bool TEncryption::DecryptInPlace(QByteArray& data)
{
    const int saltLength = SaltLengthOfMode(Mode);
    const int headerLength = saltLength + VerifierLength;
    const qsizetype plainLength = data.size() - OverheadOfMode(Mode);
    FLastFailure = TFailure::None;
    if (plainLength < 0) {
        FLastFailure = TFailure::TooShort;
        data.clear();
        return false;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(data.data());
    uint8_t expected[VerifierLength];
    if (CipherInit(Mode, reinterpret_cast<const uint8_t*>(PassPhrase.constData()),
                   unsigned(PassPhrase.size()), bytes, expected, Context) != 0 ||
        !SameBytes(bytes + saltLength, expected, VerifierLength)) {
        FLastFailure = TFailure::WrongPassPhrase;
        data.clear();
        return false;
    }
    CipherDecrypt(bytes + headerLength, size_t(plainLength), Context);
    uint8_t computed[Sha1DigestSize] = {};
    CipherFinish(computed, Context);
    // The code lies behind the content, so it must be compared before truncate cuts it off.
    const bool authentic = SameBytes(computed, bytes + headerLength + plainLength, AuthCodeLength);
    std::memmove(bytes, bytes + headerLength, size_t(plainLength));
    data.truncate(plainLength);
    FLastFailure = authentic ? TFailure::None : TFailure::WrongAuthCode;
    return authentic;
}
