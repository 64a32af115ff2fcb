// Gives a headless compositor's seat a pointer for as long as it runs: a virtual
// pointer of the wlroots protocol, created and then left alone. A seat without a
// pointer device offers its clients no pointer at all, so the cursor that the
// compositor's own commands move and click would reach no window. It ends when
// its standard input closes (or on a signal), and says "ready" once the
// compositor has the device.
#include <cstdio>
#include <poll.h>
#include <string_view>
#include <unistd.h>
#include <wayland-client.h>

namespace {

// The two requests used here, by the protocol's opcodes; the rest of the
// protocol is never sent, so its messages need no argument types.
const wl_interface *createTypes[] = {&wl_seat_interface, nullptr};

const wl_message pointerRequests[] = {
    {"motion", "uff", nullptr},       {"motion_absolute", "uuuuu", nullptr},
    {"button", "uuu", nullptr},       {"axis", "uuf", nullptr},
    {"frame", "", nullptr},           {"axis_source", "u", nullptr},
    {"axis_stop", "uu", nullptr},     {"axis_discrete", "uufi", nullptr},
    {"destroy", "", nullptr},
};
const wl_interface pointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, pointerRequests, 0, nullptr};

const wl_message managerRequests[] = {
    {"create_virtual_pointer", "?on", createTypes},
    {"destroy", "", nullptr},
};
const wl_interface managerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, managerRequests, 0,
                                       nullptr};

struct Globals
{
    wl_seat *seat = nullptr;
    wl_proxy *manager = nullptr;
};

void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *globals = static_cast<Globals *>(data);
    const std::string_view which(interface);
    if (which == wl_seat_interface.name && !globals->seat)
        globals->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (which == managerInterface.name && !globals->manager)
        globals->manager = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &managerInterface, 1));
}

void globalRemove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener registryListener = {global, globalRemove};

} // namespace

int main()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("seatpointer: no Wayland display\n", stderr);
        return 1;
    }
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.seat || !globals.manager) {
        std::fputs("seatpointer: the compositor has no virtual pointers\n", stderr);
        return 1;
    }
    wl_proxy *pointer = wl_proxy_marshal_constructor(globals.manager, 0, &pointerInterface,
                                                     globals.seat, nullptr);
    if (!pointer || wl_display_roundtrip(display) < 0)
        return 1;
    std::puts("ready");
    std::fflush(stdout);

    pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        wl_display_flush(display);
        if (poll(fds, 2, -1) < 0)
            break;
        if (fds[1].revents) {
            char byte;
            if (read(STDIN_FILENO, &byte, 1) <= 0)
                break;
        }
        if (fds[0].revents && wl_display_dispatch(display) < 0)
            break;
    }
    wl_proxy_marshal(pointer, 8);
    wl_proxy_destroy(pointer);
    wl_proxy_marshal(globals.manager, 1);
    wl_proxy_destroy(globals.manager);
    wl_seat_destroy(globals.seat);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
