#include "directrendering.h"

// Windows names its OpenGL driver only through a context: the probe asks it.
DirectRendering::Offer DirectRendering::offered()
{
    return Offer::Unknown;
}
