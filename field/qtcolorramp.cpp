#include "qtcolorramp.h"

#include <QColor>

QtColorRamp QtColorRamp::fieldRamp()
{
    QtColorRamp ramp;
    for (QRgb stop : {QColor(Qt::black).rgb(), QColor(Qt::red).rgb(), QRgb(0xffffa500),
                      QColor(Qt::green).rgb(), QColor(Qt::blue).rgb(),
                      QColor(Qt::darkBlue).rgb(), QRgb(0xffee82ee)})
        ramp.addColor(stop);
    ramp.buildTable();
    return ramp;
}

void QtColorRamp::addColor(QRgb color)
{
    colors.append(color);
    step = 1.0 / colors.size();
}

void QtColorRamp::buildTable()
{
    table.resize(tableSize);
    for (int i = 0; i < tableSize; ++i)
        table[i] = colorAt(i / double(tableSize));
}

QRgb QtColorRamp::lookup(int value) const
{
    // The remainder alone would go negative below -5000; fold it once more so
    // no value can index outside the table.
    int index = value % tableSize;
    if (index < 0)
        index += tableSize;
    return table.at(index);
}

QRgb QtColorRamp::colorAt(double t) const
{
    const int n = colors.size();
    if (t <= 0.0)
        return colors.first();
    if (t >= 1.0)
        return colors.last();
    int k = int(t / step);
    if (k > n - 1) // t a hair below 1 can round up to n
        k = n - 1;
    // Not `step`: (k + 1) * step - k * step differs from it in the last bits for some
    // k, and the table's entries (the oracle's too) are defined by this form.
    const double f = (t - k * step) / ((k + 1) * step - k * step);
    // The table is read cyclically, so the last segment runs from the last
    // stop back to the first one instead of past the end of the stops.
    const QRgb next = k + 1 < n ? colors.at(k + 1) : colors.first();
    return blend(colors.at(k), next, f);
}

QRgb QtColorRamp::blend(QRgb a, QRgb b, double f)
{
    auto channel = [f](int ca, int cb) {
        return int((1.0 - f) * ca + f * cb) & 0xff;
    };
    // Opaque, as an RGB32 image's words must be: a compositor that reads the alpha
    // byte (Wayland's do) would show what lies behind a pixel of alpha 0.
    return QRgb(0xff000000u | channel(qRed(a), qRed(b)) << 16
                | channel(qGreen(a), qGreen(b)) << 8 | channel(qBlue(a), qBlue(b)));
}
