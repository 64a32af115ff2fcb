#include "fullscreeninput.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QWidget>
#include <climits>

FullScreenInput::FullScreenInput(QWidget *window)
    : QObject(window)
    , window(window)
    , mouseMoveCount(0)
{
    window->setCursor(QCursor(Qt::BlankCursor));
    window->setAttribute(Qt::WA_MouseTracking, true);
    window->installEventFilter(this);
}

void FullScreenInput::moved()
{
    // A window shown under a resting pointer gets a few moves of its own making;
    // only a real movement, the twelfth, ends it.
    const int old = mouseMoveCount;
    if (mouseMoveCount < INT_MAX)
        ++mouseMoveCount;
    if (old > 10)
        window->close();
}

bool FullScreenInput::eventFilter(QObject *watched, QEvent *event)
{
    // Never consumed: the window still sees every event.
    if (watched != window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
        window->close();
        break;
    case QEvent::MouseMove:
        moved();
        break;
    case QEvent::Close:
        QCoreApplication::quit();
        break;
    default:
        break;
    }
    return false;
}
