#include "crypto/Aes.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUILLON_AES_INSTRUCTIONS 1
#endif

namespace {

using TTable = std::array<uint32_t, 256>;

// Doubles x in GF(2^8). When the top bit is shifted out, 0x1B folds it back into the byte: 0x57
// gives 0xAE, while 0x80 gives 0x1B.
constexpr uint8_t Times2(uint8_t x)
{
    return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1B : 0x00));
}

// Shift-and-add multiplication with XOR as the addition. For 0x57 times 3, bit 0 adds 0x57 and bit
// 1 adds the doubled 0xAE, giving 0xF9.
constexpr uint8_t FieldMultiply(uint8_t a, uint8_t b)
{
    uint8_t product = 0;
    for (int i = 0; i < 8; ++i) {
        if (b & 1)
            product ^= a;
        a = Times2(a);
        b >>= 1;
    }
    return product;
}

constexpr uint8_t FieldInverse(uint8_t x)
{
    // x^254 is the inverse in GF(2^8); 0 maps to 0.
    uint8_t result = 1;
    uint8_t power = x;
    // Square-and-multiply: power runs through x, x^2, x^4 and so on. 254 is 11111110 in binary, so
    // x itself is skipped and x^2 to x^128 are multiplied together.
    for (int e = 254; e > 0; e >>= 1) {
        if (e & 1)
            result = FieldMultiply(result, power);
        power = FieldMultiply(power, power);
    }
    return x == 0 ? 0 : result;
}

constexpr uint8_t RotateByte(uint8_t x, int n)
{
    return uint8_t((x << n) | (x >> (8 - n)));
}

constexpr std::array<uint8_t, 256> MakeSBox()
{
    std::array<uint8_t, 256> box{};
    for (int x = 0; x < 256; ++x) {
        const uint8_t b = FieldInverse(uint8_t(x));
        // The inverse XORed with four rotations of itself and a constant. For x = 0 this leaves
        // 0x63; for x = 1 it is 0x1F ^ 0x63 = 0x7C.
        box[size_t(x)] =
            uint8_t(b ^ RotateByte(b, 1) ^ RotateByte(b, 2) ^ RotateByte(b, 3) ^ RotateByte(b, 4) ^ 0x63);
    }
    return box;
}

constexpr std::array<uint8_t, 256> SBox = MakeSBox();

// n must be 1 to 31, because 0 would shift a 32-bit word by 32, which is undefined. MakeRoundTable
// therefore handles its table 0 without calling this.
constexpr uint32_t RotateRight(uint32_t w, int n)
{
    return (w >> n) | (w << (32 - n));
}

// Round table n: the column (2S, S, S, 3S) rotated right by 8n bits.
constexpr TTable MakeRoundTable(int n)
{
    TTable table{};
    for (int x = 0; x < 256; ++x) {
        const uint8_t s = SBox[size_t(x)];
        // Joins byte substitution and column mixing in one lookup. For x = 0, S is 0x63, 2S is
        // 0xC6 and 3S is 0xA5, so table 0 holds 0xC66363A5 and table 1 holds 0xA5C66363.
        const uint32_t column = uint32_t(Times2(s)) << 24 | uint32_t(s) << 16 | uint32_t(s) << 8 |
                                uint32_t(uint8_t(Times2(s) ^ s));
        table[size_t(x)] = n == 0 ? column : RotateRight(column, 8 * n);
    }
    return table;
}

// Last-round table n: S(x) in byte n of the word, byte 0 being the most significant.
constexpr TTable MakeLastRoundTable(int n)
{
    TTable table{};
    for (int x = 0; x < 256; ++x)
        table[size_t(x)] = uint32_t(SBox[size_t(x)]) << (24 - 8 * n);
    return table;
}

alignas(64) constexpr TTable Te0 = MakeRoundTable(0);
alignas(64) constexpr TTable Te1 = MakeRoundTable(1);
alignas(64) constexpr TTable Te2 = MakeRoundTable(2);
alignas(64) constexpr TTable Te3 = MakeRoundTable(3);
alignas(64) constexpr TTable Tl0 = MakeLastRoundTable(0);
alignas(64) constexpr TTable Tl1 = MakeLastRoundTable(1);
alignas(64) constexpr TTable Tl2 = MakeLastRoundTable(2);
alignas(64) constexpr TTable Tl3 = MakeLastRoundTable(3);

