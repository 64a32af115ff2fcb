// The row renderer for CPUs with AVX2, sixteen pixels a step. Built with -mavx2 alone
// (no FMA, no contraction) and only ever called after the CPU check.
#include "fieldkernel_rows.h"

#if defined(__x86_64__) && defined(__AVX2__)

namespace FieldKernel {
namespace Rows {
namespace {

// Four heights' sums, scaled and truncated: the plain path's sum and product, as
// separate instructions, so every value rounds the same.
inline __m128i sumsOf4(__m256d offset, const double *h)
{
    return _mm256_cvttpd_epi32(
        _mm256_mul_pd(_mm256_add_pd(offset, _mm256_loadu_pd(h)), _mm256_set1_pd(10000.0)));
}

// Sixteen table entries in 16-bit lanes. The clamp lands every pixel on the entry the
// plain path gives: the truncation turns NaN, infinities and sums beyond 2^31 into
// INT_MIN, which the signed narrowing keeps past 32767 as an unsigned value, like every
// negative sum, and the unsigned minimum with 10000 sends them all to 10000, and so to
// entry 0, where the plain clamp puts them too.
inline __m256i entriesOf16(__m256d offset, const double *h)
{
    const __m128i lo = _mm_packs_epi32(sumsOf4(offset, h), sumsOf4(offset, h + 4));
    const __m128i hi = _mm_packs_epi32(sumsOf4(offset, h + 8), sumsOf4(offset, h + 12));
    const __m256i fold = _mm256_set1_epi16(5000);
    __m256i v = _mm256_min_epu16(_mm256_set_m128i(hi, lo), _mm256_set1_epi16(10000));
    // v - 5000 wraps above every entry when v < 5000, so the minimum folds.
    v = _mm256_min_epu16(v, _mm256_sub_epi16(v, fold));
    return _mm256_min_epu16(v, _mm256_sub_epi16(v, fold));
}

void renderRowAvx2(const double *field, uint32_t *out, int width, double offset,
                   const uint32_t *table)
{
    const __m256d off = _mm256_set1_pd(offset);
    wideRow<16>(field, out, width, offset, table, [&](const double *h, long long *to) {
        const __m256i e = entriesOf16(off, h);
        streamEight(to, table, _mm256_castsi256_si128(e));
        streamEight(to + 4, table, _mm256_extracti128_si256(e, 1));
    });
}

} // namespace

const Row avx2 = renderRowAvx2;

} // namespace Rows
} // namespace FieldKernel
#else
namespace FieldKernel {
namespace Rows {
const Row avx2 = nullptr;
}
} // namespace FieldKernel
#endif
