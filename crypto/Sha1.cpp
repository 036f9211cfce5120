/*
 * Computes SHA-1 and builds HMAC and PBKDF2 on it. The hashing ends in Sha1CompressBlocks, which
 * picks one of three routines with the same result: SHA instructions if the processor has them,
 * else SSE2 or plain integer code as compiled. A context goes through Init, Updates and Final:
 * Update compresses whole blocks and keeps the remainder, Final adds padding and length. HMAC
 * turns the key into two starting states at Init, and PBKDF2 reuses them, so each further
 * iteration costs two compressions.
 */
#include "crypto/Sha1.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#include <utility>
#endif

namespace {

constexpr uint32_t InitialState[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

// n must lie between 1 and 31: with 0 the right shift would be by 32, which is undefined for a
// 32-bit value.
inline uint32_t Rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// memcpy allows p at any alignment. The byte swap presumes a little-endian processor: bytes 00 00
// 00 01 load as 0x01000000 and become 1.
inline uint32_t LoadBigEndian(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return __builtin_bswap32(w);
}

inline void StoreBigEndian(uint8_t* p, uint32_t w)
{
    w = __builtin_bswap32(w);
    std::memcpy(p, &w, 4);
}

// The round functions, written so that each needs few operations.
inline uint32_t Choose(uint32_t b, uint32_t c, uint32_t d)
{
    // Where a bit of b is 1 the result takes c's bit (d ^ c ^ d), where it is 0 it takes d's.
    return d ^ (b & (c ^ d));
}
inline uint32_t Parity(uint32_t b, uint32_t c, uint32_t d)
{
    return b ^ c ^ d;
}
inline uint32_t Majority(uint32_t b, uint32_t c, uint32_t d)
{
    // A bit is set when at least two of the three inputs have it: b and c both, or d together with
    // either.
    return (b & c) | (d & (b | c));
}

} // namespace

// Message words live in a rolling 16-word window; each step rotates the roles of a..e instead of moving
// values, so the loop body is fully unrolled by the macros below.
#define SHA1_W(i)                                                                                            \
    (w[(i)&15] = Rotl(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i)&15], 1))
// Steps 0 to 15 use the words as loaded. From step 16 on SHA1_STEP computes them: word 16 is made
// from w[13], w[8], w[2] and w[0] and then overwrites w[0], which no later step needs.
#define SHA1_STEP0(a, b, c, d, e, i)                                                                         \
    e += Rotl(a, 5) + Choose(b, c, d) + 0x5A827999 + w[i];                                                   \
    b = Rotl(b, 30)
// SHA1_W stores into the window, so these steps must run once each and in ascending order of i; a
// repeated or skipped one would spoil the words that follow.
#define SHA1_STEP(f, K, a, b, c, d, e, i)                                                                    \
    e += Rotl(a, 5) + f(b, c, d) + K + SHA1_W(i);                                                            \
    b = Rotl(b, 30)
// Each step renames the five variables by one place, so after five steps the names fit again and
// the next SHA1_FIVE can start from a once more.
#define SHA1_FIVE(f, K, i)                                                                                   \
    SHA1_STEP(f, K, a, b, c, d, e, (i));                                                                     \
    SHA1_STEP(f, K, e, a, b, c, d, (i) + 1);                                                                 \
    SHA1_STEP(f, K, d, e, a, b, c, (i) + 2);                                                                 \
    SHA1_STEP(f, K, c, d, e, a, b, (i) + 3);                                                                 \
    SHA1_STEP(f, K, b, c, d, e, a, (i) + 4)

