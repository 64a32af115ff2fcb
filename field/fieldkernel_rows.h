#pragma once

// The row renderer's paths, one per instruction set, each in a file of its own built for
// that set alone. Nothing here may need the toolkit: an inline function a wide file
// compiled could otherwise stand in for the plain one elsewhere in the program.
#include "colourtable.h"

#include <cstdint>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace FieldKernel {
namespace Rows {

using Row = void (*)(const double *field, uint32_t *out, int width, double offset,
                     const uint32_t *table);

// Table entry for one height: the same clamp, truncation and folding in every path.
// Internal linkage, so that each file keeps its own copy.
static inline int entryOf(double offset, double height)
{
    // The sums lie in [0, 1] by construction; the clamp keeps a stray value (or NaN)
    // from indexing outside the table or reaching an undefined conversion.
    double x = (offset + height) * ColourTable::sumScale;
    x = x >= 0.0 ? x : 0.0;
    x = x <= ColourTable::sumScale ? x : ColourTable::sumScale;
    int v = int(x);
    v -= v >= ColourTable::entries ? ColourTable::entries : 0;
    v -= v >= ColourTable::entries ? ColourTable::entries : 0;
    return v;
}

static inline void plainTail(const double *field, uint32_t *out, int width, double offset,
                             const uint32_t *table)
{
    for (int j = 0; j < width; ++j)
        out[j] = table[entryOf(offset, field[j])];
}

#if defined(__x86_64__)
// What every wide path does around its steps: a first pixel alone where `out` is not on
// an 8-byte boundary (a stream store across two is slow), then `step` pixels at a time by
// `body`, given their heights and where their pixel pairs go, with the heights asked for
// 1 KiB ahead so they keep coming while the core does the lookups, then the rest one at
// a time.
template<int step, class Body>
static inline void wideRow(const double *field, uint32_t *out, int width, double offset,
                           const uint32_t *table, Body body)
{
    int j = 0;
    if (width > 0 && (uintptr_t(out) & 7) != 0) {
        out[0] = table[entryOf(offset, field[0])];
        j = 1;
    }
    for (; j + step <= width; j += step) {
        for (int line = 0; line < step * 8; line += 64)
            _mm_prefetch(reinterpret_cast<const char *>(uintptr_t(field + j) + 1024 + line),
                         _MM_HINT_T0);
        body(field + j, reinterpret_cast<long long *>(out + j));
    }
    // The stream stores are weakly ordered: fence them before another thread (or the
    // upload) reads the row.
    _mm_sfence();
    plainTail(field + j, out + j, width - j, offset, table);
}

// Two table colours for two entries, as one 64-bit word (the lower pixel first).
static inline long long pairOf(const uint32_t *table, uint32_t lo, uint32_t hi)
{
    return (long long)(uint64_t(table[lo]) | uint64_t(table[hi]) << 32);
}
#endif

#if defined(__x86_64__) && defined(__SSE4_1__)
// Four pixels: the four 32-bit entries moved out as two 64-bit words, split, looked up
// and streamed out as two pairs. Moving them out one at a time (pextrd, or pextrw on
// 16-bit lanes) takes fewer instructions but twice the moves from vector to general
// registers, and was about a fifth slower on the AMD Zen 2 at hand. No gather: there,
// vpgatherdd made the whole frame about 1.6x slower than plain loads from L1.
static inline void streamFour(long long *to, const uint32_t *table, __m128i four)
{
    const auto low = uint64_t(_mm_cvtsi128_si64(four));
    const auto high = uint64_t(_mm_extract_epi64(four, 1));
    _mm_stream_si64(to, pairOf(table, uint32_t(low), uint32_t(low >> 32)));
    _mm_stream_si64(to + 1, pairOf(table, uint32_t(high), uint32_t(high >> 32)));
}
#endif

// Null where this compiler or target has no such path.
extern const Row sse2;
extern const Row avx2;
extern const Row avx512;

} // namespace Rows
} // namespace FieldKernel
