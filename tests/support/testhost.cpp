// A stand-in for the screen-saver host: a window (the host) inside another
// window (its ancestor), both mapped and filled with plain colours. Prints one
// line, "<ancestor id> <host id> <x> <y> <width> <height> <colour>": the ids in
// decimal, the host's place on the root window and its colour (0xRRGGBB, in
// decimal) — then obeys one command per line on
// standard input and answers "ok" once the server has carried it out:
//   unmap-host | unmap-ancestor | destroy-host | resize W H
// (resize sizes the host, and grows the ancestor where the host would not fit).
// Ends at end of input.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int ancestorX = 20, ancestorY = 30, ancestorW = 260, ancestorH = 200;
constexpr int hostX = 10, hostY = 15, hostW = 200, hostH = 150;
constexpr uint32_t ancestorColour = 0x404040, hostColour = 0xff00ff;

xcb_window_t createWindow(xcb_connection_t *c, xcb_screen_t *screen, xcb_window_t parent, int x,
                          int y, int w, int h, uint32_t colour)
{
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {colour};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, parent, int16_t(x), int16_t(y), uint16_t(w),
                      uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL, values);
    return window;
}

// A round trip: every request before it has been carried out.
void sync(xcb_connection_t *c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

int main()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "testhost: cannot connect to the X server\n");
        return 1;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Override-redirect: a window manager, should one run, leaves it where it is.
    const xcb_window_t ancestor = createWindow(c, screen, screen->root, ancestorX, ancestorY,
                                               ancestorW, ancestorH, ancestorColour);
    const uint32_t overrideRedirect[] = {1};
    xcb_change_window_attributes(c, ancestor, XCB_CW_OVERRIDE_REDIRECT, overrideRedirect);
    const xcb_window_t host = createWindow(c, screen, ancestor, hostX, hostY, hostW, hostH, hostColour);
    xcb_map_window(c, host);
    xcb_map_window(c, ancestor);
    sync(c);
    std::printf("%u %u %d %d %d %d %u\n", ancestor, host, ancestorX + hostX, ancestorY + hostY,
                hostW, hostH, hostColour);
    std::fflush(stdout);

    char line[128];
    while (std::fgets(line, sizeof line, stdin)) {
        int w = 0, h = 0;
        if (std::strncmp(line, "unmap-host", 10) == 0) {
            xcb_unmap_window(c, host);
        } else if (std::strncmp(line, "unmap-ancestor", 14) == 0) {
            xcb_unmap_window(c, ancestor);
        } else if (std::strncmp(line, "destroy-host", 12) == 0) {
            xcb_destroy_window(c, host);
        } else if (std::sscanf(line, "resize %d %d", &w, &h) == 2) {
            const uint32_t outer[] = {uint32_t(std::max(ancestorW, hostX + w + hostX)),
                                      uint32_t(std::max(ancestorH, hostY + h + hostY))};
            xcb_configure_window(c, ancestor, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, outer);
            const uint32_t size[] = {uint32_t(w), uint32_t(h)};
            xcb_configure_window(c, host, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        } else {
            std::printf("unknown\n");
            std::fflush(stdout);
            continue;
        }
        sync(c);
        std::printf("ok\n");
        std::fflush(stdout);
    }
    xcb_disconnect(c);
    return 0;
}