namespace {

// One block in plain integer code; the state stays in registers across the caller's loop.
inline void CompressBlock(uint32_t& a0, uint32_t& b0, uint32_t& c0, uint32_t& d0, uint32_t& e0,
                          const uint8_t* block)
{
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = LoadBigEndian(block + 4 * i);
    uint32_t a = a0, b = b0, c = c0, d = d0, e = e0;

    SHA1_STEP0(a, b, c, d, e, 0);
    SHA1_STEP0(e, a, b, c, d, 1);
    SHA1_STEP0(d, e, a, b, c, 2);
    SHA1_STEP0(c, d, e, a, b, 3);
    SHA1_STEP0(b, c, d, e, a, 4);
    SHA1_STEP0(a, b, c, d, e, 5);
    SHA1_STEP0(e, a, b, c, d, 6);
    SHA1_STEP0(d, e, a, b, c, 7);
    SHA1_STEP0(c, d, e, a, b, 8);
    SHA1_STEP0(b, c, d, e, a, 9);
    SHA1_STEP0(a, b, c, d, e, 10);
    SHA1_STEP0(e, a, b, c, d, 11);
    SHA1_STEP0(d, e, a, b, c, 12);
    SHA1_STEP0(c, d, e, a, b, 13);
    SHA1_STEP0(b, c, d, e, a, 14);
    SHA1_STEP0(a, b, c, d, e, 15);
    // Step 16 is the second of a group of five, hence the start at e. These four steps bring the
    // count to 20, where the names line up for SHA1_FIVE.
    SHA1_STEP(Choose, 0x5A827999, e, a, b, c, d, 16);
    SHA1_STEP(Choose, 0x5A827999, d, e, a, b, c, 17);
    SHA1_STEP(Choose, 0x5A827999, c, d, e, a, b, 18);
    SHA1_STEP(Choose, 0x5A827999, b, c, d, e, a, 19);
    SHA1_FIVE(Parity, 0x6ED9EBA1, 20);
    SHA1_FIVE(Parity, 0x6ED9EBA1, 25);
    SHA1_FIVE(Parity, 0x6ED9EBA1, 30);
    SHA1_FIVE(Parity, 0x6ED9EBA1, 35);
    SHA1_FIVE(Majority, 0x8F1BBCDC, 40);
    SHA1_FIVE(Majority, 0x8F1BBCDC, 45);
    SHA1_FIVE(Majority, 0x8F1BBCDC, 50);
    SHA1_FIVE(Majority, 0x8F1BBCDC, 55);
    SHA1_FIVE(Parity, 0xCA62C1D6, 60);
    SHA1_FIVE(Parity, 0xCA62C1D6, 65);
    SHA1_FIVE(Parity, 0xCA62C1D6, 70);
    SHA1_FIVE(Parity, 0xCA62C1D6, 75);

    // The state from before the block is added to the result of the 80 steps, as SHA-1 requires;
    // the sums are the starting state of the next block.
    a0 += a;
    b0 += b;
    c0 += c;
    d0 += d;
    e0 += e;
}

} // namespace

// Keeps the state in local variables over all blocks and writes it back once at the end. With a
// count of 0 the state stays as it was.
void Sha1CompressBlocksPortable(uint32_t state[5], const uint8_t* blocks, size_t count)
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (; count > 0; --count, blocks += Sha1BlockSize)
        CompressBlock(a, b, c, d, e, blocks);
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
    state[4] = e;
}

#if defined(__SSE2__)

// The rounds are bound by the integer units; the message schedule runs beside them in SSE2 (present on
// every x86-64 processor), four words at a time, a few steps ahead, and hands each step its word plus
// round constant through memory.
namespace {

// One constant for twenty steps, which is five groups of four words; group G uses entry G / 5, so
// group 7 (words 28 to 31) takes the second.
constexpr uint32_t RoundConstants[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};

inline __m128i RotlLanes(__m128i x, int n)
{
    return _mm_or_si128(_mm_slli_epi32(x, n), _mm_srli_epi32(x, 32 - n));
}

// SSE2 has no general byte shuffle, so this takes two moves: swap the 16-bit halves of each lane,
// then the bytes within each half. 0x11223344 becomes 0x33441122 and then 0x44332211.
inline __m128i ByteSwapLanes(__m128i x)
{
    x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xB1), 0xB1);
    return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
}

