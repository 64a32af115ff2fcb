#include "fieldkernel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// The wide path needs GCC's or clang's per-function targets and run-time CPU check;
// other compilers build the plain loop only.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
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
// Eight pixels a step. max/min return their second operand for NaN, which makes NaN
// land on 0 exactly as the plain comparisons do; add and multiply stay separate
// instructions (no contraction), so every value rounds as in the plain path.
__attribute__((target("avx2"))) void renderRowAvx2(const double *__restrict field,
                                                   QRgb *__restrict out, int width,
                                                   double offset, const QRgb *__restrict table)
{
    const __m256d off = _mm256_set1_pd(offset);
    const __m256d top = _mm256_set1_pd(10000.0);
    const __m256d zero = _mm256_setzero_pd();
    const __m256i last = _mm256_set1_epi32(4999);
    const __m256i fold = _mm256_set1_epi32(5000);
    const int *entries = reinterpret_cast<const int *>(table);
    int j = 0;
    for (; j + 8 <= width; j += 8) {
        // The gathers keep the core busy enough that the hardware prefetcher falls
        // behind; asking 1 KiB ahead lets the loads overlap the arithmetic.
        _mm_prefetch(reinterpret_cast<const char *>(uintptr_t(field + j) + 1024), _MM_HINT_T0);
        __m256d a = _mm256_mul_pd(_mm256_add_pd(off, _mm256_loadu_pd(field + j)), top);
        __m256d b = _mm256_mul_pd(_mm256_add_pd(off, _mm256_loadu_pd(field + j + 4)), top);
        a = _mm256_min_pd(_mm256_max_pd(a, zero), top);
        b = _mm256_min_pd(_mm256_max_pd(b, zero), top);
        __m256i v = _mm256_set_m128i(_mm256_cvttpd_epi32(b), _mm256_cvttpd_epi32(a));
        v = _mm256_sub_epi32(v, _mm256_and_si256(_mm256_cmpgt_epi32(v, last), fold));
        v = _mm256_sub_epi32(v, _mm256_and_si256(_mm256_cmpgt_epi32(v, last), fold));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + j),
                            _mm256_i32gather_epi32(entries, v, 4));
    }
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

} // namespace FieldKernel
