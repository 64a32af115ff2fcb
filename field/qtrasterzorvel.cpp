#include "qtrasterzorvel.h"

#include "heightfield.h"
#include "motionsetting.h"

#include <QPainter>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdint>

QtRasterZorvel::QtRasterZorvel(QWidget *parent)
    : QWidget(parent)
    , frameCounter(0)
    , threadCount(std::max(QThread::idealThreadCount(), 1))
    , radialScale(0.0)
    , image(width(), height(), QImage::Format_RGB32)
    , ramp(QtColorRamp::fieldRamp())
    , bands(this)
{
    // Every pixel is painted each time: nothing to clear first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    generateField();
    renderImage();
    auto *timer = new QTimer(this);
    connect(timer, SIGNAL(timeout()), this, SLOT(slotTimer()), Qt::AutoConnection);
    timer->start(40);
}

QtRasterZorvel::~QtRasterZorvel() = default;

QSize QtRasterZorvel::minimumSizeHint() const
{
    return QSize(logicalDpiX() * 15 / 10, logicalDpiY());
}

QSize QtRasterZorvel::sizeHint() const
{
    const QSize minimum = minimumSizeHint();
    return QSize(qRound(minimum.width() * 2.0), qRound(minimum.height() * 2.0));
}

void QtRasterZorvel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(rect(), image);
}

void QtRasterZorvel::resizeEvent(QResizeEvent *)
{
    image = QImage(width(), height(), QImage::Format_RGB32);
    image.fill(Qt::black);
    generateField();
    renderImage();
}

void QtRasterZorvel::slotTimer()
{
    frameCounter = int(uint32_t(frameCounter) + 1u);
    renderImage();
    update();
}

void QtRasterZorvel::generateField()
{
    radialScale = buildHeightField(bands, threadCount, width(), height(), &heightField);
}

void QtRasterZorvel::renderImage()
{
    FieldKernel::Frame frame;
    const int fieldWidth = heightField.isEmpty() ? 0 : heightField.first().size();
    frame.width = std::min({width(), image.width(), fieldWidth});
    frame.height = std::min(image.height(), int(heightField.size()));
    frame.phase = FieldKernel::motionPhase(FieldKernel::waveStep(width()), frameCounter,
                                           MotionSetting::current());
    frame.pixels = image.bits();
    frame.stride = image.bytesPerLine();
    frame.radialScale = radialScale;
    frame.table = ramp.entries().constData();
    frame.field = heightField.constData();
    bands.run(threadCount, image.height(),
              [&frame](int first, int end) { FieldKernel::renderBand(frame, first, end); });
}