// Message words 4G .. 4G+3 into w[G], and with their round constant added into wk.
template <int G> inline void ScheduleGroup(__m128i (&w)[20], uint32_t* wk, const uint8_t* block)
{
    if constexpr (G < 4) {
        w[G] = ByteSwapLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * G)));
    } else if constexpr (G < 8) {
        // W[i] = rotl(W[i-3] ^ W[i-8] ^ W[i-14] ^ W[i-16], 1): the last lane's W[i-3] is this group's
        // first word, so it is added afterwards (rotation distributes over xor).
        const __m128i minus3 = _mm_srli_si128(w[G - 1], 4);
        // For G = 4 this gathers words 2 to 5: the upper two lanes of w[0] and the lower two of
        // w[1]. minus3 holds words 13, 14, 15 and a zero in the lane whose word is not known yet.
        const __m128i minus14 = _mm_or_si128(_mm_srli_si128(w[G - 4], 8), _mm_slli_si128(w[G - 3], 8));
        const __m128i partial =
            RotlLanes(_mm_xor_si128(_mm_xor_si128(minus3, w[G - 2]), _mm_xor_si128(minus14, w[G - 4])), 1);
        // For G = 4 the last lane is word 19, which needs word 16, by now finished in lane 0 of
        // partial. The shift by 12 bytes moves it to lane 3 and leaves zeros elsewhere, so the
        // other lanes do not change.
        w[G] = _mm_xor_si128(partial, RotlLanes(_mm_slli_si128(partial, 12), 1));
    } else if constexpr (G < 20) {
        // From word 32 on, W[i] = rotl(W[i-6] ^ W[i-16] ^ W[i-28] ^ W[i-32], 2): no word of the group
        // depends on another.
        const __m128i minus6 = _mm_or_si128(_mm_srli_si128(w[G - 2], 8), _mm_slli_si128(w[G - 1], 8));
        // For G = 8 minus6 holds words 26 to 29, and the other three sources start at words 16, 4
        // and 0. The newest word read is 29, so all of 32 to 35 can be made at once.
        w[G] =
            RotlLanes(_mm_xor_si128(_mm_xor_si128(minus6, w[G - 4]), _mm_xor_si128(w[G - 7], w[G - 8])), 2);
    }
    // Groups 18 and 19 of the rounds ask for groups 20 and 21, which do not exist; for these the
    // function does nothing. The aligned store needs wk on a 16-byte boundary.
    if constexpr (G < 20)
        _mm_store_si128(reinterpret_cast<__m128i*>(wk + 4 * G),
                        _mm_add_epi32(w[G], _mm_set1_epi32(int(RoundConstants[G / 5]))));
}

} // namespace

// Schedules group g + 2, then runs the four steps of group g. The empty assembly statement makes the
// compiler store the scheduled words and read them back, which is cheaper than moving each lane from a
// vector register.
#define SHA1_GROUP(f, g, a, b, c, d, e)                                                                      \
    ScheduleGroup<(g) + 2>(w, wk, block);                                                                    \
    __asm__ volatile("" : : "r"(wk) : "memory");                                                             \
    SHA1_ROUND(f, a, b, c, d, e, 4 * (g));                                                                   \
    SHA1_ROUND(f, e, a, b, c, d, 4 * (g) + 1);                                                               \
    SHA1_ROUND(f, d, e, a, b, c, 4 * (g) + 2);                                                               \
    SHA1_ROUND(f, c, d, e, a, b, 4 * (g) + 3)
// wk[i] already contains the round constant, so unlike SHA1_STEP this takes no K.
#define SHA1_ROUND(f, a, b, c, d, e, i)                                                                      \
    e += Rotl(a, 5) + f(b, c, d) + wk[i];                                                                    \
    b = Rotl(b, 30)
