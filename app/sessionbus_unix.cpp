#include "sessionbus.h"

#include <QByteArray>
#include <QtGlobal>
#include <sys/stat.h>
#include <unistd.h>

namespace SessionBus {

// libdbus looks, without an address, for a socket of ours at $XDG_RUNTIME_DIR/bus,
// as a startx session on a system with a user bus has.
bool wouldAutolaunch()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    struct stat info;
    return folder.isEmpty() || ::stat((folder + "/bus").constData(), &info) != 0
        || !S_ISSOCK(info.st_mode) || info.st_uid != ::getuid();
}

} // namespace SessionBus
