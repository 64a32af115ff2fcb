#include "hostenvironment.h"

namespace HostEnvironment {

const char *hostName(Host host)
{
    return host == Host::MateScreensaver ? "mate-screensaver" : "xfce4-screensaver";
}

QStringList passed(Host host)
{
    // Both build the list in gs-job.c: DISPLAY and HOME always, these where set.
    QStringList names{QStringLiteral("DISPLAY"), QStringLiteral("HOME"), QStringLiteral("PATH"),
                      QStringLiteral("SESSION_MANAGER"), QStringLiteral("XAUTHORITY"),
                      QStringLiteral("XAUTHLOCALHOSTNAME"), QStringLiteral("LANG"),
                      QStringLiteral("LANGUAGE"), QStringLiteral("DBUS_SESSION_BUS_ADDRESS")};
    if (host == Host::XfceScreensaver)
        names << QStringLiteral("G_DEBUG") << QStringLiteral("LD_LIBRARY_PATH")
              << QStringLiteral("XDG_RUNTIME_DIR");
    return names;
}

QProcessEnvironment forDisplayMode(Host host, const QProcessEnvironment &daemon, quint32 window)
{
    QProcessEnvironment env;
    for (const QString &name : passed(host)) {
        if (daemon.contains(name))
            env.insert(name, daemon.value(name));
    }
    env.insert(QStringLiteral("XSCREENSAVER_WINDOW"), QStringLiteral("0x") + QString::number(window, 16));
    return env;
}

} // namespace HostEnvironment
