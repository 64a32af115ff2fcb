#pragma once

#include <QString>
#include <QStringList>

// The image surface's choice on a display, kept between runs in the user's cache
// folder (never in Zorvel.ini), so that a start there draws its first frame without
// loading the OpenGL driver first. Only that answer is kept: the image surface needs
// nothing of OpenGL, so an answer gone stale costs CPU at worst, never a window that
// the driver cannot draw. Each run that used it probes again after its first frames
// and keeps what it finds for the next.
namespace SurfaceCache {

// The display the windows go to and its driver, as far as the choice depends on
// them: the toolkit's platform, the display's name, the depth of its shallowest
// screen, and the variables that pick or change the OpenGL driver (`driver`, one
// NAME=value each).
QString displayKey(const QString &platform, const QString &display, int depth,
                   const QStringList &driver);
// The same for this process (the application object must exist).
QString currentDisplay();
// The variables set in this process that pick or change the OpenGL driver, one
// NAME=value each: the `driver` of currentDisplay().
QStringList driverVariables();

// True where the last probe on `display` chose the image surface; its lines (why,
// for stderr) go to `lines`.
bool knowsImage(const QString &display, QStringList *lines);
// Keeps the image surface and its lines for `display`, or forgets the display where
// the GL widget was chosen (`image` false).
void remember(const QString &display, bool image, const QStringList &lines);

} // namespace SurfaceCache