// Each constant is the one before doubled in the field, kept in the top byte, hence 0x1B after
// 0x80. A 16-byte key uses all ten; longer keys need fewer.
constexpr uint32_t RoundConstants[10] = {0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000,
                                         0x20000000, 0x40000000, 0x80000000, 0x1B000000, 0x36000000};

constexpr uint32_t BlockLength = 16;
// Shares BlockInfo with the block length. 16 leaves bit 0 clear, so the flag can be set without
// disturbing the length.
constexpr uint32_t HasEncryptKey = 1;

bool HoldsKey(const AesContext& context)
{
    return (context.BlockInfo & HasEncryptKey) && context.Rounds != 0;
}

// Built byte by byte, so the result depends neither on the machine's byte order nor on the
// pointer's alignment.
inline uint32_t LoadBigEndian(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void StoreBigEndian(uint8_t* p, uint32_t w)
{
    p[0] = uint8_t(w >> 24);
    p[1] = uint8_t(w >> 16);
    p[2] = uint8_t(w >> 8);
    p[3] = uint8_t(w);
}

// Bytes are numbered from the most significant end, matching the numbering of the Te and Tl
// tables.
inline uint32_t Byte0(uint32_t w)
{
    return w >> 24;
}
inline uint32_t Byte1(uint32_t w)
{
    return (w >> 16) & 0xFF;
}
inline uint32_t Byte2(uint32_t w)
{
    return (w >> 8) & 0xFF;
}
inline uint32_t Byte3(uint32_t w)
{
    return w & 0xFF;
}

// Each Tl table puts its substituted byte back in the place it came from and leaves the rest zero,
// so OR joins them.
uint32_t SubWord(uint32_t w)
{
    return Tl0[Byte0(w)] | Tl1[Byte1(w)] | Tl2[Byte2(w)] | Tl3[Byte3(w)];
}

// Returns Nk (4, 6, 8) for an accepted length in bytes or bits, 0 otherwise.
unsigned KeyWordsForLength(unsigned length)
{
    // The byte and bit lengths share no number, so a caller may give either: 128 and 16 both yield
    // 4 words.
    if (length == 128 || length == 192 || length == 256)
        length /= 8;
    if (length == 16 || length == 24 || length == 32)
        return length / 4;
    return 0;
}

// w needs room for 4 * (nk + 7) words, four per round key plus four for the initial one: 44, 52 or
// 60 for nk of 4, 6 or 8.
void ExpandKey(const uint8_t* key, unsigned nk, uint32_t* w)
{
    const unsigned total = 4 * (nk + 7);
    for (unsigned i = 0; i < nk; ++i)
        w[i] = LoadBigEndian(key + 4 * i);
    for (unsigned i = nk; i < total; ++i) {
        uint32_t temp = w[i - 1];
        // Rotating right by 24 is rotating left by one byte: 0x01020304 becomes 0x02030401. Only
        // the first word of each group of nk gets the rotation and constant; 8-word keys also
        // substitute the middle word of the group.
        if (i % nk == 0)
            temp = SubWord(RotateRight(temp, 24)) ^ RoundConstants[i / nk - 1];
        else if (nk == 8 && i % nk == 4)
            temp = SubWord(temp);
        w[i] = w[i - nk] ^ temp;
    }
}

// One full round from state s into t with round keys k.
#define AES_ROUND(t, s, k)                                                                                   \
    t##0 = Te0[Byte0(s##0)] ^ Te1[Byte1(s##1)] ^ Te2[Byte2(s##2)] ^ Te3[Byte3(s##3)] ^ (k)[0];               \
    t##1 = Te0[Byte0(s##1)] ^ Te1[Byte1(s##2)] ^ Te2[Byte2(s##3)] ^ Te3[Byte3(s##0)] ^ (k)[1];               \
    t##2 = Te0[Byte0(s##2)] ^ Te1[Byte1(s##3)] ^ Te2[Byte2(s##0)] ^ Te3[Byte3(s##1)] ^ (k)[2];               \
    t##3 = Te0[Byte0(s##3)] ^ Te1[Byte1(s##0)] ^ Te2[Byte2(s##1)] ^ Te3[Byte3(s##2)] ^ (k)[3]

// The final round has no column mixing, so it uses the Tl tables. Taking each byte from the next
// column along performs the row shift, as in AES_ROUND.
#define AES_LAST_ROUND(t, s, k)                                                                              \
    t##0 = Tl0[Byte0(s##0)] ^ Tl1[Byte1(s##1)] ^ Tl2[Byte2(s##2)] ^ Tl3[Byte3(s##3)] ^ (k)[0];               \
    t##1 = Tl0[Byte0(s##1)] ^ Tl1[Byte1(s##2)] ^ Tl2[Byte2(s##3)] ^ Tl3[Byte3(s##0)] ^ (k)[1];               \
    t##2 = Tl0[Byte0(s##2)] ^ Tl1[Byte1(s##3)] ^ Tl2[Byte2(s##0)] ^ Tl3[Byte3(s##1)] ^ (k)[2];               \
    t##3 = Tl0[Byte0(s##3)] ^ Tl1[Byte1(s##0)] ^ Tl2[Byte2(s##1)] ^ Tl3[Byte3(s##2)] ^ (k)[3]

// Fully unrolled cipher for one round count: the first nine rounds are shared, the rest are added per
// key size at compile time.
template <unsigned Rounds> void EncryptUnrolled(const uint8_t* input, uint8_t* output, const uint32_t* k)
{
    // The whole block is read into s0 to s3 before anything is stored, so input and output may be
    // the same buffer.
    uint32_t s0 = LoadBigEndian(input) ^ k[0];
    uint32_t s1 = LoadBigEndian(input + 4) ^ k[1];
    uint32_t s2 = LoadBigEndian(input + 8) ^ k[2];
    uint32_t s3 = LoadBigEndian(input + 12) ^ k[3];
    uint32_t t0, t1, t2, t3;
    // The rounds alternate between s and t so that no round overwrites state it still has to read.
    AES_ROUND(t, s, k + 4);
    AES_ROUND(s, t, k + 8);
    AES_ROUND(t, s, k + 12);
    AES_ROUND(s, t, k + 16);
    AES_ROUND(t, s, k + 20);
    AES_ROUND(s, t, k + 24);
    AES_ROUND(t, s, k + 28);
    AES_ROUND(s, t, k + 32);
    AES_ROUND(t, s, k + 36);
    // Nine rounds leave the state in t. Extra rounds come in pairs, so it is in t again whichever
    // key size is compiled, as the last round expects.
    if constexpr (Rounds >= 12) {
        AES_ROUND(s, t, k + 40);
        AES_ROUND(t, s, k + 44);
    }
    if constexpr (Rounds == 14) {
        AES_ROUND(s, t, k + 48);
        AES_ROUND(t, s, k + 52);
    }
    // The last round key starts at word 40, 48 or 56 for 10, 12 or 14 rounds.
    AES_LAST_ROUND(s, t, k + 4 * Rounds);
    StoreBigEndian(output, s0);
    StoreBigEndian(output + 4, s1);
    StoreBigEndian(output + 8, s2);
    StoreBigEndian(output + 12, s3);
}

#undef AES_ROUND
#undef AES_LAST_ROUND

} // namespace