// Twenty steps, five groups; the roles of a..e come back to where they started.
#define SHA1_TWENTY(f, g)                                                                                    \
    SHA1_GROUP(f, (g), a, b, c, d, e);                                                                       \
    SHA1_GROUP(f, (g) + 1, b, c, d, e, a);                                                                   \
    SHA1_GROUP(f, (g) + 2, c, d, e, a, b);                                                                   \
    SHA1_GROUP(f, (g) + 3, d, e, a, b, c);                                                                   \
    SHA1_GROUP(f, (g) + 4, e, a, b, c, d)

// Gives the same state as the portable routine, block by block, but takes the message words from a
// vector schedule that runs two groups ahead of the rounds.
void Sha1CompressBlocksSse2(uint32_t state[5], const uint8_t* blocks, size_t count)
{
    uint32_t a0 = state[0], b0 = state[1], c0 = state[2], d0 = state[3], e0 = state[4];
    alignas(16) uint32_t wk[80];
    for (const uint8_t* block = blocks; count > 0; --count, block += Sha1BlockSize) {
        __m128i w[20];
        // SHA1_GROUP schedules two groups ahead, so groups 0 and 1 have to be ready before the
        // first one runs.
        ScheduleGroup<0>(w, wk, block);
        ScheduleGroup<1>(w, wk, block);
        uint32_t a = a0, b = b0, c = c0, d = d0, e = e0;
        // The second argument is the first group of the twenty steps: 0, 5, 10 and 15. Within them
        // each group starts one name further on (a, b, c, d, e), because four steps rename the
        // variables by four places out of five.
        SHA1_TWENTY(Choose, 0);
        SHA1_TWENTY(Parity, 5);
        SHA1_TWENTY(Majority, 10);
        SHA1_TWENTY(Parity, 15);
        a0 += a;
        b0 += b;
        c0 += c;
        d0 += d;
        e0 += e;
    }
    state[0] = a0;
    state[1] = b0;
    state[2] = c0;
    state[3] = d0;
    state[4] = e0;
}

#undef SHA1_GROUP
#undef SHA1_ROUND
#undef SHA1_TWENTY

#endif

#if defined(__x86_64__)

// With the processor's SHA instructions: each sha1rnds4 runs four rounds, and sha1msg1, a xor and sha1msg2
// make the next four message words: words 4n..4n+3 are msg2(msg1(M[n-4], M[n-3]) ^ M[n-2], M[n-1]). Group
// K's words serve its rounds and the three later groups' schedule; four registers hold them in turn.
namespace {

// Runs rounds 4K to 4K+3 and moves the schedule on. Group 4, for example, is built in m[0]: msg1
// at K = 1, the xor with m[2] at K = 2 and msg2 with m[3] at K = 3, in time for its rounds at K =
// 4. The bounds on K let each stage run for groups 4 to 19 and for no others.
template <int K>
__attribute__((target("sha,sse4.1,ssse3"))) inline void ShaNiGroup(__m128i& abcd, __m128i& e,
                                                                   __m128i& previous, __m128i (&m)[4])
{
    // Four rounds on, the old a rotated by 30 is the new e; sha1nexte derives it from previous and
    // adds the message words. Before the first group there is no previous, so the given e is added
    // directly.
    if constexpr (K == 0)
        e = _mm_add_epi32(e, m[0]);
    else
        e = _mm_sha1nexte_epu32(previous, m[K % 4]);
    // Must be saved before the rounds overwrite abcd: the next group takes its e from here, and
    // after the last group the caller does.
    previous = abcd;
    if constexpr (K >= 3 && K <= 18)
        m[(K + 1) % 4] = _mm_sha1msg2_epu32(m[(K + 1) % 4], m[K % 4]);
    if constexpr (K >= 2 && K <= 17)
        m[(K + 2) % 4] = _mm_xor_si128(m[(K + 2) % 4], m[K % 4]);
    if constexpr (K >= 1 && K <= 16)
        m[(K + 3) % 4] = _mm_sha1msg1_epu32(m[(K + 3) % 4], m[K % 4]);
    // K / 5 selects the round function and its constant, which the instruction adds itself, so the
    // message words go in without one.
    abcd = _mm_sha1rnds4_epu32(abcd, e, K / 5);
}

// The comma fold evaluates from left to right, so the groups run in the order 0 to 19 and each
// finds the registers the one before has left.
template <int... K>
__attribute__((target("sha,sse4.1,ssse3"))) inline void
ShaNiRounds(__m128i& abcd, __m128i& e, __m128i& previous, __m128i (&m)[4], std::integer_sequence<int, K...>)
{
    (ShaNiGroup<K>(abcd, e, previous, m), ...);
}

} // namespace

