/*
 * Turns a pass phrase and a salt into a cipher key, a MAC key and a two-byte verifier, then
 * encrypts or decrypts buffers in place while an HMAC runs over the ciphertext. CipherInit comes
 * first, then the data in stream order, then CipherFinish once. Counter, unused key stream and MAC
 * state stay in the CipherContext between calls, so splitting the data differently gives the same
 * result.
 */
#include "crypto/Cipher.h"
#include "crypto/Aes.h"
#include "crypto/Sha1.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t BlockSize = 16;
// Encryption and authentication alternate over slices of this size, so the MAC reads data still in cache.
constexpr size_t SliceSize = 4096;

// Blocks of key stream made at once: the cipher works on several counters side by side.
constexpr size_t BatchBlocks = 16;

// A byte that wraps to zero carries into the next one: FF 00 becomes 00 01. Callers increment
// before encrypting, so the first block uses counter 1.
void NextCounter(CipherContext& context)
{
    // A 64-bit little-endian counter in bytes 0 to 7; bytes 8 to 15 stay zero.
    for (int i = 0; i < 8; ++i)
        if (++context.Nonce[i] != 0)
            break;
}

void NextKeyStreamBlock(CipherContext& context)
{
    NextCounter(context);
    AesEncryptBlock(context.Nonce, context.KeyStream, context.Aes);
}

inline void XorBlock(uint8_t* data, const uint8_t* keyStream)
{
    uint64_t d[2], k[2];
    std::memcpy(d, data, 16);
    std::memcpy(k, keyStream, 16);
    d[0] ^= k[0];
    d[1] ^= k[1];
    std::memcpy(data, d, 16);
}

// StreamPos counts the used bytes of KeyStream; 16 means none are left. On a fresh context, 40
// bytes take two batched blocks and 8 bytes of a third, leaving StreamPos at 8, and the next call
// uses up the other 8 first.
void ApplyKeyStream(uint8_t* data, size_t length, CipherContext& context)
{
    while (length > 0 && context.StreamPos < BlockSize) {
        *data++ ^= context.KeyStream[context.StreamPos++];
        --length;
    }
    uint8_t keyStream[BatchBlocks * BlockSize];
    while (length >= BlockSize) {
        const size_t blocks = std::min<size_t>(length / BlockSize, BatchBlocks);
        for (size_t i = 0; i < blocks; ++i) {
            NextCounter(context);
            std::memcpy(keyStream + i * BlockSize, context.Nonce, BlockSize);
        }
        AesEncryptBlocks(keyStream, keyStream, blocks, context.Aes);
        for (size_t i = 0; i < blocks; ++i)
            XorBlock(data + i * BlockSize, keyStream + i * BlockSize);
        data += blocks * BlockSize;
        length -= blocks * BlockSize;
    }
    if (length > 0) {
        NextKeyStreamBlock(context);
        for (context.StreamPos = 0; context.StreamPos < length; ++context.StreamPos)
            data[context.StreamPos] ^= context.KeyStream[context.StreamPos];
    }
}

void Wipe(void* place, size_t length)
{
    // Writes through a volatile pointer are kept even though nobody reads the memory again.
    volatile uint8_t* p = static_cast<volatile uint8_t*>(place);
    while (length-- > 0)
        *p++ = 0;
}

} // namespace

int32_t ModeForPassPhrase(size_t passPhraseLength)
{
    if (passPhraseLength < 32)
        return 1;
    if (passPhraseLength < 48)
        return 2;
    return 3;
}

int CipherInit(int mode, const uint8_t* passPhrase, unsigned passPhraseLength, const uint8_t* salt,
               uint8_t verifier[VerifierLength], CipherContext& context)
{
    if (passPhraseLength > MaxPassPhraseLength)
        return PassPhraseTooLong;
    if (mode < 1 || mode > 3)
        return BadMode;
    context.Mode = mode;
    context.PassPhraseLength = passPhraseLength;

    const int keyLength = KeyLengthOfMode(mode);
    // Sized for mode 3. Mode 1 fills 34 bytes: 0 to 15 cipher key, 16 to 31 MAC key, 32 and 33
    // verifier.
    uint8_t material[2 * 32 + 2];
    const int materialLength = 2 * keyLength + VerifierLength;
    Pbkdf2HmacSha1(passPhrase, passPhraseLength, salt, size_t(SaltLengthOfMode(mode)), KeyIterations,
                   material, size_t(materialLength));

    // Marks KeyStream as used up, so the first data byte makes a new block instead of meeting old
    // content.
    context.StreamPos = BlockSize;
    std::memset(context.Nonce, 0, sizeof context.Nonce);
    AesSetEncryptKey(material, unsigned(keyLength), context.Aes);
    HmacSha1Init(context.Hmac, material + keyLength, size_t(keyLength));
    verifier[0] = material[2 * keyLength];
    verifier[1] = material[2 * keyLength + 1];
    Wipe(material, sizeof material);
    return 0;
}

void CipherEncrypt(uint8_t* data, size_t length, CipherContext& context)
{
    while (length > 0) {
        const size_t slice = std::min(length, SliceSize);
        ApplyKeyStream(data, slice, context);
        HmacSha1Update(context.Hmac, data, slice);
        data += slice;
        length -= slice;
    }
}

void CipherDecrypt(uint8_t* data, size_t length, CipherContext& context)
{
    while (length > 0) {
        const size_t slice = std::min(length, SliceSize);
        // The MAC covers ciphertext, so it must read the slice before decryption overwrites it.
        HmacSha1Update(context.Hmac, data, slice);
        ApplyKeyStream(data, slice, context);
        data += slice;
        length -= slice;
    }
}

int CipherFinish(uint8_t code[AuthCodeLength], CipherContext& context)
{
    uint8_t mac[Sha1DigestSize];
    HmacSha1Final(context.Hmac, mac);
    std::memcpy(code, mac, AuthCodeLength);
    return AuthCodeLength;
}
