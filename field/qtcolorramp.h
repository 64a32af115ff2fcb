#pragma once

#include "colourtable.h"

#include <QRgb>
#include <QVector>

// Colour stops and the 5000-entry table the colour field is read through.
class QtColorRamp
{
public:
    static constexpr int tableSize = ColourTable::entries;

    QtColorRamp() = default;

    // The colour field's ramp, its table built: seven stops, black to violet. The
    // one the widget, the icon and the benchmark draw through.
    static QtColorRamp fieldRamp();

    void addColor(QRgb color);
    void buildTable();

    // Entry (value + 5000) % 5000, taken so that any value lands inside the table.
    QRgb lookup(int value) const;
    QRgb colorAt(double t) const;
    static QRgb blend(QRgb a, QRgb b, double f);

    // The table as plain memory for the row renderer; empty until buildTable().
    const QVector<QRgb> &entries() const { return table; }

private:
    double step = 0.0;
    QVector<QRgb> colors;
    QVector<QRgb> table;
};
