#include "qtraster2.h"

QtRaster2::QtRaster2(const int *handle, QWidget *parent)
    : QtRasterZorvel(parent)
    , hostWindow(this, *handle)
{
}

void QtRaster2::followHost()
{
    hostWindow.followHost();
}
