#include "hostenvironment.h"

namespace HostEnvironment {

QStringList passed()
{
    // Both build the list in gs-job.c, DISPLAY and HOME always and these where set:
    // mate-screensaver 1.26 and xfce4-screensaver 4.18 (Debian 13) alike. Later
    // xfce4-screensaver releases add XDG_RUNTIME_DIR and a few more.
    return {QStringLiteral("DISPLAY"), QStringLiteral("HOME"), QStringLiteral("PATH"),
            QStringLiteral("SESSION_MANAGER"), QStringLiteral("XAUTHORITY"),
            QStringLiteral("XAUTHLOCALHOSTNAME"), QStringLiteral("LANG"),
            QStringLiteral("LANGUAGE"), QStringLiteral("DBUS_SESSION_BUS_ADDRESS")};
}

QProcessEnvironment forDisplayMode(const QProcessEnvironment &daemon, quint32 window)
{
    QProcessEnvironment env;
    for (const QString &name : passed()) {
        if (daemon.contains(name))
            env.insert(name, daemon.value(name));
    }
    env.insert(QStringLiteral("XSCREENSAVER_WINDOW"), QStringLiteral("0x") + QString::number(window, 16));
    return env;
}

} // namespace HostEnvironment
