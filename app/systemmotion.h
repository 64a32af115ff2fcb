#pragma once

// The desktop's choice of less motion on screen, behind one call per platform.
namespace SystemMotion {

// True when the user has asked the system for less animation: animation effects off
// on Windows; on X11 desktops, a setting the desktop keeps (doc/usage.md).
bool reduced();

} // namespace SystemMotion
