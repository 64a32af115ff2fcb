#include "hostwindow.h"
#include "x11connection.h"
#include "nativeresult.h"

#include <QByteArray>
#include <QCoreApplication>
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

} // namespace

// One filter on the toolkit's connection for what we watch there.
//
// Destroying the host destroys our window with it, and the toolkit does not
// notice: it goes on swapping frames into a window that is gone, which now and
// then crashes Mesa's software GLX. The window's DestroyNotify does reach the
// toolkit's connection, so we look out for it there. Once it has come, the
// toolkit's own requests on that window (unmapping it as the preview closes,
// destroying it) can only fail; their errors are ours to drop, not the host's
// log's to show.
//
// The host's ConfigureNotify reaches the same connection once we select its
// structure events (each client selects its own, so the host's are untouched).
struct HostWindow::Watch : QAbstractNativeEventFilter
{
    Watch() { QCoreApplication::instance()->installNativeEventFilter(this); }

    ~Watch() override
    {
        if (QCoreApplication *application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, NativeResult *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        switch (event->response_type & 0x7f) {
        case 0:
            return childGone
                && reinterpret_cast<const xcb_generic_error_t *>(event)->resource_id == child;
        case XCB_DESTROY_NOTIFY:
            if (child && reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window == child) {
                childGone = true;
                if (lost)
                    std::exchange(lost, nullptr)();
            }
            return false;
        case XCB_CONFIGURE_NOTIFY: {
            const auto *configure = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
            if (resized && configure->window == host && configure->event == host
                && (configure->width != last.width || configure->height != last.height)) {
                last = {configure->width, configure->height};
                resized(last);
            }
            return false;
        }
        default:
            return false;
        }
    }

    xcb_window_t child = 0;
    bool childGone = false;
    std::function<void()> lost;
    xcb_window_t host = 0;
    Size last;
    std::function<void(Size)> resized;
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
    xcb_connection_t *c = toolkitX11Connection();
    if (!c || !isWindowId(handle) || !isWindowId(child))
        return false;
    const xcb_void_cookie_t cookie =
        xcb_reparent_window_checked(c, xcb_window_t(child), xcb_window_t(handle), 0, 0);
    xcb_generic_error_t *error = xcb_request_check(c, cookie);
    const bool embedded = !error;
    std::free(error);
    if (embedded && QCoreApplication::instance()) {
        if (!watch)
            watch = std::make_unique<Watch>();
        watch->child = xcb_window_t(child);
        watch->lost = std::move(lost);
    }
    return embedded;
}

bool HostWindow::follow(std::function<void(Size)> resized)
{
    xcb_connection_t *c = toolkitX11Connection();
    if (!c || !isWindowId(handle) || !QCoreApplication::instance())
        return false;
    // The mask is per client, and this connection is the toolkit's: set alone,
    // ours would replace what the toolkit selected on that window (on the root,
    // the property changes that its XSETTINGS tracking and timestamp wait need).
    xcb_generic_error_t *error = nullptr;
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, xcb_window_t(handle)), &error);
    std::free(error);
    if (!attributes)
        return false;
    const uint32_t mask[] = {attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    std::free(attributes);
    error = xcb_request_check(
        c, xcb_change_window_attributes_checked(c, xcb_window_t(handle), XCB_CW_EVENT_MASK, mask));
    const bool selected = !error;
    std::free(error);
    if (!selected)
        return false;
    if (!watch)
        watch = std::make_unique<Watch>();
    watch->host = xcb_window_t(handle);
    // A change between now and the caller's next look at clientSize() is reported too.
    watch->last = {};
    watch->resized = std::move(resized);
    return true;
}

bool HostWindow::clientSize(Size *size) const
{
    xcb_connection_t *c = toolkitX11Connection();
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
    xcb_connection_t *c = toolkitX11Connection();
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
