#include "surface.h"

QProcessEnvironment surfaceVariables(Surface surface)
{
    QProcessEnvironment env;
    if (surface == Surface::Image) {
        env.insert(QStringLiteral("MESA_GL_VERSION_OVERRIDE"), QStringLiteral("1.4"));
        env.insert(QStringLiteral("MESA_EXTENSION_OVERRIDE"),
                   QStringLiteral("-GL_ARB_framebuffer_object"));
    }
    return env;
}

const char *surfaceName(Surface surface)
{
    return surface == Surface::Gl ? "gl" : "image";
}

