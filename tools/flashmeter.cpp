#include "flashmeter.h"

#include "flashcounter.h"
#include "qtcolorramp.h"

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
    const QtColorRamp ramp = QtColorRamp::fieldRamp();

    // Only the sampled rows of the field and of each frame are drawn: the kernel
    // draws row by row, so these rows are exactly the whole frame's.
    QVector<QVector<double>> field(h);
    QVector<int> rows;
    for (int i = 0; i < h; i += grid) {
        FieldKernel::generateHeightRows(field.data(), w, i, i + 1, setup.s, setup.u);
        rows << i;
    }
    QImage image(w, h, QImage::Format_RGB32);
    FieldKernel::Frame frame;
    frame.pixels = image.bits();
    frame.stride = image.bytesPerLine();
    frame.width = w;
    frame.height = h;
    frame.radialScale = setup.s;
    frame.table = ramp.entries().constData();
    frame.field = field.constData();

    const int columns = (w + grid - 1) / grid;
    const int pixels = rows.size() * columns;
    QVector<QVector<double>> light(pixels), redness(pixels);
    const int step = FieldKernel::waveStep(w);
    for (int c = 0; c < setup.frames; ++c) {
        frame.phase = setup.slowdown > 0 ? FieldKernel::slowedPhase(step, c, setup.slowdown)
                                         : FieldKernel::motionPhase(step, c, setup.motion);
        int p = 0;
        for (int i : rows) {
            FieldKernel::renderBand(frame, i, i + 1);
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
