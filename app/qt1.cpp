#include "qt1.h"

#include <QCoreApplication>
#include <QCursor>
#include <climits>

Qt1::Qt1(QWidget *parent)
    : QtZorvel(parent)
    , mouseMoveCount(0)
{
    setCursor(QCursor(Qt::BlankCursor));
    setAttribute(Qt::WA_MouseTracking, true);
}

void Qt1::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    close();
}

void Qt1::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    // A window shown under a resting pointer gets a few moves of its own making;
    // only a real movement, the twelfth, ends it.
    const int old = mouseMoveCount;
    if (mouseMoveCount < INT_MAX)
        ++mouseMoveCount;
    if (old > 10)
        close();
}

void Qt1::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
    close();
}

void Qt1::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    QCoreApplication::quit();
}
