#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// The screen-saver host's window, as far as the preview needs it. Kept free of
// toolkit and platform headers so each platform's file compiles on its own.
class HostWindow
{
public:
    // A native window handle: an HWND on Windows, an X window id on X11.
    using Handle = std::uintptr_t;

    struct Size
    {
        int width = 0;
        int height = 0;
    };

    explicit HostWindow(Handle handle);
    ~HostWindow();
    HostWindow(const HostWindow &) = delete;
    HostWindow &operator=(const HostWindow &) = delete;

    // Handles from the command line are signed 32-bit; widen them the way
    // Windows widens a 32-bit handle.
    static Handle fromInt(int value) { return Handle(std::intptr_t(value)); }

    // The host that the desktop names when the command line gives none
    // (XSCREENSAVER_WINDOW on X11); false when there is none.
    static bool fromEnvironment(int *handle);

    // Makes `child` a child window of the host; false if the host is no window.
    // Where the window system destroys `child` together with the host and
    // drawing into it would then be unsafe, `lost` runs (on the GUI thread) as
    // soon as that is known, at most once, while this object lives.
    bool embed(Handle child, std::function<void()> lost);
    // From now on `resized` runs (on the GUI thread) with the new size of the host's
    // client area each time the host is resized, while this object lives; false
    // where that cannot be watched (the host is no window, or the platform does not
    // tell).
    bool follow(std::function<void(Size)> resized);
    // The size of the host's client area; false if the host is no window.
    bool clientSize(Size *size) const;
    // True while the host and all its ancestors are shown.
    bool isVisible() const;

private:
    struct Watch;

    const Handle handle;
    std::unique_ptr<Watch> watch;
};
