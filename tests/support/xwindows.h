#pragma once

#include "xserver.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

// Looking at and driving the windows of a private X server the way a user
// would, through the standard X clients (xdotool, xwininfo, xprop).

// Waits (bounded by the client's own time-out) for a visible window whose name
// matches; its id, or an empty string.
QString findWindow(const XServer &x, const QString &name);
bool windowExists(const XServer &x, const QString &id);
QRect windowGeometry(const XServer &x, const QString &id);
QString windowName(const XServer &x, const QString &id);
QString windowProperty(const XServer &x, const QString &id, const QString &name);
// Where the toolkit's shown windows are: the windows with a class (a private
// server has no others, our test hosts' carry none).
QList<QRect> shownWindows(const XServer &x);

// A left click at `at` in the window's coordinates; the client's exit code.
int click(const XServer &x, const QString &window, const QPoint &at);
// Focuses the window and presses `key` (an xdotool key name); the client's exit code.
int pressKey(const XServer &x, const QString &window, const QString &key);
