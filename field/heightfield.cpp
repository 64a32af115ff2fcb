#include "heightfield.h"

#include "bandrunner.h"
#include "fieldkernel.h"

#include <QtGlobal>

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

void buildHeightField(BandRunner &bands, int bandCount, int width, int height, double s, double u,
                      QVector<QVector<double>> *field)
{
    // The costliest work of a start or a resize (a sine and a root per pixel), so
    // it is split into bands as a frame is.
    field->resize(height);
    QVector<double> *rows = field->data();
    bands.run(bandCount, height, [rows, width, s, u](int first, int end) {
        FieldKernel::generateHeightRows(rows, width, first, end, s, u);
    });
}
