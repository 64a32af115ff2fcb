#include "fieldanimation.h"

#include "heightfield.h"

#include <QImage>
#include <QThread>
#include <algorithm>
#include <cstdint>

FieldAnimation::FieldAnimation(FieldKernel::Motion motion, QObject *poolParent)
    : threads(QThread::idealThreadCount())
    , pace(FieldKernel::slowdownOf(motion))
    , scale(0.0)
    , ramp(QtColorRamp::fieldRamp())
    , bands(poolParent)
{
}

void FieldAnimation::setSlowdown(int slowdown)
{
    pace = std::max(slowdown, 1);
}

void FieldAnimation::advance()
{
    counter = int(uint32_t(counter) + 1u);
}

void FieldAnimation::reshape(int width, int height)
{
    scale = buildHeightField(bands, threads, width, height, &field);
}

void FieldAnimation::reshape(int width, int height, double radialScale, double otherScale,
                             int rowStep)
{
    if (rowStep > 1) {
        field = QVector<QVector<double>>(height);
        for (int i = 0; i < height; i += rowStep)
            FieldKernel::generateHeightRows(field.data(), width, i, i + 1, radialScale, otherScale);
    } else {
        buildHeightField(bands, threads, width, height, radialScale, otherScale, &field);
    }
    scale = radialScale;
}

bool FieldAnimation::fits(int width, int height) const
{
    return field.size() == height && (field.isEmpty() || field.first().size() == width);
}

FieldKernel::Frame FieldAnimation::frameFor(QImage &image, int surfaceWidth) const
{
    // A size change that has not reached the field yet leaves surface, image and
    // height field disagreeing; draw only where all three have pixels.
    FieldKernel::Frame frame;
    const int fieldWidth = field.isEmpty() ? 0 : field.first().size();
    frame.width = std::min({surfaceWidth, image.width(), fieldWidth});
    frame.height = std::min(image.height(), int(field.size()));
    // The frame's phase: the one place that decides how far the wave has moved.
    frame.phase = FieldKernel::slowedPhase(FieldKernel::waveStep(surfaceWidth), counter, pace);
    frame.pixels = image.bits();
    frame.stride = image.bytesPerLine();
    frame.radialScale = scale;
    frame.table = ramp.entries().constData();
    frame.field = field.constData();
    return frame;
}

void FieldAnimation::draw(QImage &image, int surfaceWidth)
{
    const FieldKernel::Frame frame = frameFor(image, surfaceWidth);
    bands.run(threads, image.height(),
              [&frame](int first, int end) { FieldKernel::renderBand(frame, first, end); });
}

void FieldAnimation::drawRows(QImage &image, int surfaceWidth, int firstRow, int endRow)
{
    FieldKernel::renderBand(frameFor(image, surfaceWidth), firstRow, endRow);
}
