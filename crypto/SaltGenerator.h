#pragma once

// The salts of the envelope and of sealed values.

#include <cstdint>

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
