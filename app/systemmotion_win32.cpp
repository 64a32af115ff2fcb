#include "systemmotion.h"

#include <windows.h>

namespace SystemMotion {

bool reduced()
{
    // Settings > Accessibility > Visual effects > Animation effects.
    BOOL animations = TRUE;
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0))
        return false;
    return animations == FALSE;
}

} // namespace SystemMotion
