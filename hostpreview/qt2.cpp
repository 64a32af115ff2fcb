#include "qt2.h"

#include <QTimer>

Qt2::Qt2(const int *handle, QWidget *parent)
    : QtZorvel(parent)
    , hostWindow(this, *handle)
{
    auto *timer = new QTimer(this);
    connect(timer, SIGNAL(timeout()), this, SLOT(slotTimer()), Qt::AutoConnection);
    timer->start(1000);
}

void Qt2::followHost()
{
    hostWindow.followHost();
}

void Qt2::slotTimer()
{
    hostWindow.check();
}
