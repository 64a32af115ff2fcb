#pragma once

#include <QImage>
#include <QPair>
#include <QSize>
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

// Pixels are compared by colour alone. The alpha byte carries no colour, and an RGB32
// image, a screenshot or a grabbed framebuffer each report it in their own way.
bool sameColour(QRgb a, QRgb b);

// Pixels whose colours differ between two images of one size; -1 for different sizes.
int mismatches(const QImage &a, const QImage &b);

// Seeds the generator the widgets draw their scales from.
void seedDraws(uint seed);

// The radial scale s and the scale u of the n-th field (from 1) generated for `size`
// after seedDraws(seed): every field draws two numbers. Replays the draws, so the
// generator is left where those n fields left it.
QPair<double, double> scalesOfField(uint seed, int n, QSize size);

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
// The same, comparing only the colour bits set in `bits`: 0xf8fcf8 for a screen of
// 5, 6 and 5 bits, whose pixels keep the top bits of each channel.
Match findFrame(const QImage &shot, const QRect &area, int minFrame, int maxFrame, QRgb bits);

// The same for a wave at any phase in [minPhase, maxPhase], whatever pace brought it
// there; the match's frame is the phase.
Match findPhase(const QImage &shot, const QRect &area, int minPhase, int maxPhase);

} // namespace FieldOracle