// The target attribute lets this function use the instructions without enabling them for the rest
// of the file. On a processor that lacks them it would stop with an illegal instruction, so
// callers must ask Sha1HasShaInstructions() first.
__attribute__((target("sha,sse4.1,ssse3"))) void Sha1CompressBlocksShaNi(uint32_t state[5],
                                                                         const uint8_t* blocks, size_t count)
{
    // This mask reverses all 16 bytes, which turns each word from big-endian and at the same time
    // puts the first word into the highest lane, where the instructions expect it.
    const __m128i bigEndian = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    // The instructions keep a in the highest lane.
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    // e travels in the highest lane too, with zeros in the others, so adding it changes only the
    // first message word of a group.
    __m128i e0 = _mm_set_epi32(int(state[4]), 0, 0, 0);
    for (; count > 0; --count, blocks += Sha1BlockSize) {
        const __m128i abcdBefore = abcd;
        const __m128i eBefore = e0;
        __m128i m[4];
        for (int i = 0; i < 4; ++i)
            m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)),
                                    bigEndian);
        __m128i e = e0;
        __m128i previous;
        ShaNiRounds(abcd, e, previous, m, std::make_integer_sequence<int, 20>());
        // previous is the state before the last four rounds, so its rotated a is the final e;
        // adding eBefore in the same instruction completes the block's sum for e.
        e0 = _mm_sha1nexte_epu32(previous, eBefore);
        abcd = _mm_add_epi32(abcd, abcdBefore);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = uint32_t(_mm_extract_epi32(e0, 3));
}

bool Sha1HasShaInstructions()
{
    // The processor is asked once, at the first call. SSSE3 is needed for the byte shuffle and
    // SSE4.1 for extracting e at the end.
    static const bool has =
        __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3");
    return has;
}

#else

bool Sha1HasShaInstructions()
{
    return false;
}

#endif

void Sha1CompressBlocks(uint32_t state[5], const uint8_t* blocks, size_t count)
{
#if defined(__x86_64__)
    if (Sha1HasShaInstructions())
        return Sha1CompressBlocksShaNi(state, blocks, count);
#endif
#if defined(__SSE2__)
    Sha1CompressBlocksSse2(state, blocks, count);
#else
    Sha1CompressBlocksPortable(state, blocks, count);
#endif
}

#undef SHA1_W
#undef SHA1_STEP0
#undef SHA1_STEP
#undef SHA1_FIVE

void Sha1Init(Sha1Context& context)
{
    // Pending is left as it is, because only its first PendingLength bytes are read.
    std::memcpy(context.State, InitialState, sizeof InitialState);
    context.Length = 0;
    context.PendingLength = 0;
}

// Between calls PendingLength stays below 64. With 10 bytes pending and 100 new ones, 54 fill the
// block, which is compressed, and the other 46 become the new pending bytes.
void Sha1Update(Sha1Context& context, const uint8_t* data, size_t length)
{
    context.Length += length;
    if (context.PendingLength > 0) {
        const size_t take = std::min<size_t>(length, Sha1BlockSize - context.PendingLength);
        std::memcpy(context.Pending + context.PendingLength, data, take);
        context.PendingLength += uint32_t(take);
        data += take;
        length -= take;
        // The new data did not fill the block, so it is used up and there is nothing to compress
        // yet.
        if (context.PendingLength < Sha1BlockSize)
            return;
        Sha1Compress(context.State, context.Pending);
        context.PendingLength = 0;
    }
    // Whole blocks are hashed where they lie; only a tail shorter than a block is kept.
    const size_t whole = length / Sha1BlockSize;
    Sha1CompressBlocks(context.State, data, whole);
    data += whole * Sha1BlockSize;
    length -= whole * Sha1BlockSize;
    if (length > 0) {
        std::memcpy(context.Pending, data, length);
        context.PendingLength = uint32_t(length);
    }
}

