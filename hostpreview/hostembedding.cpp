#include "hostembedding.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <cmath>
#include <cstdio>

HostEmbedding::HostEmbedding(QWidget *preview, int handle)
    : preview(preview)
    , hostWindow(HostWindow::fromInt(handle))
    , embedded(false)
{
    // The frameless flag must be in place before winId() creates the native window.
    preview->setWindowFlags(Qt::FramelessWindowHint);
    HostWindow::Size client;
    // A native window destroyed under us must not be drawn into; the check
    // then closes the preview as for a hidden host.
    const auto lost = [preview] { preview->setUpdatesEnabled(false); };
    embedded = hostWindow.embed(preview->winId(), lost);
    if (embedded && hostWindow.clientSize(&client)) {
        fitHost(client);
    } else {
        // No host to live in: rather than a stray window on the desktop for the
        // second until the first check closes it, show nothing at all. A host
        // that vanished is no fault of the user's, so the exit code stays 0.
        preview->setAttribute(Qt::WA_DontShowOnScreen, true);
        std::fprintf(stderr, "Zorvel: window handle %d names no window to draw in; the preview ends\n",
                     handle);
    }
    connect(&checks, &QTimer::timeout, this, &HostEmbedding::slotTimer);
    checks.start(1000);
}

void HostEmbedding::followHost()
{
    if (!embedded)
        return;
    HostWindow::Size client;
    // Asked after the watch is in place, so no change can fall between the two.
    if (hostWindow.follow([this](HostWindow::Size size) { fitHost(size); })
        && hostWindow.clientSize(&client))
        fitHost(client);
}

void HostEmbedding::slotTimer()
{
    // A preview that is not inside its host (the host refused it) is never
    // seen, shown host or not: it ends as for a hidden host.
    if (!embedded || !hostWindow.isVisible())
        preview->close();
}

void HostEmbedding::fitHost(const HostWindow::Size &client)
{
    // The host measures in device pixels, the widget in logical ones; rounded up,
    // so that a scaled desktop's preview still fills the host.
    const qreal ratio = preview->devicePixelRatioF();
    const QSize size(int(std::ceil(client.width / ratio)), int(std::ceil(client.height / ratio)));
    // The place too, every time: the toolkit takes our window for a top-level one
    // and keeps its place in root coordinates, which a plain resize would then
    // apply inside the host.
    preview->setGeometry(QRect(QPoint(0, 0), size));
}
