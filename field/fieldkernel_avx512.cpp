// The row renderer for CPUs with AVX-512 (the foundation set alone), sixteen pixels a
// step. Built with -mavx512f (no FMA, no contraction) and only ever called after the
// CPU check, which also asks that the system saves the 512-bit registers.
#include "fieldkernel_rows.h"

// GCC 12's AVX-512 intrinsics start from a self-initialised "undefined" register, which
// its own -Wmaybe-uninitialized then reports wherever they are inlined (GCC bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#if defined(__x86_64__) && defined(__AVX512F__)

namespace FieldKernel {
namespace Rows {
namespace {

// Sixteen table entries: the AVX2 path's clamp and folds (see fieldkernel_avx2.cpp), with
// eight heights to an instruction and each conversion giving eight entries at once.
inline __m512i entriesOf16(__m512d offset, const double *h)
{
    const __m512d scale = _mm512_set1_pd(ColourTable::sumScale);
    const __m256i a =
        _mm512_cvttpd_epi32(_mm512_mul_pd(_mm512_add_pd(offset, _mm512_loadu_pd(h)), scale));
    const __m256i b =
        _mm512_cvttpd_epi32(_mm512_mul_pd(_mm512_add_pd(offset, _mm512_loadu_pd(h + 8)), scale));
    const __m512i fold = _mm512_set1_epi32(ColourTable::entries);
    __m512i v = _mm512_inserti64x4(_mm512_castsi256_si512(a), b, 1);
    v = _mm512_min_epu32(v, _mm512_set1_epi32(ColourTable::sumScale));
    v = _mm512_min_epu32(v, _mm512_sub_epi32(v, fold));
    return _mm512_min_epu32(v, _mm512_sub_epi32(v, fold));
}

void renderRowAvx512(const double *field, uint32_t *out, int width, double offset,
                     const uint32_t *table)
{
    const __m512d off = _mm512_set1_pd(offset);
    wideRow<16>(field, out, width, offset, table, [&](const double *h, long long *to) {
        const __m512i e = entriesOf16(off, h);
        // Plain loads from the table, as on AVX2: a 16-wide gather could not be measured
        // on any CPU at hand, and on AMD's it is many micro-operations.
        streamFour(to, table, _mm512_castsi512_si128(e));
        streamFour(to + 2, table, _mm512_extracti32x4_epi32(e, 1));
        streamFour(to + 4, table, _mm512_extracti32x4_epi32(e, 2));
        streamFour(to + 6, table, _mm512_extracti32x4_epi32(e, 3));
    });
}

} // namespace

const Row avx512 = renderRowAvx512;

} // namespace Rows
} // namespace FieldKernel
#else
namespace FieldKernel {
namespace Rows {
const Row avx512 = nullptr;
}
} // namespace FieldKernel
#endif
