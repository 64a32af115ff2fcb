#pragma once

#include <QImage>
#include <QRect>
#include <QVector>

// A straightforward evaluation of the colour-field formula, written apart from
// the renderer so the two can be compared pixel for pixel.
namespace FieldOracle {

// The seven stops' table, built the plain way.
QVector<QRgb> table();

// Height field value at row i, column j for scales s and u.
double height(int i, int j, double s, double u);

// The frame for widget size w x h, scales s and u, frame counter c.
QImage frame(int w, int h, double s, double u, int c);

struct Match
{
    bool found = false;
    double s = 0, u = 0;
    int frame = -1;
    int mismatches = 0; // of the best candidate when none matched
};

// Looks for scales (any of the ten each side can draw) and a frame counter in
// [0, maxFrame] whose frame equals `shot` inside `area` exactly; the frame is that
// of a widget of area's size.
Match findFrame(const QImage &shot, const QRect &area, int maxFrame);
// The same, for frame counters in [minFrame, maxFrame] only: a long run's frame is
// found without trying the thousands before it.
Match findFrame(const QImage &shot, const QRect &area, int minFrame, int maxFrame);

} // namespace FieldOracle
