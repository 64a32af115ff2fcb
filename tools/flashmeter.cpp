#include "flashmeter.h"

#include "fieldanimation.h"
#include "flashcounter.h"

#include <QImage>
#include <algorithm>

namespace FlashMeter {

QVector<double> scalesFor(int extent)
{
    QVector<double> scales;
    for (int draw = 0; draw < 10; ++draw) {
        const double scale = FieldKernel::scaleFor(extent, draw);
        if (!scales.contains(scale))
            scales << scale;
    }
    return scales;
}

Result measure(const Setup &setup)
{
    const int w = setup.size.width(), h = setup.size.height();
    const int grid = std::max(setup.grid, 1);

    // Only the sampled rows of the field and of each frame are drawn: the kernel
    // draws row by row, so these rows are exactly the whole frame's.
    FieldAnimation animation(setup.motion);
    if (setup.slowdown > 0)
        animation.setSlowdown(setup.slowdown);
    animation.reshape(w, h, setup.s, setup.u, grid);
    QVector<int> rows;
    for (int i = 0; i < h; i += grid)
        rows << i;
    QImage image(w, h, QImage::Format_RGB32);

    const int columns = (w + grid - 1) / grid;
    const int pixels = rows.size() * columns;
    QVector<QVector<double>> light(pixels), redness(pixels);
    for (int c = 0; c < setup.frames; ++c) {
        animation.setFrame(c);
        int p = 0;
        for (int i : rows) {
            animation.drawRows(image, w, i, i + 1);
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(i));
            for (int j = 0; j < w; j += grid, ++p) {
                light[p] << FlashCounter::relativeLuminance(row[j]);
                redness[p] << FlashCounter::redness(row[j]);
            }
        }
    }

    Result result;
    result.pixels = pixels;
    int aboveGeneral = 0, aboveRed = 0;
    for (int p = 0; p < pixels; ++p) {
        const double general = FlashCounter::mostFlashesPerSecond(light[p], FlashCounter::general);
        const double red = FlashCounter::mostFlashesPerSecond(redness[p], FlashCounter::red);
        result.mostGeneral = std::max(result.mostGeneral, general);
        result.mostRed = std::max(result.mostRed, red);
        aboveGeneral += general > 3.0;
        aboveRed += red > 3.0;
    }
    if (pixels > 0) {
        result.shareGeneral = double(aboveGeneral) / pixels;
        result.shareRed = double(aboveRed) / pixels;
    }
    return result;
}

} // namespace FlashMeter
