#pragma once

#include <QRgb>
#include <QVector>

// Counts flashes in one point's light over time, the way the photosensitivity
// guidelines count them (doc/flashes.md): plain arithmetic on sequences of samples.
namespace FlashCounter {

// Samples per second of a sequence: the field's frame rate.
constexpr int samplesPerSecond = 25;

// Relative luminance of an sRGB colour, 0 for black to 1 for white.
double relativeLuminance(QRgb colour);

// How red a colour is: (R - G - B) x 320 of the linear channels, not below 0, for a
// saturated red (R / (R + G + B) at least 0.8); 0 for any other colour.
double redness(QRgb colour);

// What makes a change a transition: a swing of at least `swing` from the last extreme
// against the previous direction, and, where `darkBelow` is given, a darker end below it.
struct Rule
{
    double swing;
    double darkBelow;
};

// A general flash: 10 % of the luminance range, the darker state below 0.80.
constexpr Rule general{0.1, 0.8};
// A red flash: a change of more than 20 in redness, whatever the luminance.
constexpr Rule red{20.0, 1e300};

// The indices of the samples at which a transition completes.
QVector<int> transitions(const QVector<double> &samples, const Rule &rule);

// The most of `times` (ascending) that fall in any `window` consecutive samples.
int mostInWindow(const QVector<int> &times, int window);

// The most flashes (two transitions each) in any one second of `samples`.
double mostFlashesPerSecond(const QVector<double> &samples, const Rule &rule);

} // namespace FlashCounter
