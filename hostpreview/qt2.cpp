#include "qt2.h"

Qt2::Qt2(int handle, QWidget *parent)
    : QtZorvel(parent)
    , hostWindow(this, handle)
{
}

void Qt2::followHost()
{
    hostWindow.followHost();
}
