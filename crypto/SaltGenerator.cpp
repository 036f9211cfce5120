/*
 * Hands out salt bytes from a 260-byte output pool and rebuilds that pool from a second, random
 * pool once it is used up. Construction seeds the random pool, refreshes, stirs it and refreshes
 * again, so Take starts on a full output pool. Each refresh copies the random pool out, folds new
 * entropy into it and runs SHA-1 over both pools. Pools and read position are plain members
 * without a lock, so calls on one object must not overlap.
 */
#include "crypto/SaltGenerator.h"
#include "crypto/Sha1.h"

#include <cstring>
#include <ctime>
#include <sys/random.h>

namespace {

constexpr int MixStep = 20;
constexpr int InitialMixRounds = 20;

inline uint32_t LoadLittleEndian(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void StoreLittleEndian(uint8_t* p, uint32_t w)
{
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
    p[2] = uint8_t(w >> 16);
    p[3] = uint8_t(w >> 24);
}

void StoreLittleEndian64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Best effort: whatever the kernel gives is mixed in; the clock alone still yields fresh salts.
void SeedFromKernel(uint8_t* pool, int size)
{
    ssize_t got = getrandom(pool, size_t(size), GRND_NONBLOCK);
    if (got < 0)
        got = 0;
    std::memset(pool + got, 0, size_t(size - got));
}

} // namespace

SaltGenerator::SaltGenerator(TEntropyFunction entropy)
{
    // Wipe clears the whole object, FEntropy included, so the function pointer can only be stored
    // after it.
    Wipe();
    FEntropy = entropy;
    // The clock makes every salt new; the kernel's random bytes make it unpredictable as well. They enter
    // the random pool before the first refresh, so they flow into both pools.
    SeedFromKernel(FRandomPool, PoolSize);
    Refresh();
    for (int i = 0; i < InitialMixRounds; ++i)
        MixPool(FRandomPool);
    Refresh();
    FReadPosition = 0;
}

SaltGenerator::~SaltGenerator()
{
    Wipe();
}

void SaltGenerator::Wipe()
{
    volatile uint8_t* p = reinterpret_cast<volatile uint8_t*>(this);
    for (size_t i = 0; i < sizeof(*this); ++i)
        p[i] = 0;
}

int SaltGenerator::ClockEntropy(uint8_t* place, int count)
{
    const int written = count < 8 ? count : 8;
    uint8_t bytes[8] = {};
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) == 0) {
        // Little-endian order puts the fastest-changing byte first, so a caller with room for
        // fewer than eight gets the bytes that differ most.
        StoreLittleEndian64(bytes, uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec));
    } else {
        timespec uptime{};
        clock_gettime(CLOCK_BOOTTIME, &uptime);
        StoreLittleEndian(bytes,
                          uint32_t(uint64_t(uptime.tv_sec) * 1000u + uint64_t(uptime.tv_nsec) / 1000000u));
    }
    std::memcpy(place, bytes, size_t(written));
    return written;
}

void SaltGenerator::MixPool(uint8_t pool[PoolSize])
{
    // Thirteen steps, i = 0 to 240, replace 20 bytes each. The 20 bytes before them serve as SHA-1
    // state (at i = 0 the pool's last, 240 to 259); the block is the 64 bytes from i on, which at
    // i = 240 wraps round to bytes 0 to 43.
    for (int i = 0; i < PoolSize - MixStep + 1; i += MixStep) {
        const int chainStart = (i == 0 ? PoolSize : i) - MixStep;
        uint32_t state[5];
        for (int j = 0; j < 5; ++j)
            state[j] = LoadLittleEndian(pool + chainStart + 4 * j);
        uint8_t block[Sha1BlockSize];
        for (int j = 0; j < Sha1BlockSize; ++j)
            block[j] = pool[(i + j) % PoolSize];
        Sha1Compress(state, block);
        for (int j = 0; j < 5; ++j)
            StoreLittleEndian(pool + i + 4 * j, state[j]);
    }
}

void SaltGenerator::Refresh()
{
    std::memcpy(FOutputPool, FRandomPool, PoolSize);
    // ClockEntropy gives at most 8 bytes a call, so 32 full calls and one of 4 fill the 260. The
    // loop relies on the function returning more than 0.
    for (int filled = 0; filled < PoolSize;)
        filled += FEntropy(FRandomPool + filled, PoolSize - filled);
    // FOutputPool still holds the old random pool here; xoring it back in carries the earlier
    // state over under the new entropy.
    for (int i = 0; i < PoolSize; ++i)
        FRandomPool[i] ^= uint8_t(~FOutputPool[i]);
    MixPool(FRandomPool);
    MixPool(FOutputPool);
}

void SaltGenerator::Take(uint8_t* target, int count)
{
    while (count > 0) {
        if (FReadPosition == PoolSize) {
            Refresh();
            FReadPosition = 0;
        }
        *target++ = FOutputPool[FReadPosition++];
        --count;
    }
}
