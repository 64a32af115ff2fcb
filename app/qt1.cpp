#include "qt1.h"

#include "fullscreeninput.h"

Qt1::Qt1(QWidget *parent)
    : QtZorvel(parent)
    , input(new FullScreenInput(this))
{
}

void Qt1::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    input->pressed();
}

void Qt1::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    input->moved();
}

void Qt1::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
    input->pressed();
}

void Qt1::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    input->closed();
}
