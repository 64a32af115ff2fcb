#pragma once

#include "bandrunner.h"
#include "qtcolorramp.h"

#include <QVector>

class QImage;
class QObject;

// What a colour-field animation is, whatever surface shows it: the height field and
// its scales, the ramp, the bands, and drawing one frame into memory. Holds no
// widget and no global, so two run side by side.
class FieldAnimation
{
public:
    // The band workers' pool is made with `poolParent` as its QObject parent.
    explicit FieldAnimation(QObject *poolParent = nullptr);

    // The counter after `counter`: wraps after 2^31 ticks (years of running)
    // instead of overflowing.
    static int nextFrame(int counter);

    // Rebuilds the height field and its scales for a surface of width x height.
    void reshape(int width, int height);
    // The same with the scales given instead of drawn (the icon's picture).
    void reshape(int width, int height, double radialScale, double otherScale);
    // Draws frame `counter` into `image` (RGB32) for a surface `surfaceWidth` wide;
    // returns once every band is done. Rows and columns that the image, the surface
    // or the field lack are left alone.
    void draw(QImage &image, int counter, int surfaceWidth);

    int threadCount() const { return threads; }
    void setThreadCount(int count) { threads = count; }
    double radialScale() const { return scale; }
    const QVector<QVector<double>> &heightField() const { return field; }
    // True where the field was last built for exactly this size.
    bool fits(int width, int height) const;

private:
    int threads;
    double scale;
    QtColorRamp ramp;
    // The height field and every frame are drawn in its bands.
    BandRunner bands;
    QVector<QVector<double>> field;
};
