#include "fieldkernel.h"
#include "fieldkernel_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace FieldKernel {

int bandStart(int k, int height, int bands)
{
    return int(qint64(k) * height / bands);
}

double scaleFor(int extent, int draw)
{
    return double(extent / (draw % 10 + 10));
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
            column[size_t(j)] = waveTerm(j, u);
        diagonal.resize(size_t(std::max(rowEnd - rowStart + width - 1, 0)));
        for (size_t k = 0; k < diagonal.size(); ++k)
            diagonal[k] = waveTerm(rowStart + int(k), u);
    }
    for (int i = rowStart; i < rowEnd; ++i) {
        QVector<double> &row = rows[i];
        row.resize(width);
        double *out = row.data();
        const double *diag = diagonal.data() + (u > 0.0 ? i - rowStart : 0);
        for (int j = 0; j < width; ++j) {
            const double waves = u > 0.0 ? diag[j] + column[size_t(j)] : 0.0;
            out[j] = heightFrom(radialTerm(i, j, s), waves);
        }
    }
}

int waveStep(int width)
{
    return width / 100 + 1;
}

int slowdownOf(Motion motion)
{
    return motion == Motion::Calm ? calmSlowdown : 1;
}

int slowedPhase(int step, int frame, int slowdown)
{
    const uint64_t normal = uint64_t(uint32_t(step)) * uint32_t(frame);
    return int(uint32_t(normal / uint64_t(std::max(slowdown, 1))));
}

double rowOffset(int row, int phase, double s)
{
    if (!(s > 0.0))
        return 0.5;
    return std::sin((row + double(phase)) / s) * 0.125 + 0.5;
}

namespace {

void renderRowPlain(const double *__restrict field, QRgb *__restrict out, int width,
                    double offset, const QRgb *__restrict table)
{
    Rows::plainTail(field, out, width, offset, table);
}

Rows::Row rowOf(RowPath path)
{
    switch (path) {
    case RowPath::Sse2:
        return Rows::sse2;
    case RowPath::Avx2:
        return Rows::avx2;
    case RowPath::Avx512:
        return Rows::avx512;
    case RowPath::Plain:
        break;
    }
    return renderRowPlain;
}

} // namespace

bool runs(RowPath path)
{
    if (!rowOf(path))
        return false;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Besides the instructions, these ask whether the system saves the wide registers.
    __builtin_cpu_init();
    switch (path) {
    case RowPath::Avx2:
        return __builtin_cpu_supports("avx2");
    case RowPath::Avx512:
        return __builtin_cpu_supports("avx512f");
    case RowPath::Sse2:
    case RowPath::Plain:
        break;
    }
#endif
    return true;
}

RowPath chosenPath()
{
    static const RowPath chosen = [] {
        for (RowPath path : {RowPath::Avx512, RowPath::Avx2, RowPath::Sse2})
            if (runs(path))
                return path;
        return RowPath::Plain;
    }();
    return chosen;
}

const char *pathName(RowPath path)
{
    switch (path) {
    case RowPath::Sse2:
        return "SSE2";
    case RowPath::Avx2:
        return "AVX2";
    case RowPath::Avx512:
        return "AVX-512";
    case RowPath::Plain:
        break;
    }
    return "plain";
}

void renderRowOn(RowPath path, const double *field, QRgb *out, int width, double offset,
                 const QRgb *table)
{
    rowOf(runs(path) ? path : RowPath::Plain)(field, out, width, offset, table);
}

void renderRow(const double *field, QRgb *out, int width, double offset, const QRgb *table)
{
    static const Rows::Row chosen = rowOf(chosenPath());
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
