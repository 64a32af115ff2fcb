#include "qtraster1.h"

#include <QCoreApplication>
#include <QCursor>
#include <climits>

QtRaster1::QtRaster1(QWidget *parent)
    : QtRasterZorvel(parent)
    , mouseMoveCount(0)
{
    setCursor(QCursor(Qt::BlankCursor));
    setAttribute(Qt::WA_MouseTracking, true);
}

void QtRaster1::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    close();
}

void QtRaster1::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    // As Qt1: the moves a window gets when shown under the pointer are not the user's.
    const int old = mouseMoveCount;
    if (mouseMoveCount < INT_MAX)
        ++mouseMoveCount;
    if (old > 10)
        close();
}

void QtRaster1::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
    close();
}

void QtRaster1::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    QCoreApplication::quit();
}
