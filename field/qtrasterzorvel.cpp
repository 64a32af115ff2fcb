#include "qtrasterzorvel.h"

#include "displaypower.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

QtRasterZorvel::QtRasterZorvel(QWidget *parent)
    : QWidget(parent)
    , frameCounter(0)
    , image(width(), height(), QImage::Format_RGB32)
    , animation(this)
{
    // Every pixel is painted each time: nothing to clear first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    generateField();
    renderImage();
    auto *timer = new QTimer(this);
    connect(timer, SIGNAL(timeout()), this, SLOT(slotTimer()), Qt::AutoConnection);
    timer->start(40);
    DisplayPower::follow(this, timer);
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
    log.painted();
    {
        QPainter painter(this);
        painter.drawImage(rect(), image);
    }
    // The backing store goes to the server as soon as this returns.
    log.presented(frameCounter);
}

void QtRasterZorvel::resizeEvent(QResizeEvent *event)
{
    image = QImage(event->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    generateField();
    renderImage();
}

void QtRasterZorvel::slotTimer()
{
    frameCounter = FieldAnimation::nextFrame(frameCounter);
    renderImage();
    update();
    log.ticked(frameCounter);
}

void QtRasterZorvel::generateField()
{
    animation.reshape(width(), height());
}

void QtRasterZorvel::renderImage()
{
    animation.draw(image, frameCounter, width());
    log.drawn(image.size() == size() && animation.fits(width(), height()));
}
