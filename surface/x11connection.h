#pragma once

// The toolkit's own X connection, for the X11 platform files: requests made on it are
// ordered with the toolkit's own on one stream. Null where the toolkit runs on another
// window system.
#include <QtGlobal>
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QGuiApplication>
#else
#include <QX11Info>
#endif
#include <xcb/xcb.h>

inline xcb_connection_t *toolkitX11Connection()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
#else
    return QX11Info::isPlatformX11() ? QX11Info::connection() : nullptr;
#endif
}
