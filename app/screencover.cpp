#include "screencover.h"

#include "qt1.h"
#include "qtraster1.h"
#include "surfacefactory.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace {

// X screens each have their own origin, (0, 0) on every one, so a position alone
// cannot say which screen a window goes to: its native window is made on its
// screen before it is shown.
void putOn(QWidget *window, QScreen *screen)
{
    window->winId();
    if (window->windowHandle()->screen() != screen)
        window->windowHandle()->setScreen(screen);
    window->move(screen->geometry().topLeft());
    window->resize(screen->geometry().size());
}

void place(QWidget *window, const QScreen *screen)
{
    // Without a window manager nothing acts on the full-screen state; the window
    // covers its screen by itself either way.
    const QRect area = screen->geometry();
    if (window->geometry() != area) {
        window->move(area.topLeft());
        window->resize(area.size());
    }
    if (!window->isVisible())
        window->showFullScreen();
}

} // namespace

ScreenCover::ScreenCover()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        cover(nullptr);
    for (QScreen *screen : screens)
        cover(screen);
    connect(qGuiApp, SIGNAL(screenAdded(QScreen*)), this, SLOT(slotScreensChanged()),
            Qt::AutoConnection);
    // Queued: by then the screen is gone from the list and deleted.
    connect(qGuiApp, SIGNAL(screenRemoved(QScreen*)), this, SLOT(slotScreensChanged()),
            Qt::QueuedConnection);
}

ScreenCover::~ScreenCover() = default;

void ScreenCover::cover(QScreen *screen)
{
    SurfaceChoice::make<Qt1, QtRaster1>(
        this,
        [this, screen](auto made, QWidget *replaced) {
            const QSharedPointer<QWidget> window(made.release());
            int i = windows.size();
            if (replaced) {
                for (i = 0; i < windows.size() && windows.at(i).data() != replaced; ++i) {}
                if (i == windows.size())
                    return;
            }
            QScreen *on = replaced ? covered.at(i).data() : screen;
            if (on)
                putOn(window.data(), on);
            window->showFullScreen();
            if (replaced) {
                // Only now does the refused window go: its screen is never uncovered.
                windows[i] = window;
                return;
            }
            windows.append(window);
            covered.append(screen);
            if (screen)
                watch(screen);
        },
        nullptr);
}

void ScreenCover::watch(QScreen *screen)
{
    connect(screen, SIGNAL(geometryChanged(QRect)), this, SLOT(slotScreensChanged()),
            Qt::UniqueConnection);
}

void ScreenCover::slotScreensChanged()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    // With no screen at all there is nowhere to go: keep what is shown.
    if (screens.isEmpty())
        return;

    for (QScreen *screen : screens) {
        if (!covered.contains(screen))
            cover(screen);
    }
    for (int i = 0; i < windows.size(); ++i)
        if (covered.at(i) && screens.contains(covered.at(i)))
            place(windows.at(i).data(), covered.at(i));
    // A window whose screen went away goes with it, once the others are in place,
    // so that there is never a moment without a window shown.
    for (int i = windows.size() - 1; i >= 0; --i) {
        if (!covered.at(i) || !screens.contains(covered.at(i))) {
            windows.remove(i);
            covered.remove(i);
        }
    }
}
