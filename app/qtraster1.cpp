#include "qtraster1.h"

#include "fullscreeninput.h"

QtRaster1::QtRaster1(QWidget *parent)
    : QtRasterZorvel(parent)
{
    new FullScreenInput(this);
}
