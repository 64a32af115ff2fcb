#include "glprobe.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>
#include <algorithm>

int GlProbe::shallowestDepth()
{
    int depth = 24;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens)
        depth = std::min(depth, screen->depth());
    return depth;
}

namespace {

QString text(QOpenGLFunctions *gl, GLenum name)
{
    const auto *value = gl->glGetString(name);
    return value ? QString::fromLatin1(reinterpret_cast<const char *>(value)) : QString();
}

} // namespace

SurfaceChoice::Findings GlProbe::find(SurfaceChoice::Request request)
{
    SurfaceChoice::Findings found;
    found.depth = shallowestDepth();
    if (!SurfaceChoice::needsOpenGl(request, found.depth))
        return found;
    QOpenGLContext context;
    QOffscreenSurface surface;
    found.context = context.create();
    if (!found.context)
        return found;
    surface.setFormat(context.format());
    surface.create();
    found.context = context.makeCurrent(&surface);
    if (!found.context)
        return found;
    // The widget renders into a framebuffer object, and the window's backing store
    // composes it with shader programs called by their OpenGL 2.0 names. Below 2.0
    // Windows resolves none of those names, and the toolkit calls through a null
    // pointer; elsewhere the window may just stay black.
    QOpenGLFunctions *gl = context.functions();
    found.framebuffers = gl->hasOpenGLFeature(QOpenGLFunctions::Framebuffers);
    found.shaders = context.isOpenGLES() || context.format().version() >= qMakePair(2, 0);
    found.version = text(gl, GL_VERSION);
    found.renderer = text(gl, GL_RENDERER);
    context.doneCurrent();
    return found;
}
