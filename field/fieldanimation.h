#pragma once

#include "bandrunner.h"
#include "fieldkernel.h"
#include "qtcolorramp.h"

#include <QVector>

class QImage;
class QObject;

// One colour-field display mode, whatever surface shows it: the height field and its
// scales, the ramp, the bands, the frame counter and the pace it moves at, and
// drawing a frame into memory. Holds no widget and no global, so two run side by side.
class FieldAnimation
{
public:
    // The band workers' pool is made with `poolParent` as its QObject parent.
    explicit FieldAnimation(FieldKernel::Motion motion = FieldKernel::Motion::Normal,
                            QObject *poolParent = nullptr);

    // The pace as a slow-down of the normal one: 1 is normal, FieldKernel::calmSlowdown
    // calm; any whole slow-down from 1 up, for measuring paces that do not ship.
    void setSlowdown(int slowdown);

    int frame() const { return counter; }
    void setFrame(int frame) { counter = frame; }
    // The next frame: wraps after 2^31 ticks (years of running) instead of overflowing.
    void advance();

    // Rebuilds the height field and its scales for a surface of width x height.
    void reshape(int width, int height);
    // The same with the scales given instead of drawn; with `rowStep` above 1 only every
    // rowStep-th row is built, and only those rows may be drawn (drawRows).
    void reshape(int width, int height, double radialScale, double otherScale, int rowStep = 1);
    // Draws the current frame into `image` (RGB32) for a surface `surfaceWidth` wide;
    // returns once every band is done. Rows and columns that the image, the surface or
    // the field lack are left alone.
    void draw(QImage &image, int surfaceWidth);
    // The same for rows [firstRow, endRow) alone, on the calling thread.
    void drawRows(QImage &image, int surfaceWidth, int firstRow, int endRow);

    void setThreadCount(int count) { threads = count; }
    double radialScale() const { return scale; }
    const QVector<QVector<double>> &heightField() const { return field; }
    // True where the field was last built for exactly this size.
    bool fits(int width, int height) const;

private:
    FieldKernel::Frame frameFor(QImage &image, int surfaceWidth) const;

    int threads;
    int pace;
    int counter = 0;
    double scale;
    QtColorRamp ramp;
    // The height field and every frame are drawn in its bands.
    BandRunner bands;
    QVector<QVector<double>> field;
};
