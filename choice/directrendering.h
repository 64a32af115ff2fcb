#pragma once

// Whether the display gives OpenGL a way to a GPU, asked without loading the driver:
// where it gives none, OpenGL there can only rasterise on the CPU, and the choice of
// surface is made without the 100 ms or so (and the tens of megabytes kept mapped)
// that loading a software driver costs.
namespace DirectRendering {

enum class Offer {
    None,    // X11 without any direct-rendering extension: Xvfb, a VNC server
    Some,    // a direct-rendering extension is there; whether OpenGL uses it is the driver's to say
    Unknown, // this platform does not tell without the driver (Windows, Wayland)
};

// The application object must exist.
Offer offered();

} // namespace DirectRendering
