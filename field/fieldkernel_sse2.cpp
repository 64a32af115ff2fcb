// The row renderer for any x86-64: SSE2 only, eight pixels a step.
#include "fieldkernel_rows.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

namespace FieldKernel {
namespace Rows {
namespace {

// Eight table entries as 16-bit lanes. Without SSE4.1 there is no unsigned 32-bit
// minimum, but every entry fits in 16 bits: the signed narrowing keeps the truncated
// sums in 0..10000 as they are and sends the rest past either end (NaN, infinities
// and sums beyond 2^31 truncate to INT_MIN, and so to -32768), where the signed
// maximum and minimum put them on 0 or 10000, the plain path's clamp, and so on
// entry 0 as there. The sum and the product are the plain path's, unfused.
inline __m128i entriesOf8(__m128d offset, const double *h)
{
    const __m128d scale = _mm_set1_pd(ColourTable::sumScale);
    const auto sum = [&](int k) {
        return _mm_cvttpd_epi32(_mm_mul_pd(_mm_add_pd(offset, _mm_loadu_pd(h + k)), scale));
    };
    const __m128i lo = _mm_unpacklo_epi64(sum(0), sum(2));
    const __m128i hi = _mm_unpacklo_epi64(sum(4), sum(6));
    __m128i v = _mm_packs_epi32(lo, hi);
    v = _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()),
                      _mm_set1_epi16(ColourTable::sumScale));
    const __m128i last = _mm_set1_epi16(ColourTable::entries - 1);
    const __m128i fold = _mm_set1_epi16(ColourTable::entries);
    v = _mm_sub_epi16(v, _mm_and_si128(_mm_cmpgt_epi16(v, last), fold));
    return _mm_sub_epi16(v, _mm_and_si128(_mm_cmpgt_epi16(v, last), fold));
}

// Eight pixels: the entries moved out one at a time (SSE2 has pextrw, but no 64-bit
// extract), looked up and streamed out in pairs.
template<int k> inline long long pairAt(const uint32_t *table, __m128i entries)
{
    return pairOf(table, uint32_t(_mm_extract_epi16(entries, k)),
                  uint32_t(_mm_extract_epi16(entries, k + 1)));
}

inline void streamEight(long long *to, const uint32_t *table, __m128i entries)
{
    _mm_stream_si64(to, pairAt<0>(table, entries));
    _mm_stream_si64(to + 1, pairAt<2>(table, entries));
    _mm_stream_si64(to + 2, pairAt<4>(table, entries));
    _mm_stream_si64(to + 3, pairAt<6>(table, entries));
}

void renderRowSse2(const double *field, uint32_t *out, int width, double offset,
                   const uint32_t *table)
{
    const __m128d off = _mm_set1_pd(offset);
    wideRow<8>(field, out, width, offset, table, [&](const double *h, long long *to) {
        streamEight(to, table, entriesOf8(off, h));
    });
}

} // namespace

const Row sse2 = renderRowSse2;

} // namespace Rows
} // namespace FieldKernel
#else
namespace FieldKernel {
namespace Rows {
const Row sse2 = nullptr;
}
} // namespace FieldKernel
#endif
