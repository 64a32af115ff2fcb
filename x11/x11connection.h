#pragma once

#include <xcb/xcb.h>

// The toolkit's own X connection, for the X11 platform files: requests made on it are
// ordered with the toolkit's own on one stream. Null where the toolkit runs on another
// window system. `screen`, where given, gets the number of its default screen.
xcb_connection_t *toolkitX11Connection(int *screen = nullptr);
