#pragma once

#include "xserver.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// One desktop's settings daemon on a private X server, under a session bus of the
// test's own, with the desktop's animation switch set the way its settings
// application sets it: GNOME's and MATE's gsettings keys, Xfce's xfconf channel,
// KDE's kdeglobals (through KConfig's own writer; no daemon reads it for us).
class DesktopSession
{
public:
    enum Desktop { Gnome, Mate, Xfce, Kde };

    DesktopSession(Desktop desktop, const XServer &x);
    ~DesktopSession();
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    Desktop desktop() const { return which; }
    // Starts the bus, sets the switch, starts the daemon and waits until it
    // publishes the switch (GNOME's publishes nothing for "off" at its start).
    bool start(bool reduced, QString *why);
    // Turns the switch while the daemon runs, and waits until it publishes it.
    bool setReduced(bool reduced, QString *why);
    bool reduced() const { return isReduced; }

    // What a program of the desktop's session runs with: the test's own variables on
    // this server, the session bus and the desktop's name.
    QProcessEnvironment environment() const;

    // Ends the daemons and the bus; what of the session is still running after
    // that (each as "pid command"), ended by force. Empty when all went by itself.
    QStringList stop();
    QString log();

private:
    int run(const QString &program, const QStringList &arguments, QString *output = nullptr) const;
    bool setSwitch(bool reduced, QString *why);
    bool startDaemon(const QString &program, const QStringList &arguments, QString *why);
    // Waits until the daemon publishes the switch; at the start or on a change.
    bool published(bool reduced, bool atStart, QString *why);
    QStringList processesLeft() const;

    Desktop which;
    const XServer &x;
    QTemporaryDir dir;
    QProcess bus;
    QString busAddress;
    std::vector<std::unique_ptr<QProcess>> daemons;
    QByteArray output;
    bool isReduced = false;
};
