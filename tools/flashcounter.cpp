#include "flashcounter.h"

#include <algorithm>
#include <cmath>

namespace FlashCounter {

namespace {

double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(QRgb colour)
{
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour))
        + 0.0722 * linear(qBlue(colour));
}

double redness(QRgb colour)
{
    const double r = linear(qRed(colour)), g = linear(qGreen(colour)), b = linear(qBlue(colour));
    const double sum = r + g + b;
    if (sum <= 0.0 || r / sum < 0.8)
        return 0.0;
    return std::max(0.0, (r - g - b) * 320.0);
}

QVector<int> transitions(const QVector<double> &samples, const Rule &rule)
{
    QVector<int> found;
    if (samples.isEmpty())
        return found;
    // Until the first transition the direction is open: both the lowest and the
    // highest sample so far are extremes a swing may start from.
    double low = samples.first(), high = samples.first();
    int direction = 0;
    for (int t = 1; t < samples.size(); ++t) {
        const double x = samples.at(t);
        if (direction == 0) {
            low = std::min(low, x);
            high = std::max(high, x);
        } else if (direction > 0) {
            high = std::max(high, x);
        } else {
            low = std::min(low, x);
        }
        // A swing between two bright states is no transition; it counts once the
        // far end is dark enough.
        const bool rise = (direction < 0 || (direction == 0 && x >= high))
            && x - low >= rule.swing && low < rule.darkBelow;
        const bool fall = (direction > 0 || (direction == 0 && x <= low))
            && high - x >= rule.swing && x < rule.darkBelow;
        if (rise) {
            found << t;
            direction = 1;
            high = x;
        } else if (fall) {
            found << t;
            direction = -1;
            low = x;
        }
    }
    return found;
}

int mostInWindow(const QVector<int> &times, int window)
{
    int most = 0;
    int first = 0;
    for (int last = 0; last < times.size(); ++last) {
        while (times.at(last) - times.at(first) >= window)
            ++first;
        most = std::max(most, last - first + 1);
    }
    return most;
}

double mostFlashesPerSecond(const QVector<double> &samples, const Rule &rule)
{
    return mostInWindow(transitions(samples, rule), samplesPerSecond) / 2.0;
}

} // namespace FlashCounter
