#include "qt1.h"

#include "fullscreeninput.h"

Qt1::Qt1(QWidget *parent)
    : QtZorvel(parent)
{
    new FullScreenInput(this);
}
