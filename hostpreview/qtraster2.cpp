#include "qtraster2.h"

QtRaster2::QtRaster2(int handle, QWidget *parent)
    : QtRasterZorvel(parent)
    , hostWindow(this, handle)
{
}

void QtRaster2::followHost()
{
    hostWindow.followHost();
}
