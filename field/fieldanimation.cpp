#include "fieldanimation.h"

#include "fieldkernel.h"
#include "heightfield.h"
#include "motionsetting.h"

#include <QImage>
#include <QThread>
#include <algorithm>
#include <cstdint>

FieldAnimation::FieldAnimation(QObject *poolParent)
    : threads(QThread::idealThreadCount())
    , scale(0.0)
    , ramp(QtColorRamp::fieldRamp())
    , bands(poolParent)
{
}

int FieldAnimation::nextFrame(int counter)
{
    return int(uint32_t(counter) + 1u);
}

void FieldAnimation::reshape(int width, int height)
{
    scale = buildHeightField(bands, threads, width, height, &field);
}

void FieldAnimation::reshape(int width, int height, double radialScale, double otherScale)
{
    buildHeightField(bands, threads, width, height, radialScale, otherScale, &field);
    scale = radialScale;
}

bool FieldAnimation::fits(int width, int height) const
{
    return field.size() == height && (field.isEmpty() || field.first().size() == width);
}

void FieldAnimation::draw(QImage &image, int counter, int surfaceWidth)
{
    // A size change that has not reached the field yet leaves surface, image and
    // height field disagreeing; draw only where all three have pixels.
    FieldKernel::Frame frame;
    const int fieldWidth = field.isEmpty() ? 0 : field.first().size();
    frame.width = std::min({surfaceWidth, image.width(), fieldWidth});
    frame.height = std::min(image.height(), int(field.size()));
    // The frame's phase: the one place that decides how far the wave has moved.
    frame.phase = FieldKernel::motionPhase(FieldKernel::waveStep(surfaceWidth), counter,
                                           MotionSetting::current());
    frame.pixels = image.bits();
    frame.stride = image.bytesPerLine();
    frame.radialScale = scale;
    frame.table = ramp.entries().constData();
    frame.field = field.constData();
    bands.run(threads, image.height(),
              [&frame](int first, int end) { FieldKernel::renderBand(frame, first, end); });
}
