#include "glprobe.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QStringList>
#include <cstdio>

namespace {

bool shallowScreen()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens)
        if (screen->depth() < 24)
            return true;
    return false;
}

} // namespace

QString GlProbe::lacking()
{
    QOpenGLContext context;
    QOffscreenSurface surface;
    if (!context.create())
        return QStringLiteral("no OpenGL context could be made");
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return QStringLiteral("no OpenGL context could be made");
    // The widget renders into a framebuffer object, and the window's backing store
    // composes it with shader programs called by their OpenGL 2.0 names. Below 2.0
    // Windows resolves none of those names, and the toolkit calls through a null
    // pointer; elsewhere the window may just stay black.
    QStringList missing;
    if (!context.functions()->hasOpenGLFeature(QOpenGLFunctions::Framebuffers))
        missing << QStringLiteral("framebuffer objects");
    if (!context.isOpenGLES() && context.format().version() < qMakePair(2, 0))
        missing << QStringLiteral("shader programs (OpenGL 2.0)");
    const auto *version = context.functions()->glGetString(GL_VERSION);
    const QString driver = version ? QString::fromLatin1(reinterpret_cast<const char *>(version))
                                   : QStringLiteral("unknown");
    context.doneCurrent();
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("OpenGL %1 lacks %2").arg(driver, missing.join(QStringLiteral(" and ")));
}

bool GlProbe::rasterOnly()
{
    // One answer per process: every window asks, and the line is printed once.
    static const bool raster = [] {
        if (shallowScreen())
            return true;
        const QString missing = lacking();
        if (missing.isEmpty())
            return false;
        std::fprintf(stderr, "Zorvel: %s; drawing without OpenGL\n", qPrintable(missing));
        return true;
    }();
    return raster;
}