void Sha1Final(Sha1Context& context, uint8_t digest[Sha1DigestSize])
{
    // The length is that of the message alone, without padding. For 3 bytes it is 24 bits: 0x80
    // goes to byte 3, zeros to bytes 4 to 55 and the length to the last eight.
    const uint64_t bitLength = context.Length * 8;
    uint8_t* pending = context.Pending;
    uint32_t used = context.PendingLength;
    pending[used++] = 0x80;
    // The length needs the last 8 bytes. 55 pending bytes and the 0x80 make 56 and still fit; with
    // 56 pending, used is 57, so this block is filled with zeros and the length goes into another.
    if (used > Sha1BlockSize - 8) {
        std::memset(pending + used, 0, Sha1BlockSize - used);
        Sha1Compress(context.State, pending);
        used = 0;
    }
    std::memset(pending + used, 0, Sha1BlockSize - 8 - used);
    StoreBigEndian(pending + 56, uint32_t(bitLength >> 32));
    StoreBigEndian(pending + 60, uint32_t(bitLength));
    Sha1Compress(context.State, pending);
    for (int i = 0; i < 5; ++i)
        StoreBigEndian(digest + 4 * i, context.State[i]);
    // State and Length keep their final values, so the context needs Sha1Init before it can hash
    // another message.
    context.PendingLength = 0;
}

