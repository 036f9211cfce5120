/*
 * Turns a pass phrase and a salt into one prepared cipher state and uses it to encrypt and
 * authenticate many values. The constructor derives FStart and FVerifier once; Seal and Open work
 * on a copy of FStart, so each value begins from the same counter and MAC state. Both feed the
 * nonce to the MAC before the text and must keep to that same order. An FStart.Mode of 0 marks a
 * key that could not be set up: Seal then returns an empty array and Open returns nothing.
 */
#include "crypto/SealingKey.h"
#include "crypto/Cipher.h"
#include "crypto/Sha1.h"

#include <QRandomGenerator>
#include <cstring>

namespace {

// The counter runs in bytes 0 to 7 of the counter block; the nonce fills bytes 8 to 15.
constexpr int NonceOffset = 8;

void WipeBytes(void* place, size_t length)
{
    // Writes through a volatile pointer are carried out even when the memory is not read again
    // afterwards.
    volatile uint8_t* p = static_cast<volatile uint8_t*>(place);
    while (length-- > 0)
        *p++ = 0;
}

bool SameBytes(const uint8_t* a, const uint8_t* b, size_t length)
{
    // Differences are gathered over the full length with no early exit, so the time taken does not
    // tell where the first mismatch lies.
    uint8_t difference = 0;
    for (size_t i = 0; i < length; ++i)
        difference |= uint8_t(a[i] ^ b[i]);
    return difference == 0;
}

int SaltLengthFor(qsizetype passPhraseLength)
{
    return SaltLengthOfMode(ModeForPassPhrase(size_t(passPhraseLength)));
}

const uint8_t* Bytes(const QByteArray& data)
{
    return reinterpret_cast<const uint8_t*>(data.constData());
}

} // namespace

TSealingKey::TSealingKey(const QByteArray& passPhrase, const QByteArray& salt)
    : FSalt(salt), FVerifier{}, FStart{}
{
    const int mode = ModeForPassPhrase(size_t(passPhrase.size()));
    // The length is compared first, so CipherInit is not called with a salt of the wrong size for
    // the mode.
    if (salt.size() != SaltLengthOfMode(mode) ||
        CipherInit(mode, Bytes(passPhrase), unsigned(passPhrase.size()), Bytes(salt), FVerifier, FStart) != 0)
        FStart.Mode = 0;
}

TSealingKey::~TSealingKey()
{
    WipeBytes(&FStart, sizeof FStart);
    WipeBytes(FVerifier, sizeof FVerifier);
}

QByteArray TSealingKey::NewSalt(qsizetype passPhraseLength)
{
    QByteArray salt(SaltLengthFor(passPhraseLength), Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return salt;
}

QByteArray TSealingKey::SaltOf(const QByteArray& sealed, qsizetype passPhraseLength)
{
    const int saltLength = SaltLengthFor(passPhraseLength);
    return sealed.size() < saltLength ? QByteArray() : sealed.left(saltLength);
}

QByteArray TSealingKey::Seal(const QByteArray& plain) const
{
    if (FStart.Mode == 0)
        return {};
    uint8_t nonce[NonceLength];
    QRandomGenerator::system()->generate(nonce, nonce + NonceLength);
    CipherContext context = FStart;
    // Only the upper half of the counter block is replaced; bytes 0 to 7 keep the counter from
    // FStart.
    std::memcpy(context.Nonce + NonceOffset, nonce, NonceLength);
    HmacSha1Update(context.Hmac, nonce, NonceLength);

    QByteArray sealed = FSalt;
    sealed.append(reinterpret_cast<const char*>(FVerifier), VerifierLength);
    sealed.append(reinterpret_cast<const char*>(nonce), NonceLength);
    // An offset and not a pointer, because the appends may move the buffer. The text is then
    // encrypted in place.
    const qsizetype textAt = sealed.size();
    sealed.append(plain);
    CipherEncrypt(reinterpret_cast<uint8_t*>(sealed.data()) + textAt, size_t(plain.size()), context);
    uint8_t code[AuthCodeLength];
    CipherFinish(code, context);
    sealed.append(reinterpret_cast<const char*>(code), AuthCodeLength);
    WipeBytes(&context, sizeof context);
    return sealed;
}

std::optional<QByteArray> TSealingKey::Open(const QByteArray& sealed) const
{
    const qsizetype saltLength = FSalt.size();
    const qsizetype nonceAt = saltLength + VerifierLength;
    const qsizetype textAt = nonceAt + NonceLength;
    const qsizetype textLength = sealed.size() - textAt - AuthCodeLength;
    // The length test stands before the comparison that reads the verifier, so short input is
    // turned away first. A textLength of 0 is valid: it is a sealed empty value.
    if (FStart.Mode == 0 || textLength < 0 || !sealed.startsWith(FSalt) ||
        !SameBytes(Bytes(sealed) + saltLength, FVerifier, VerifierLength))
        return std::nullopt;
    CipherContext context = FStart;
    std::memcpy(context.Nonce + NonceOffset, Bytes(sealed) + nonceAt, NonceLength);
    HmacSha1Update(context.Hmac, Bytes(sealed) + nonceAt, NonceLength);
    QByteArray plain = sealed.mid(textAt, textLength);
    CipherDecrypt(reinterpret_cast<uint8_t*>(plain.data()), size_t(plain.size()), context);
    uint8_t code[AuthCodeLength];
    CipherFinish(code, context);
    WipeBytes(&context, sizeof context);
    // The code is complete only after decryption, so on a mismatch the decrypted bytes are
    // overwritten before they are given up.
    if (!SameBytes(code, Bytes(sealed) + textAt + textLength, AuthCodeLength)) {
        plain.fill('\0');
        return std::nullopt;
    }
    return plain;
}
