#include "qtraster2.h"

#include <QTimer>

QtRaster2::QtRaster2(const int *handle, QWidget *parent)
    : QtRasterZorvel(parent)
    , hostWindow(this, *handle)
{
    auto *timer = new QTimer(this);
    QObject::connect(timer, &QTimer::timeout, this, [this] { hostWindow.check(); });
    timer->start(1000);
}

void QtRaster2::followHost()
{
    hostWindow.followHost();
}
