#include "fieldkernel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// The wide path needs GCC's or clang's per-function targets and run-time CPU check;
// other compilers build the plain loop only.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define ZORVEL_KERNEL_AVX2 1
#include <immintrin.h>
#else
#define ZORVEL_KERNEL_AVX2 0
#endif

namespace FieldKernel {

int bandStart(int k, int height, int bands)
{
    return int(qint64(k) * height / bands);
}

double scaleFor(int extent, int draw)
{
    return double(extent / (draw % 10 + 10));
}

void generateHeightField(QVector<QVector<double>> &field, int width, int height, double s,
                         double u)
{
    field.resize(height);
    generateHeightRows(field.data(), width, 0, height, s, u);
}

void generateHeightRows(QVector<double> *rows, int width, int rowStart, int rowEnd, double s,
                        double u)
{
    if (rowStart >= rowEnd)
        return;
    // sin((i + j) / u) depends on i + j alone and sin(j / u) on j alone: one sine
    // per diagonal and one per column instead of two per pixel. Both sums are
    // whole numbers, exact in a double, so every value is the per-pixel one.
    std::vector<double> diagonal, column;
    if (u > 0.0) {
        column.resize(size_t(std::max(width, 0)));
        for (int j = 0; j < width; ++j)
            column[size_t(j)] = std::sin(double(j) / u);
        diagonal.resize(size_t(std::max(rowEnd - rowStart + width - 1, 0)));
        for (size_t k = 0; k < diagonal.size(); ++k)
            diagonal[k] = std::sin(double(rowStart + int(k)) / u);
    }
    for (int i = rowStart; i < rowEnd; ++i) {
        QVector<double> &row = rows[i];
        row.resize(width);
        double *out = row.data();
        const double *diag = diagonal.data() + (u > 0.0 ? i - rowStart : 0);
        const double di = i;
        for (int j = 0; j < width; ++j) {
            const double dj = j;
            const double radial = s > 0.0 ? std::sin(std::sqrt(di * di + dj * dj) / s) : 0.0;
            const double waves = u > 0.0 ? diag[j] + column[size_t(j)] : 0.0;
            out[j] = 0.125 * (radial + waves);
        }
    }
}

int waveStep(int width)
{
    return width / 100 + 1;
}

int wavePhase(int step, int frame)
{
    return int(uint32_t(step) * uint32_t(frame));
}

int slowedPhase(int step, int frame, int slowdown)
{
    const uint64_t normal = uint64_t(uint32_t(step)) * uint32_t(frame);
    return int(uint32_t(normal / uint64_t(std::max(slowdown, 1))));
}

int motionPhase(int step, int frame, Motion motion)
{
    return motion == Motion::Calm ? slowedPhase(step, frame, calmSlowdown)
                                  : wavePhase(step, frame);
}

double rowOffset(int row, int phase, double s)
{
    if (!(s > 0.0))
        return 0.5;
    return std::sin((row + double(phase)) / s) * 0.125 + 0.5;
}

namespace {

// Table entry for one height: the same clamp, truncation and folding in every path.
inline int entryOf(double offset, double height)
{
    // The sums lie in [0, 1] by construction; the clamp keeps a stray value (or NaN)
    // from indexing outside the table or reaching an undefined conversion.
    double x = (offset + height) * 10000.0;
    x = x >= 0.0 ? x : 0.0;
    x = x <= 10000.0 ? x : 10000.0;
    int v = int(x);
    v -= v >= 5000 ? 5000 : 0;
    v -= v >= 5000 ? 5000 : 0;
    return v;
}

void renderRowPlain(const double *__restrict field, QRgb *__restrict out, int width,
                    double offset, const QRgb *__restrict table)
{
    for (int j = 0; j < width; ++j)
        out[j] = table[entryOf(offset, field[j])];
}

#if ZORVEL_KERNEL_AVX2
// Eight pixels a step. The table is read with eight plain loads, not a gather: on the
// AMD Zen this was measured on, the gather made the whole frame about 1.6x slower. The
// pixels go out with non-temporal stores: the frame does not stay in the caches beside
// its height field anyway, and these skip reading each line before writing it.
// 128-bit vectors only, for MinGW (GCC bug 54412, doc/performance.md).
//
// The clamp is done on the integers, and lands every pixel on the entry the plain path
// gives: the truncation turns NaN, infinities and sums beyond 2^31 into INT_MIN, which
// the unsigned minimum with 10000 sends (like every negative sum) to 10000, and so to
// entry 0, where the plain clamp puts them too. The sum and product are the plain
// path's, as separate instructions (no contraction), so every value rounds the same.
__attribute__((target("avx2"))) inline __m128i entriesOf4(__m128d offset, const double *h)
{
    const __m128d scale = _mm_set1_pd(10000.0);
    const __m128i a = _mm_cvttpd_epi32(_mm_mul_pd(_mm_add_pd(offset, _mm_loadu_pd(h)), scale));
    const __m128i b =
        _mm_cvttpd_epi32(_mm_mul_pd(_mm_add_pd(offset, _mm_loadu_pd(h + 2)), scale));
    const __m128i fold = _mm_set1_epi32(5000);
    __m128i v = _mm_min_epu32(_mm_unpacklo_epi64(a, b), _mm_set1_epi32(10000));
    // v - 5000 wraps above every entry when v < 5000, so the minimum folds.
    v = _mm_min_epu32(v, _mm_sub_epi32(v, fold));
    return _mm_min_epu32(v, _mm_sub_epi32(v, fold));
}

// Two table colours for two entries, as one 64-bit word (the lower pixel first).
inline long long pairOf(const QRgb *table, uint64_t two)
{
    return (long long)(uint64_t(table[uint32_t(two)]) | uint64_t(table[two >> 32]) << 32);
}

__attribute__((target("avx2"))) void renderRowAvx2(const double *__restrict field,
                                                   QRgb *__restrict out, int width,
                                                   double offset, const QRgb *__restrict table)
{
    int j = 0;
    // Pixel pairs on 8-byte boundaries: a stream store across two of them is slow.
    if (width > 0 && (uintptr_t(out) & 7) != 0) {
        out[0] = table[entryOf(offset, field[0])];
        j = 1;
    }
    const __m128d off = _mm_set1_pd(offset);
    for (; j + 8 <= width; j += 8) {
        // Asking 1 KiB ahead keeps the heights coming while the core does the lookups.
        _mm_prefetch(reinterpret_cast<const char *>(uintptr_t(field + j) + 1024), _MM_HINT_T0);
        const __m128i lo = entriesOf4(off, field + j);
        const __m128i hi = entriesOf4(off, field + j + 4);
        auto *to = reinterpret_cast<long long *>(out + j);
        _mm_stream_si64(to, pairOf(table, uint64_t(_mm_cvtsi128_si64(lo))));
        _mm_stream_si64(to + 1, pairOf(table, uint64_t(_mm_extract_epi64(lo, 1))));
        _mm_stream_si64(to + 2, pairOf(table, uint64_t(_mm_cvtsi128_si64(hi))));
        _mm_stream_si64(to + 3, pairOf(table, uint64_t(_mm_extract_epi64(hi, 1))));
    }
    // The stores above are weakly ordered: fence them before another thread (or the
    // upload) reads the row.
    _mm_sfence();
    renderRowPlain(field + j, out + j, width - j, offset, table);
}
#endif

using RowRenderer = void (*)(const double *, QRgb *, int, double, const QRgb *);

RowRenderer chooseRenderer()
{
#if ZORVEL_KERNEL_AVX2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return renderRowAvx2;
#endif
    return renderRowPlain;
}

} // namespace

void renderRow(const double *field, QRgb *out, int width, double offset, const QRgb *table)
{
    static const RowRenderer chosen = chooseRenderer();
    chosen(field, out, width, offset, table);
}

void renderRowReference(const double *field, QRgb *out, int width, double offset,
                        const QRgb *table)
{
    renderRowPlain(field, out, width, offset, table);
}

void renderBand(const Frame &frame, int firstRow, int endRow)
{
    const int end = std::min(endRow, frame.height);
    for (int i = std::max(firstRow, 0); i < end; ++i) {
        const double offset = rowOffset(i, frame.phase, frame.radialScale);
        auto *out = reinterpret_cast<QRgb *>(frame.pixels + i * frame.stride);
        renderRow(frame.field[i].constData(), out, frame.width, offset, frame.table);
    }
}

} // namespace FieldKernel