// Returns 1 when the context is ready and 0 for a length KeyWordsForLength does not accept. key
// must hold the full length.
int AesSetEncryptKey(const uint8_t* key, unsigned keyLength, AesContext& context)
{
    // Plain assignment clears the key flag, so a context that was keyed earlier stops encrypting
    // if the new length is refused.
    context.BlockInfo = BlockLength;
    const unsigned nk = KeyWordsForLength(keyLength);
    if (nk == 0) {
        context.Rounds = 0;
        return 0;
    }
    context.BlockInfo |= HasEncryptKey;
    ExpandKey(key, nk, context.KeySchedule);
    // Gives 10, 12 or 14, the only counts AesEncryptBlock has a cipher for.
    context.Rounds = nk + 6;
    return 1;
}

int AesEncryptBlock(const uint8_t* input, uint8_t* output, const AesContext& context)
{
    if (!(context.BlockInfo & HasEncryptKey))
        return 0;
    switch (context.Rounds) {
    case 10:
        EncryptUnrolled<10>(input, output, context.KeySchedule);
        return 1;
    case 12:
        EncryptUnrolled<12>(input, output, context.KeySchedule);
        return 1;
    case 14:
        EncryptUnrolled<14>(input, output, context.KeySchedule);
        return 1;
    // Any other round count has no compiled cipher, so nothing is written to output.
    default:
        return 0;
    }
}