QByteArray Sha1(const QByteArray& data)
{
    Sha1Context context;
    Sha1Init(context);
    Sha1Update(context, reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
    QByteArray digest(Sha1DigestSize, '\0');
    Sha1Final(context, reinterpret_cast<uint8_t*>(digest.data()));
    return digest;
}

namespace {

// The hash state after the one block of key xor pad: where HMAC's inner or outer hash starts.
void StartPadded(Sha1Context& sha1, const uint8_t keyBlock[Sha1BlockSize], uint8_t pad)
{
    uint8_t padded[Sha1BlockSize];
    for (int i = 0; i < Sha1BlockSize; ++i)
        padded[i] = keyBlock[i] ^ pad;
    Sha1Init(sha1);
    // Exactly one block, so it is compressed at once and nothing stays pending. State alone then
    // describes the hash so far, which OuterStart and PBKDF2 depend on.
    Sha1Update(sha1, padded, Sha1BlockSize);
}

// Finishes a hash of one block (already in start) followed by a 20-byte message: one compression.
void FinishAfterOneBlock(const uint32_t start[5], const uint8_t message[Sha1DigestSize],
                         uint8_t digest[Sha1DigestSize])
{
    uint8_t block[Sha1BlockSize] = {};
    // The message is copied before digest is written, so both may be the same array; PBKDF2 calls
    // it that way.
    std::memcpy(block, message, Sha1DigestSize);
    block[Sha1DigestSize] = 0x80;
    // The length counts the key block as well: (64 + 20) * 8 = 672 bits.
    StoreBigEndian(block + 60, (Sha1BlockSize + Sha1DigestSize) * 8);
    uint32_t state[5];
    std::memcpy(state, start, sizeof state);
    Sha1Compress(state, block);
    for (int i = 0; i < 5; ++i)
        StoreBigEndian(digest + 4 * i, state[i]);
}

} // namespace

void HmacSha1Init(HmacSha1Context& context, const uint8_t* key, size_t keyLength)
{
    uint8_t keyBlock[Sha1BlockSize] = {};
    // A key of up to 64 bytes is used as it is and padded with zeros; a longer one is replaced by
    // its 20-byte digest, also padded with zeros.
    if (keyLength > Sha1BlockSize) {
        Sha1Context keyHash;
        Sha1Init(keyHash);
        Sha1Update(keyHash, key, keyLength);
        Sha1Final(keyHash, keyBlock);
    } else if (keyLength > 0) {
        std::memcpy(keyBlock, key, keyLength);
    }
    StartPadded(context.Sha1, keyBlock, 0x36);
    Sha1Context outer;
    StartPadded(outer, keyBlock, 0x5C);
    std::memcpy(context.OuterStart, outer.State, sizeof context.OuterStart);
}

void HmacSha1Update(HmacSha1Context& context, const uint8_t* data, size_t length)
{
    Sha1Update(context.Sha1, data, length);
}

// The inner digest is the 20-byte message of the outer hash, which goes on from OuterStart. The
// inner context is finished by this, so another MAC needs a fresh Init or a copy made earlier.
void HmacSha1Final(HmacSha1Context& context, uint8_t mac[Sha1DigestSize])
{
    uint8_t inner[Sha1DigestSize];
    Sha1Final(context.Sha1, inner);
    FinishAfterOneBlock(context.OuterStart, inner, mac);
}

QByteArray HmacSha1(const QByteArray& key, const QByteArray& data)
{
    HmacSha1Context context;
    HmacSha1Init(context, reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size()));
    HmacSha1Update(context, reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
    QByteArray mac(Sha1DigestSize, '\0');
    HmacSha1Final(context, reinterpret_cast<uint8_t*>(mac.data()));
    return mac;
}

// Output is made in blocks of 20 bytes, each the xor of a chain of HMACs: 50 bytes take blocks 1,
// 2 and 3 and use 10 bytes of the last. Iteration counts of 0 and 1 give the same result, because
// the first HMAC is computed in either case.
void Pbkdf2HmacSha1(const uint8_t* password, size_t passwordLength, const uint8_t* salt, size_t saltLength,
                    uint32_t iterations, uint8_t* output, size_t outputLength)
{
    HmacSha1Context keyed;
    HmacSha1Init(keyed, password, passwordLength);
    // keyed is not changed after Init, so its inner state stays the one right after the key block;
    // each output block works on a copy.
    const uint32_t* innerStart = keyed.Sha1.State;
    const uint32_t* outerStart = keyed.OuterStart;

    // The standard numbers the blocks from 1 and appends the number to the salt in big-endian
    // form.
    for (uint32_t blockNumber = 1; outputLength > 0; ++blockNumber) {
        HmacSha1Context first = keyed;
        uint8_t counter[4];
        StoreBigEndian(counter, blockNumber);
        HmacSha1Update(first, salt, saltLength);
        HmacSha1Update(first, counter, 4);
        uint8_t u[Sha1DigestSize], t[Sha1DigestSize];
        HmacSha1Final(first, u);
        std::memcpy(t, u, Sha1DigestSize);
        for (uint32_t i = 1; i < iterations; ++i) {
            // The HMAC of a 20-byte message from the two key states: two compressions.
            FinishAfterOneBlock(innerStart, u, u);
            FinishAfterOneBlock(outerStart, u, u);
            for (int j = 0; j < Sha1DigestSize; ++j)
                t[j] ^= u[j];
        }
        const size_t take = std::min<size_t>(outputLength, Sha1DigestSize);
        std::memcpy(output, t, take);
        output += take;
        outputLength -= take;
    }
}

QByteArray Pbkdf2HmacSha1(const QByteArray& password, const QByteArray& salt, uint32_t iterations,
                          int outputLength)
{
    QByteArray output(outputLength, '\0');
    Pbkdf2HmacSha1(reinterpret_cast<const uint8_t*>(password.constData()), size_t(password.size()),
                   reinterpret_cast<const uint8_t*>(salt.constData()), size_t(salt.size()), iterations,
                   reinterpret_cast<uint8_t*>(output.data()), size_t(output.size()));
    return output;
}
