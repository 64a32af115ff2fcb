#include "fieldkernel.h"

#include <cmath>
#include <cstdint>

namespace FieldKernel {

int bandStart(int k, int height, int bands)
{
    return int(qint64(k) * height / bands);
}

double scaleFor(int extent, int draw)
{
    return double(extent / (draw % 10 + 10));
}

void generateHeightField(QVector<QVector<double>> &field, int width, int height, double s,
                         double u)
{
    field.resize(height);
    for (int i = 0; i < height; ++i) {
        QVector<double> &row = field[i];
        row.resize(width);
        double *out = row.data();
        const double di = i;
        for (int j = 0; j < width; ++j) {
            const double dj = j;
            const double radial = s > 0.0 ? std::sin(std::sqrt(di * di + dj * dj) / s) : 0.0;
            const double waves = u > 0.0 ? std::sin((di + dj) / u) + std::sin(dj / u) : 0.0;
            out[j] = 0.125 * (radial + waves);
        }
    }
}

int waveStep(int width)
{
    return width / 100 + 1;
}

int wavePhase(int step, int frame)
{
    return int(uint32_t(step) * uint32_t(frame));
}

double rowOffset(int row, int phase, double s)
{
    if (!(s > 0.0))
        return 0.5;
    return std::sin((row + double(phase)) / s) * 0.125 + 0.5;
}

void renderRow(const double *field, QRgb *out, int width, double offset, const QRgb *table)
{
    for (int j = 0; j < width; ++j) {
        // Sums lie in [0, 1] by construction; the clamp keeps a stray value (or NaN)
        // from indexing outside the table or reaching an undefined conversion.
        double x = (offset + field[j]) * 10000.0;
        x = x >= 0.0 ? x : 0.0;
        x = x <= 10000.0 ? x : 10000.0;
        int v = int(x);
        v -= v >= 5000 ? 5000 : 0;
        v -= v >= 5000 ? 5000 : 0;
        out[j] = table[v];
    }
}

} // namespace FieldKernel
