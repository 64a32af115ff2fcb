#include "qtraster2.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <cmath>

QtRaster2::QtRaster2(const int *handle, QWidget *parent)
    : QtRasterZorvel(parent)
    , hostWindow(HostWindow::fromInt(*handle))
    , embedded(false)
{
    // The reasons are Qt2's: flags before the native window, nothing shown outside a host.
    setWindowFlags(Qt::FramelessWindowHint);
    HostWindow::Size client;
    const auto lost = [this] { setUpdatesEnabled(false); };
    embedded = hostWindow.embed(winId(), lost);
    if (embedded && hostWindow.clientSize(&client))
        fitHost(client);
    else
        setAttribute(Qt::WA_DontShowOnScreen, true);

    auto *timer = new QTimer(this);
    connect(timer, SIGNAL(timeout()), this, SLOT(slotTimer()), Qt::AutoConnection);
    timer->start(1000);
}

void QtRaster2::followHost()
{
    if (!embedded)
        return;
    HostWindow::Size client;
    if (hostWindow.follow([this](HostWindow::Size size) { fitHost(size); })
        && hostWindow.clientSize(&client))
        fitHost(client);
}

void QtRaster2::fitHost(const HostWindow::Size &client)
{
    const qreal ratio = devicePixelRatioF();
    const QSize size(int(std::ceil(client.width / ratio)), int(std::ceil(client.height / ratio)));
    setGeometry(QRect(QPoint(0, 0), size));
}

void QtRaster2::slotTimer()
{
    if (!hostWindow.isVisible())
        close();
}
