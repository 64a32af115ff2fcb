#include "surfacechoice.h"

#include "directrendering.h"
#include "glprobe.h"
#include "surfacecache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace SurfaceChoice {

namespace {

QString line(const QString &text)
{
    return QStringLiteral("Zorvel: ") + text;
}

} // namespace

Request request(const QString &value, QStringList *lines)
{
    const QString name = value.trimmed().toLower();
    if (name.isEmpty() || name == QLatin1String("auto"))
        return Request::Auto;
    if (name == QLatin1String("gl"))
        return Request::Gl;
    if (name == QLatin1String("raster"))
        return Request::Raster;
    *lines << line(QStringLiteral("ZORVEL_RENDERER=%1 is not one of auto, gl, raster; "
                                  "choosing as for auto")
                       .arg(value));
    return Request::Auto;
}

bool isSoftware(const QString &renderer)
{
    // Mesa's CPU rasterisers (also under Wine, which passes Mesa's name on),
    // Windows' own GDI one, and Direct3D's WARP behind Mesa's D3D12 driver.
    static const char *const names[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                        "gdi generic", "basic render driver"};
    const QString lower = renderer.toLower();
    for (const char *name : names)
        if (lower.contains(QLatin1String(name)))
            return true;
    return false;
}

bool needsOpenGl(Request request, int depth)
{
    return request != Request::Raster && depth >= 24;
}

Choice choose(Request asked, const Findings &found)
{
    Choice choice;
    choice.surface = Surface::Image;
    if (asked == Request::Raster)
        return choice;
    // Below 24 bits the window's composition has no alpha to show the widget through.
    if (found.depth < 24) {
        if (asked == Request::Gl)
            choice.lines << line(QStringLiteral("a screen of %1 bits lacks what the GL widget "
                                                "needs; drawing without OpenGL")
                                     .arg(found.depth));
        return choice;
    }
    if (!found.context) {
        choice.lines << line(QStringLiteral("no OpenGL context could be made; drawing without OpenGL"));
        return choice;
    }
    QStringList missing;
    if (!found.framebuffers)
        missing << QStringLiteral("framebuffer objects");
    if (!found.shaders)
        missing << QStringLiteral("shader programs (OpenGL 2.0)");
    if (!missing.isEmpty()) {
        const QString version = found.version.isEmpty() ? QStringLiteral("unknown") : found.version;
        choice.lines << line(QStringLiteral("OpenGL %1 lacks %2; drawing without OpenGL")
                                 .arg(version, missing.join(QStringLiteral(" and "))));
        return choice;
    }
    // Software OpenGL is no fault: the image surface is simply cheaper there.
    if (asked == Request::Auto && isSoftware(found.renderer))
        return choice;
    choice.surface = Surface::Gl;
    return choice;
}

namespace {

// Asked and set on the GUI thread only, as every window is made there.
bool decided = false;
Surface decidedSurface = Surface::Gl;

} // namespace

void setChosen(Surface surface)
{
    decided = true;
    decidedSurface = surface;
}

void forgetChosen()
{
    decided = false;
}

namespace {

// The probe again, once the first frames are up, for the next run's start: the
// answer kept may have gone stale (a new driver under the same names).
void recheckLater(const QString &display)
{
    QTimer::singleShot(3000, qApp, [display] {
        const Choice choice = choose(Request::Auto, GlProbe::find(Request::Auto));
        SurfaceCache::remember(display, choice.surface == Surface::Image, choice.lines);
    });
}

void printLines(const QStringList &lines)
{
    for (const QString &text : lines)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

Surface chosen()
{
    if (decided)
        return decidedSurface;
    const Surface surface = [] {
        QElapsedTimer clock;
        clock.start();
        const QString value = qEnvironmentVariable("ZORVEL_RENDERER");
        QStringList ignored;
        const Request asked = request(value, &ignored);
        // Said by the run that has the value, whichever way it then chooses; never kept.
        printLines(ignored);
        const bool log = qEnvironmentVariableIsSet("ZORVEL_FRAME_LOG");
        // No GPU within OpenGL's reach: software OpenGL, and so the image surface, is
        // certain without loading the driver, now or for a later check. A variable that
        // picks the driver may reach one the display does not show, so it is asked then.
        if (asked == Request::Auto && SurfaceCache::driverVariables().isEmpty()
            && DirectRendering::offered() == DirectRendering::Offer::None) {
            if (log)
                std::fprintf(stderr, "surface image chosen in %lld ms, no direct rendering\n",
                             static_cast<long long>(clock.elapsed()));
            return Surface::Image;
        }
        // Only a choice left to us is kept; a request decides without it.
        const QString display = asked == Request::Auto ? SurfaceCache::currentDisplay() : QString();
        QStringList kept;
        if (asked == Request::Auto && SurfaceCache::knowsImage(display, &kept)) {
            printLines(kept);
            if (log)
                std::fprintf(stderr, "surface image chosen in %lld ms, as kept\n",
                             static_cast<long long>(clock.elapsed()));
            recheckLater(display);
            return Surface::Image;
        }
        const Choice choice = choose(asked, GlProbe::find(asked));
        printLines(choice.lines);
        if (asked == Request::Auto)
            SurfaceCache::remember(display, choice.surface == Surface::Image, choice.lines);
        // The probe's share of the start, for bench/firstframe.py.
        if (log)
            std::fprintf(stderr, "surface %s chosen in %lld ms\n",
                         choice.surface == Surface::Gl ? "gl" : "image",
                         static_cast<long long>(clock.elapsed()));
        return choice.surface;
    }();
    // Widgets' windows are made ready for OpenGL children by default, which on X11
    // and Windows loads the driver with the first window: on the image surface
    // nothing needs it, and the first frame need not wait for it.
    if (surface == Surface::Image)
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    setChosen(surface);
    return surface;
}

} // namespace SurfaceChoice
