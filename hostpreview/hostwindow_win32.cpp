#include "hostwindow.h"

#include <windows.h>

namespace {

HWND toHwnd(HostWindow::Handle handle)
{
    return reinterpret_cast<HWND>(handle);
}

} // namespace

// Nothing to watch: the visibility check finds a destroyed host.
struct HostWindow::Watch
{
};

HostWindow::HostWindow(Handle handle)
    : handle(handle)
{
}

HostWindow::~HostWindow() = default;

bool HostWindow::fromEnvironment(int *)
{
    // The Windows host always passes its window on the command line.
    return false;
}

bool HostWindow::embed(Handle child, std::function<void()>)
{
    const HWND host = toHwnd(handle);
    const HWND window = toHwnd(child);
    if (!host || !IsWindow(host))
        return false;
    // A window made a child must be one before SetParent: WS_CHILD in place of
    // WS_POPUP. A pop-up inside the host would be activated by a click, taking
    // the focus from the host's dialog, and keep coordinates of its own.
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    SetWindowLongPtrW(window, GWL_STYLE, (style & ~LONG_PTR(WS_POPUP)) | LONG_PTR(WS_CHILD));
    SetParent(window, host);
    // SetParent's result is the old parent, which a top-level window may lack.
    if (GetAncestor(window, GA_PARENT) == host)
        return true;
    SetWindowLongPtrW(window, GWL_STYLE, style);
    return false;
}

bool HostWindow::follow(std::function<void(Size)>)
{
    // Windows' preview monitor keeps its size; nothing to follow.
    return false;
}

bool HostWindow::clientSize(Size *size) const
{
    RECT rect;
    if (!GetClientRect(toHwnd(handle), &rect))
        return false;
    size->width = rect.right;
    size->height = rect.bottom;
    return true;
}

bool HostWindow::isVisible() const
{
    return IsWindowVisible(toHwnd(handle)) != FALSE;
}
