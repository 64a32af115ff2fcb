#include "sessionbus.h"

namespace SessionBus {

bool wouldAutolaunch()
{
    return false;
}

} // namespace SessionBus
