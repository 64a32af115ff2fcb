#pragma once

#include "xserver.h"

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <sys/types.h>

// A process of the test user, as /proc shows it.
struct UserProcess
{
    qint64 pid = 0;
    QString command; // the command line, arguments joined by spaces
    QString exe;     // where /proc/<pid>/exe points
};

// The unprivileged account the daemons run as (xscreensaver refuses to run
// display modes as root), made the first time it is needed.
class TestUser
{
public:
    static constexpr const char *name = "zorvel-hosts";

    // Looks the account up, or adds it as a system user without a home, marked
    // as the tests' own in its comment field.
    bool ensure(QString *why);
    // Removes the account (and its group) if it is the tests' own, this run's
    // or one left by a run cut short; its processes are ended first.
    bool remove(QString *why);
    uid_t uid = 0;
    gid_t gid = 0;

    // Every live process of the account; zombies are gone in all but name.
    QList<UserProcess> processes() const;
    // Ends every process of the account, TERM then KILL, each by its id.
    void endAll() const;
};

// One screen-saver daemon run by the test user on a private X server, with a
// home that names Zorvel as the only mode and a runtime folder of its own;
// mate-screensaver and xfce4-screensaver in their desktop's session
// (XDG_CURRENT_DESKTOP), each under a session bus of its own.
class HostSession
{
public:
    enum Host { Xscreensaver, MateScreensaver, XfceScreensaver };

    HostSession(Host host, const XServer &x, const TestUser &user);
    ~HostSession();

    // Starts the daemon (mate-screensaver and xfce4-screensaver under
    // dbus-run-session) and waits until it takes commands.
    bool start(QString *why);
    // activate, cycle, deactivate or exit, through the host's command client.
    int command(const QString &verb, QString *output = nullptr);
    // Whether the daemon says the screen is blanked.
    bool blanked();
    // Asks the daemon to exit and waits for it; false if it had to be killed.
    bool stop();
    QString log();
    // The variables the daemon runs with.
    QProcessEnvironment environment() const;

private:
    QStringList userCommand(const QStringList &command) const;

    Host host;
    const XServer &x;
    const TestUser &user;
    QTemporaryDir home;
    QString busAddress;
    QProcess daemon;
    QByteArray output;
};
