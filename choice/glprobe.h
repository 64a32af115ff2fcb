#pragma once

#include "surfacechoice.h"

// Asks the display, before any window relies on it, what SurfaceChoice needs to
// know: the screens' depth and, where the choice depends on it, what OpenGL offers.
class GlProbe
{
public:
    // OpenGL is asked (a test context made, which loads the driver) only where
    // the request and the depth leave the choice open.
    static SurfaceChoice::Findings find(SurfaceChoice::Request request);
    // Bits per pixel of the shallowest screen, at most 24.
    static int shallowestDepth();
};
