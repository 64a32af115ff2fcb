#pragma once

#include <QByteArray>
#include <QStringList>

// The desktop's choice of less motion on screen, behind one call per platform.
namespace SystemMotion {

// True when the user has asked the system for less animation: animation effects off
// on Windows; on X11 desktops, a setting the desktop keeps in a file (doc/usage.md).
bool reduced();

// Whether the XSETTINGS that a desktop's settings daemon publishes on the X server
// (the _XSETTINGS_SETTINGS property) turn GTK's animations off: Gtk/EnableAnimations 0.
bool reducedInXSettings(const QByteArray &settings);

// The X11 desktops' files as found under these configuration folders, the user's
// first (XDG_CONFIG_HOME, then XDG_CONFIG_DIRS).
bool reducedIn(const QStringList &configFolders);

} // namespace SystemMotion
