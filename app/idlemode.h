#pragma once

#include <QStringList>

// The program as its own screen saver where the session has no host for one
// (Wayland): it waits without a window for the session's idle signal, then shows
// full screen (a /s of its own) until the input that ends it, and waits again.
namespace IdleMode {

struct Request
{
    bool asked = false;   // --idle stood in the arguments
    double minutes = 3;   // of no input before full screen: before GNOME's blank at 5
    bool calm = false;    // --calm, handed on to full screen
    QString error;        // the one line for a value it does not take; exit 2
};

// The idle time's bounds, in minutes: 3 s, a day.
constexpr double fewestMinutes = 0.05;
constexpr double mostMinutes = 1440;

// Reads --idle, --idle MINUTES or --idle=MINUTES (a decimal number such as 10 or 0.5),
// and --calm, from entries 1 on. Any other entry beside --idle is an error.
Request read(const QStringList &arguments);

// Waits and shows until the session goes (0). Where the session gives no idle signal,
// one line and 1; where another saver has the task (X11, Windows), one line and 0.
// The process's toolkit object is a plain QCoreApplication: nothing is drawn in the
// waiting process.
int run(int argc, char *argv[], const Request &request);

} // namespace IdleMode
