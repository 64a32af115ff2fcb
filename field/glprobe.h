#pragma once

#include <QString>

// Asks once, before any window relies on it, whether the toolkit's composited GL
// widget can show anything here; where it cannot, the field is drawn by raster.
class GlProbe
{
public:
    // What this display's OpenGL lacks for the composited widget, as a phrase
    // naming the driver; empty where it has all it needs.
    static QString lacking();
    // True where windows must draw the field without OpenGL: the driver lacks
    // something, or a screen has fewer than 24 bits, where the composition has
    // no alpha to show the widget through. The first call that finds the driver
    // lacking prints one line on stderr saying what.
    static bool rasterOnly();
};
