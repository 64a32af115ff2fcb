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
    if (!host || !IsWindow(host))
        return false;
    SetParent(toHwnd(child), host);
    // SetParent's result is the old parent, which a top-level window may lack.
    return GetAncestor(toHwnd(child), GA_PARENT) == host;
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
