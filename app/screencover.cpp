#include "screencover.h"

#include "qt1.h"
#include "qtraster1.h"
#include "surfacechoice.h"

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
    const int n = std::max(1, int(screens.size()));
    windows.resize(n);
    covered.resize(n);
    for (int i = 0; i < n; ++i) {
        windows[i] = newWindow(SurfaceChoice::chosen());
        if (i < screens.size()) {
            covered[i] = screens.at(i);
            putOn(windows[i].data(), screens.at(i));
            watch(screens.at(i));
        }
        windows[i]->showFullScreen();
    }
    connect(qGuiApp, SIGNAL(screenAdded(QScreen*)), this, SLOT(slotScreensChanged()),
            Qt::AutoConnection);
    // Queued: by then the screen is gone from the list and deleted.
    connect(qGuiApp, SIGNAL(screenRemoved(QScreen*)), this, SLOT(slotScreensChanged()),
            Qt::QueuedConnection);
}

ScreenCover::~ScreenCover() = default;

QSharedPointer<QWidget> ScreenCover::newWindow(SurfaceChoice::Surface surface)
{
    if (surface == SurfaceChoice::Surface::Image)
        return QSharedPointer<QWidget>(new QtRaster1(nullptr));
    auto *window = new Qt1(nullptr);
    // Queued: the window is inside its own OpenGL call when it finds out.
    connect(window, &QtWidget::refused, this, &ScreenCover::slotRefused, Qt::QueuedConnection);
    return QSharedPointer<QWidget>(window);
}

void ScreenCover::slotRefused()
{
    for (int i = 0; i < windows.size(); ++i) {
        if (windows.at(i).data() != sender())
            continue;
        // The twin on the image surface takes the screen before the refused window
        // goes, so that the screen is never left uncovered.
        const QSharedPointer<QWidget> twin = newWindow(SurfaceChoice::Surface::Image);
        if (covered.at(i))
            putOn(twin.data(), covered.at(i));
        twin->showFullScreen();
        windows[i] = twin;
        return;
    }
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
        if (!covered.contains(screen)) {
            windows.append(newWindow(SurfaceChoice::chosen()));
            covered.append(screen);
            putOn(windows.last().data(), screen);
            watch(screen);
        }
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
