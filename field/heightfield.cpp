#include "heightfield.h"

#include "bandrunner.h"
#include "fieldkernel.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <vector>

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <cstdlib>
#include <limits>
#include <random>

// Qt 6 has no qrand(); this is the sequence Qt 5's gives on the same platform, so
// that both builds show the same fields. There it was the C library's rand() on
// Windows, and elsewhere a minimal-standard engine of each thread's own, seeded
// with 1 until qsrand().
namespace {
#ifndef Q_OS_WIN
std::minstd_rand &threadEngine()
{
    thread_local std::minstd_rand engine(1);
    return engine;
}
#endif
} // namespace

int drawScaleNumber()
{
#ifdef Q_OS_WIN
    return std::rand();
#else
    std::minstd_rand::result_type v = threadEngine()();
    if (std::numeric_limits<int>::max() != RAND_MAX)
        v %= uint(RAND_MAX) + 1;
    return int(v);
#endif
}

void seedScaleDraws(uint seed)
{
#ifdef Q_OS_WIN
    std::srand(seed);
#else
    threadEngine().seed(seed);
#endif
}
#else
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
int drawScaleNumber()
{
    return qrand();
}

void seedScaleDraws(uint seed)
{
    qsrand(seed);
}
QT_WARNING_POP
#endif

double buildHeightField(BandRunner &bands, int bandCount, int width, int height,
                        QVector<QVector<double>> *field)
{
    const double s = FieldKernel::scaleFor(height, drawScaleNumber());
    const double u = FieldKernel::scaleFor(width, drawScaleNumber());
    buildHeightField(bands, bandCount, width, height, s, u, field);
    return s;
}

namespace {

// Rows are handed to the bands in groups, one from the top of the field and one from the
// bottom in turn: below the diagonal a row's work moves from its sines to the copies of
// its mirror, so contiguous bands would do unequal shares. A group reads its mirror's
// terms 32 at a time, four cache lines from each row above.
constexpr int groupRows = 32;

int groupAt(int turn, int groups)
{
    return turn % 2 == 0 ? turn / 2 : groups - 1 - turn / 2;
}

} // namespace

void buildHeightField(BandRunner &bands, int bandCount, int width, int height, double s, double u,
                      QVector<QVector<double>> *field)
{
    // The costliest work of a start or a resize, a sine and a root per pixel, split
    // into bands as a frame is. The radial sine of (i, j) is that of (j, i), as
    // i*i + j*j is j*j + i*i to the bit, so inside the square both share one: a quarter
    // of a 16:9 field's sines. The values are those of generateHeightRows, bit for bit.
    field->resize(height);
    QVector<double> *rows = field->data();
    const int square = std::max(std::min(width, height), 0);
    std::vector<double> column, diagonal;
    if (u > 0.0) {
        column.resize(size_t(std::max(width, 0)));
        for (int j = 0; j < width; ++j)
            column[size_t(j)] = FieldKernel::waveTerm(j, u);
        diagonal.resize(size_t(std::max(height + width - 1, 0)));
        for (size_t k = 0; k < diagonal.size(); ++k)
            diagonal[k] = FieldKernel::waveTerm(int(k), u);
    }
    const auto heightOf = [&](double radial, int i, int j) {
        const double waves = u > 0.0 ? diagonal[size_t(i + j)] + column[size_t(j)] : 0.0;
        return FieldKernel::heightFrom(radial, waves);
    };
    const int groups = (std::max(height, 0) + groupRows - 1) / groupRows;
    const auto eachGroup = [groups, height](int first, int end, auto &&job) {
        for (int turn = first; turn < end; ++turn) {
            const int g = groupAt(turn, groups);
            job(g * groupRows, std::min(height, (g + 1) * groupRows));
        }
    };

    // Every height but those below the square's diagonal; above it the radial term
    // alone for now, which the rows below read.
    bands.run(bandCount, groups, [&](int first, int end) {
        eachGroup(first, end, [&](int top, int bottom) {
            for (int i = top; i < bottom; ++i) {
                QVector<double> &row = rows[i];
                row.resize(width);
                double *out = row.data();
                for (int j = i < square ? i : 0; j < width; ++j) {
                    const double radial = FieldKernel::radialTerm(i, j, s);
                    out[j] = i < j && j < square ? radial : heightOf(radial, i, j);
                }
            }
        });
    });
    // Below the diagonal: the mirror's radial term, read a group's width of columns at
    // a time so that each line read from a row above serves the whole group.
    std::vector<const double *> data(static_cast<size_t>(square));
    for (int i = 0; i < square; ++i)
        data[size_t(i)] = rows[i].constData();
    bands.run(bandCount, groups, [&](int first, int end) {
        eachGroup(first, end, [&](int top, int bottom) {
            bottom = std::min(bottom, square);
            double *out[groupRows];
            for (int i = top; i < bottom; ++i)
                out[i - top] = rows[i].data();
            for (int j = 0; j + 1 < bottom; ++j) {
                const double *mirror = data[size_t(j)];
                for (int i = std::max(top, j + 1); i < bottom; ++i)
                    out[i - top][j] = heightOf(mirror[i], i, j);
            }
        });
    });
    // Above the diagonal: the whole height, once no row below reads the radial term.
    bands.run(bandCount, groups, [&](int first, int end) {
        eachGroup(first, end, [&](int top, int bottom) {
            for (int i = top; i < std::min(bottom, square); ++i) {
                double *out = rows[i].data();
                for (int j = i + 1; j < square; ++j)
                    out[j] = heightOf(out[j], i, j);
            }
        });
    });
}
