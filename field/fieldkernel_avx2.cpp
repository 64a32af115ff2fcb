// The row renderer for CPUs with AVX2, sixteen pixels a step. Built with -mavx2 alone
// (no FMA, no contraction) and only ever called after the CPU check.
#include "fieldkernel_rows.h"

#if defined(__x86_64__) && defined(__AVX2__)

namespace FieldKernel {
namespace Rows {
namespace {

// Eight table entries. The clamp is done on the integers, and lands every pixel on the
// entry the plain path gives: the truncation turns NaN, infinities and sums beyond 2^31
// into INT_MIN, which the unsigned minimum with 10000 sends (like every negative sum)
// to 10000, and so to entry 0, where the plain clamp puts them too. The sum and
// product are the plain path's, as separate instructions, so every value rounds the
// same.
inline __m256i entriesOf8(__m256d offset, const double *h)
{
    const __m256d scale = _mm256_set1_pd(ColourTable::sumScale);
    const __m128i a =
        _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_add_pd(offset, _mm256_loadu_pd(h)), scale));
    const __m128i b =
        _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_add_pd(offset, _mm256_loadu_pd(h + 4)), scale));
    const __m256i fold = _mm256_set1_epi32(ColourTable::entries);
    __m256i v = _mm256_min_epu32(_mm256_set_m128i(b, a), _mm256_set1_epi32(ColourTable::sumScale));
    // v - 5000 wraps above every entry when v < 5000, so the minimum folds.
    v = _mm256_min_epu32(v, _mm256_sub_epi32(v, fold));
    return _mm256_min_epu32(v, _mm256_sub_epi32(v, fold));
}

void renderRowAvx2(const double *field, uint32_t *out, int width, double offset,
                   const uint32_t *table)
{
    const __m256d off = _mm256_set1_pd(offset);
    wideRow<16>(field, out, width, offset, table, [&](const double *h, long long *to) {
        const __m256i lo = entriesOf8(off, h);
        const __m256i hi = entriesOf8(off, h + 8);
        streamFour(to, table, _mm256_castsi256_si128(lo));
        streamFour(to + 2, table, _mm256_extracti128_si256(lo, 1));
        streamFour(to + 4, table, _mm256_castsi256_si128(hi));
        streamFour(to + 6, table, _mm256_extracti128_si256(hi, 1));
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
