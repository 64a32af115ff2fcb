#include "qtzorvel.h"

QtZorvel::QtZorvel(QWidget *parent)
    : QtWidget(parent)
{
    generateField();
    renderImage();
}

void QtZorvel::renderImage()
{
    view.draw();
}

void QtZorvel::generateField()
{
    view.reshape();
}
