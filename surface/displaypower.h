#pragma once

#include <QtGlobal>

class QTimer;
class QWidget;

// Rests a field while the system says that the console display is off: a frame
// nobody can see costs energy all night. Only Windows says so to a program; the X11
// daemons end or stop their display modes themselves (doc/architecture.md).
namespace DisplayPower {

// From now on `frameTimer`, the timer that animates `surface`, stands still while
// the display is off and starts again at its own interval once it is on or dimmed,
// so the next frame is the next of the sequence. What the display state reaches is
// the native window of `surface`'s window, from when it is shown until it is hidden
// (closed). Lasts as long as `surface`.
#ifdef Q_OS_WIN
void follow(QWidget *surface, QTimer *frameTimer);
#else
inline void follow(QWidget *, QTimer *) {}
#endif

} // namespace DisplayPower
