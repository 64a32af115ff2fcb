#include "hostwindow.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QX11Info>
#include <cstdlib>
#include <utility>
#include <xcb/xcb.h>

// Every request here is checked: a host that names no window answers with an
// error in the reply, which we read and drop, instead of an error event that
// the toolkit would report on its own.

namespace {

// X resource ids use 29 bits; 0 is None.
constexpr HostWindow::Handle maxWindowId = 0x1fffffff;

bool isWindowId(HostWindow::Handle handle)
{
    return handle != 0 && handle <= maxWindowId;
}

// The toolkit's own connection, so our requests and its are ordered on one stream.
xcb_connection_t *connection()
{
    return QX11Info::isPlatformX11() ? QX11Info::connection() : nullptr;
}

} // namespace

// Destroying the host destroys our window with it, and the toolkit does not
// notice: it goes on swapping frames into a window that is gone, which now and
// then crashes Mesa's software GLX. The window's DestroyNotify does reach the
// toolkit's connection, so we look out for it there.
struct HostWindow::Watch : QAbstractNativeEventFilter
{
    Watch(xcb_window_t child, std::function<void()> lost)
        : child(child)
        , lost(std::move(lost))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~Watch() override
    {
        if (QCoreApplication *application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        if (eventType != "xcb_generic_event_t" || !lost)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY
            && reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window == child)
            std::exchange(lost, nullptr)();
        return false;
    }

    const xcb_window_t child;
    std::function<void()> lost;
};

HostWindow::HostWindow(Handle handle)
    : handle(handle)
{
}

HostWindow::~HostWindow() = default;

bool HostWindow::fromEnvironment(int *handle)
{
    // xscreensaver starts a display mode with its window's id here, as 0x... .
    const QByteArray text = qgetenv("XSCREENSAVER_WINDOW").trimmed();
    bool ok = false;
    uint id = 0;
    if (text.startsWith("0x") || text.startsWith("0X"))
        id = text.mid(2).toUInt(&ok, 16);
    else
        id = text.toUInt(&ok, 10);
    if (!ok || !isWindowId(id))
        return false;
    *handle = int(id);
    return true;
}

bool HostWindow::embed(Handle child, std::function<void()> lost)
{
    xcb_connection_t *c = connection();
    if (!c || !isWindowId(handle) || !isWindowId(child))
        return false;
    const xcb_void_cookie_t cookie =
        xcb_reparent_window_checked(c, xcb_window_t(child), xcb_window_t(handle), 0, 0);
    xcb_generic_error_t *error = xcb_request_check(c, cookie);
    const bool embedded = !error;
    std::free(error);
    if (embedded && lost && QCoreApplication::instance())
        watch = std::make_unique<Watch>(xcb_window_t(child), std::move(lost));
    return embedded;
}

bool HostWindow::clientSize(Size *size) const
{
    xcb_connection_t *c = connection();
    if (!c || !isWindowId(handle))
        return false;
    xcb_generic_error_t *error = nullptr;
    xcb_get_geometry_reply_t *reply =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_drawable_t(handle)), &error);
    std::free(error);
    if (!reply)
        return false;
    size->width = reply->width;
    size->height = reply->height;
    std::free(reply);
    return true;
}

bool HostWindow::isVisible() const
{
    xcb_connection_t *c = connection();
    if (!c || !isWindowId(handle))
        return false;
    xcb_generic_error_t *error = nullptr;
    xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, xcb_window_t(handle)), &error);
    std::free(error);
    if (!reply)
        return false;
    // Viewable: mapped, and so is every ancestor.
    const bool viewable = reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}
