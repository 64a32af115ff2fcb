#pragma once

#include <QProcessEnvironment>
#include <QStringList>

// The environment that mate-screensaver and xfce4-screensaver give a display mode:
// a fixed handful of the daemon's own variables and the window, nothing else (no
// XDG_CURRENT_DESKTOP, XDG_CONFIG_HOME, XDG_RUNTIME_DIR or QT_*). tst_hosts checks
// it against what the real daemons pass; tst_desktopmotion starts Zorvel in it.
namespace HostEnvironment {

// The names passed on where the daemon has them; XSCREENSAVER_WINDOW comes on top.
QStringList passed();

// What the host gives a mode that it starts from `daemon`'s environment into `window`.
QProcessEnvironment forDisplayMode(const QProcessEnvironment &daemon, quint32 window);

} // namespace HostEnvironment
