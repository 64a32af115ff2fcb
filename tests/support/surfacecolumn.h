#pragma once

#include "surfacechoice.h"

#include <QMetaType>
#include <QProcessEnvironment>
#include <QVector>

// The surface column of the test tables: every behaviour is checked on the GL
// widget and on the image surface, in one table.
Q_DECLARE_METATYPE(SurfaceChoice::Surface)

// Both surfaces, GL widget first.
QVector<SurfaceChoice::Surface> allSurfaces();
// The surface's name in a row: "GL widget", "image surface".
const char *surfaceName(SurfaceChoice::Surface surface);
// Adds the column "surface" and one row per surface, for a test with no other column.
void addSurfaceColumn();
// The variables that make the real program draw on `surface` (ZORVEL_RENDERER).
QProcessEnvironment surfaceVariables(SurfaceChoice::Surface surface);
