#pragma once

// SHA-1, HMAC-SHA1 and PBKDF2-HMAC-SHA1.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

inline constexpr int Sha1DigestSize = 20;
inline constexpr int Sha1BlockSize = 64;

// The SHA-1 compression function applied to count consecutive 64-byte blocks (big-endian words) read
// where they lie, no padding: with the processor's SHA instructions where it has them, else SSE2.
void Sha1CompressBlocks(uint32_t state[5], const uint8_t* blocks, size_t count);
// Each way on its own, so tests can compare them: plain integer code (what processors without SSE2 run),
// SSE2, and the SHA instructions (only where Sha1HasShaInstructions()).
void Sha1CompressBlocksPortable(uint32_t state[5], const uint8_t* blocks, size_t count);
void Sha1CompressBlocksSse2(uint32_t state[5], const uint8_t* blocks, size_t count);
void Sha1CompressBlocksShaNi(uint32_t state[5], const uint8_t* blocks, size_t count);
bool Sha1HasShaInstructions();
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
