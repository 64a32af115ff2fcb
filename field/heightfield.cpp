#include "heightfield.h"

#include "bandrunner.h"
#include "fieldkernel.h"

#include <QtGlobal>

namespace {

int drawNumber()
{
    // The unseeded generator is wanted: every run draws the same scales.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return qrand();
    QT_WARNING_POP
}

} // namespace

double buildHeightField(BandRunner &bands, int bandCount, int width, int height,
                        QVector<QVector<double>> *field)
{
    const double s = FieldKernel::scaleFor(height, drawNumber());
    const double u = FieldKernel::scaleFor(width, drawNumber());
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
