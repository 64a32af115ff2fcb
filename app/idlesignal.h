#pragma once

#include <QObject>
#include <QString>
#include <memory>

// The session's own word that its user has been idle for a while, as its desktop
// blanks by: event-driven, never polled, and held off by the session's idle
// inhibitors (a video playing, say). One platform file: idlesignal_unix.cpp for
// Wayland compositors and GNOME, idlesignal_win32.cpp where Windows starts screen
// savers itself.
class IdleSignal : public QObject
{
    Q_OBJECT

public:
    // The signal of this session for `milliseconds` without input, or null with the
    // reason in `none`; `elsewhere` is then true where a screen saver of the system's
    // own has the task (X11's hosts, Windows). `how` names what gives it.
    static std::unique_ptr<IdleSignal> forSession(quint32 milliseconds, QString *how,
                                                  QString *none, bool *elsewhere);

    // A signal that ends this process (the session's end: SIGTERM, SIGHUP, SIGINT)
    // ends `child` too, so that no full screen outlives the process that started it;
    // 0 forgets it.
    static void endTogether(qint64 child);
    // In a full screen that the idle mode started (first thing in main): it ends with
    // the process that started it, however that ends (a SIGKILL too).
    static void endWithParent();
    // Stops `child` where it is, or lets it go on from there, as X11's screen savers
    // pause their display modes.
    static void rest(qint64 child, bool resting);

signals:
    // The idle time has passed without input; once per idle period.
    void idled();
    // The session that gave the signal has gone (the compositor ended).
    void lost();
    // The desktop turned its displays off (true) or on again, where it says so.
    void displayAsleep(bool asleep);
};
