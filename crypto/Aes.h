#pragma once

// AES, forward cipher only: the block cipher of the data-file envelope and of sealed values. The envelope's
// counter mode makes sixteen blocks of key stream at a time; AesEncryptBlocks runs them through the
// processor's AES instructions where it has them (checked at run time) and through the table code elsewhere,
// and tst_crypto holds both paths to the published vectors and to each other.

#include <cstddef>
#include <cstdint>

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
