#include "x11connection.h"

#include <QtGlobal>
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QGuiApplication>
// Last: its macros (None, Bool, Status) would clash with the toolkit's names.
#include <X11/Xlib.h>
#else
#include <QX11Info>
#endif

xcb_connection_t *toolkitX11Connection(int *screen)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return nullptr;
    // The toolkit opens its connection through Xlib, which keeps the screen number.
    if (screen)
        *screen = x11->display() ? DefaultScreen(x11->display()) : 0;
    return x11->connection();
#else
    if (!QX11Info::isPlatformX11())
        return nullptr;
    if (screen)
        *screen = QX11Info::appScreen();
    return QX11Info::connection();
#endif
}
