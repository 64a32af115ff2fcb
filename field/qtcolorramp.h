#pragma once

#include <QRgb>
#include <QVector>

// Colour stops and the 5000-entry table the colour field is read through.
class QtColorRamp
{
public:
    static constexpr int tableSize = 5000;

    QtColorRamp() = default;

    // The colour field's seven stops, black to violet: the widget and the icon draw
    // through these.
    static QVector<QRgb> fieldStops();

    void addColor(const QRgb &color);
    void buildTable();

    // Entry (value + 5000) % 5000, taken so that any value lands inside the table.
    QRgb lookup(const int &value) const;
    QRgb colorAt(const double &t) const;
    static QRgb blend(const QRgb &a, const QRgb &b, const double &f);

    // The table as plain memory for the row renderer; empty until buildTable().
    const QVector<QRgb> &entries() const { return table; }
    const QVector<QRgb> &stops() const { return colors; }

private:
    double step = 0.0;
    QVector<QRgb> colors;
    QVector<QRgb> table;
};