int AesEncryptBlocksPortable(const uint8_t* input, uint8_t* output, size_t count, const AesContext& context)
{
    // Checked once up front, so a missing key is reported even when count is 0; with a key, a
    // count of 0 succeeds and writes nothing.
    if (!HoldsKey(context))
        return 0;
    for (; count > 0; --count, input += BlockLength, output += BlockLength)
        AesEncryptBlock(input, output, context);
    return 1;
}

#if defined(QUILLON_AES_INSTRUCTIONS)

namespace {

// The processor's AES instructions, eight blocks at a time: a round instruction takes several cycles to
// finish but a new one can start every cycle, so independent blocks keep the unit busy.
__attribute__((target("aes,ssse3"))) void
EncryptBlocksWithInstructions(const uint8_t* input, uint8_t* output, size_t count, const AesContext& context)
{
    // The schedule holds big-endian words; the instructions take each round key as the standard's bytes.
    const __m128i wordBytesReversed = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    const unsigned rounds = context.Rounds;
    // Room for the largest case: 14 rounds plus the initial key.
    __m128i keys[15];
    for (unsigned r = 0; r <= rounds; ++r)
        keys[r] =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(context.KeySchedule + 4 * r)),
                             wordBytesReversed);
    constexpr size_t Lanes = 8;
    // A count of 19 takes two passes here and leaves three blocks for the loop below. All eight
    // blocks are loaded before any is stored, so encrypting in place works.
    for (; count >= Lanes; count -= Lanes, input += Lanes * BlockLength, output += Lanes * BlockLength) {
        __m128i block[Lanes];
        for (size_t i = 0; i < Lanes; ++i)
            block[i] = _mm_xor_si128(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + i * BlockLength)), keys[0]);
        // The blocks are the inner loop so that consecutive instructions do not wait on each
        // other's result. The final round key is left for the aesenclast step.
        for (unsigned r = 1; r < rounds; ++r)
            for (size_t i = 0; i < Lanes; ++i)
                block[i] = _mm_aesenc_si128(block[i], keys[r]);
        for (size_t i = 0; i < Lanes; ++i)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(output + i * BlockLength),
                             _mm_aesenclast_si128(block[i], keys[rounds]));
    }
    for (; count > 0; --count, input += BlockLength, output += BlockLength) {
        __m128i block = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(input)), keys[0]);
        for (unsigned r = 1; r < rounds; ++r)
            block = _mm_aesenc_si128(block, keys[r]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(output), _mm_aesenclast_si128(block, keys[rounds]));
    }
}

// SSSE3 is required as well because the key bytes are reordered with its shuffle. The answer is
// kept after the first call.
bool HasAesInstructions()
{
    static const bool has = __builtin_cpu_supports("aes") && __builtin_cpu_supports("ssse3");
    return has;
}

} // namespace

int AesEncryptBlocks(const uint8_t* input, uint8_t* output, size_t count, const AesContext& context)
{
    if (!HasAesInstructions())
        return AesEncryptBlocksPortable(input, output, count, context);
    // The instruction path does not check the key itself, so it is done here; the portable path
    // makes its own check.
    if (!HoldsKey(context))
        return 0;
    EncryptBlocksWithInstructions(input, output, count, context);
    return 1;
}

#else

// On processors other than x86 the portable code is the only path, with the same results and
// return values.
int AesEncryptBlocks(const uint8_t* input, uint8_t* output, size_t count, const AesContext& context)
{
    return AesEncryptBlocksPortable(input, output, count, context);
}

#endif
