#pragma once

#include <QByteArray>
#include <QStringList>

// What the X11 desktops' side of SystemMotion::reduced() reads, one source at a time.
namespace SystemMotion {

// Whether the XSETTINGS that a desktop's settings daemon publishes on the X server
// (the _XSETTINGS_SETTINGS property) turn GTK's animations off: Gtk/EnableAnimations 0.
bool reducedInXSettings(const QByteArray &settings);

// The X11 desktops' files as found under these configuration folders, the user's
// first (XDG_CONFIG_HOME, then XDG_CONFIG_DIRS).
bool reducedIn(const QStringList &configFolders);

// GNOME's and MATE's own switches in the user's dconf database
// (org.gnome.desktop.interface enable-animations, org.mate.interface
// gtk-enable-animations): gsd-xsettings publishes nothing over XSETTINGS when
// animations are already off as the session starts (doc/usage.md).
bool reducedInDconf();

} // namespace SystemMotion
