#include "qt2.h"

#include <QPoint>
#include <QSize>
#include <QTimer>
#include <cmath>

Qt2::Qt2(const int *handle, QWidget *parent)
    : QtZorvel(parent)
    , hostWindow(HostWindow::fromInt(*handle))
{
    // The frameless flag must be in place before winId() creates the native window.
    setWindowFlags(Qt::FramelessWindowHint);
    HostWindow::Size client;
    // A native window destroyed under us must not be drawn into; the check
    // below then closes the preview as for a hidden host.
    const auto lost = [this] { setUpdatesEnabled(false); };
    if (hostWindow.embed(winId(), lost) && hostWindow.clientSize(&client)) {
        move(QPoint(0, 0));
        // The host measures in device pixels, the widget in logical ones; rounded
        // up, so that a scaled desktop's preview still fills the host.
        const qreal ratio = devicePixelRatioF();
        resize(QSize(int(std::ceil(client.width / ratio)), int(std::ceil(client.height / ratio))));
    } else {
        // No host to live in: rather than a stray window on the desktop for the
        // second until the first check closes it, show nothing at all.
        setAttribute(Qt::WA_DontShowOnScreen, true);
    }

    auto *timer = new QTimer(this);
    connect(timer, SIGNAL(timeout()), this, SLOT(slotTimer()), Qt::AutoConnection);
    timer->start(1000);
}

void Qt2::slotTimer()
{
    if (!hostWindow.isVisible())
        close();
}
