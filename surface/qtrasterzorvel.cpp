#include "qtrasterzorvel.h"

#include <QPainter>
#include <QResizeEvent>

QtRasterZorvel::QtRasterZorvel(QWidget *parent)
    : QWidget(parent)
    , view(this, this)
{
    // Every pixel is painted each time: nothing to clear first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    connect(&view.timer(), &QTimer::timeout, this, &QtRasterZorvel::slotTimer);
}

QtRasterZorvel::~QtRasterZorvel() = default;

QSize QtRasterZorvel::minimumSizeHint() const
{
    return view.minimumSizeHint();
}

QSize QtRasterZorvel::sizeHint() const
{
    return view.sizeHint();
}

void QtRasterZorvel::paintEvent(QPaintEvent *)
{
    view.log().painted();
    {
        QPainter painter(this);
        painter.drawImage(rect(), view.image());
    }
    // The backing store goes to the server as soon as this returns.
    view.log().presented(view.animation().frame());
}

void QtRasterZorvel::resizeEvent(QResizeEvent *event)
{
    view.resize(event->size());
}

void QtRasterZorvel::slotTimer()
{
    view.tick();
}

void QtRasterZorvel::present()
{
    update();
}
