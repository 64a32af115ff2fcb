#include "surfacecolumn.h"

#include <QtTest>

QVector<SurfaceChoice::Surface> allSurfaces()
{
    return {SurfaceChoice::Surface::Gl, SurfaceChoice::Surface::Image};
}

const char *surfaceName(SurfaceChoice::Surface surface)
{
    return surface == SurfaceChoice::Surface::Gl ? "GL widget" : "image surface";
}

void addSurfaceColumn()
{
    QTest::addColumn<SurfaceChoice::Surface>("surface");
    for (SurfaceChoice::Surface surface : allSurfaces())
        QTest::newRow(surfaceName(surface)) << surface;
}

QProcessEnvironment surfaceVariables(SurfaceChoice::Surface surface)
{
    QProcessEnvironment env;
    env.insert("ZORVEL_RENDERER", surface == SurfaceChoice::Surface::Gl ? "gl" : "raster");
    return env;
}
