#include "fullscreeninput.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QWidget>
#include <climits>

FullScreenInput::FullScreenInput(QWidget *window)
    : QObject(window)
    , window(window)
    , mouseMoveCount(0)
{
    window->setCursor(hiddenPointer());
    window->setAttribute(Qt::WA_MouseTracking, true);
    window->installEventFilter(this);
}

QCursor FullScreenInput::hiddenPointer()
{
    // Qt's Wayland platform hides a blank cursor only by emptying a cursor
    // surface that it has set before; a window that never had another cursor
    // sets none, and the compositor goes on drawing its own pointer over the
    // field. A cursor image with nothing to show gets set on the pointer's entry.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        QPixmap nothing(1, 1);
        nothing.fill(Qt::transparent);
        return QCursor(nothing);
    }
    return QCursor(Qt::BlankCursor);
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
