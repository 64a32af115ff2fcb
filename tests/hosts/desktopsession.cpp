/*
 * Keeps a D-Bus session bus and a desktop's settings daemon as child processes and flips the
 * desktop's animation setting with the desktop's own command line tool. start() has a fixed order:
 * the bus must print its address before environment() can hand it to other programs, and the
 * setting is stored before the daemon reads it. Success is judged from outside, by polling
 * dump_xsettings for the expected line. The temporary folder holds the bus socket and doubles as
 * the value of the marker variable, by which stop() finds survivors in /proc.
 */
#include "desktopsession.h"

#include "programrun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <csignal>

namespace {

// Set for the bus and everything of the session, so that what outlives it can be
// found: the services the bus starts on demand (dconf-service, xfconfd, the
// accessibility bus) are not its children for long.
const char *marker = "ZORVEL_DESKTOP_SESSION";

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

DesktopSession::DesktopSession(Desktop desktop, const XServer &x)
    : which(desktop)
    , x(x)
{
}

DesktopSession::~DesktopSession()
{
    stop();
}

QProcessEnvironment DesktopSession::environment() const
{
    // Built anew on each call because busAddress changes: it is empty until the bus has printed
    // its address and again after stop().
    QProcessEnvironment env = x.environment();
    env.remove(QStringLiteral("ZORVEL_MOTION"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    // Indexed by the enum, so the order must match Desktop: Xfce is 2 and gives "XFCE".
    static const char *const names[] = {"GNOME", "MATE", "XFCE", "KDE"};
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QString::fromLatin1(names[which]));
    env.insert(QString::fromLatin1(marker), dir.path());
    return env;
}

int DesktopSession::run(const QString &program, const QStringList &arguments, QString *text) const
{
    ProgramRun tool;
    tool.mergeErrors = true;
    tool.timeoutMs = 20000;
    tool.environment = environment();
    const int code = tool.run(program, arguments);
    if (text)
        *text = tool.text();
    return code;
}

bool DesktopSession::start(bool reduced, QString *why)
{
    if (!dir.isValid()) {
        *why = QStringLiteral("no folder for the session bus");
        return false;
    }
    // Services the bus starts inherit its environment, so the marker has to be there before the
    // bus runs. The bus address in it is still empty.
    bus.setProcessEnvironment(environment());
    bus.setProcessChannelMode(QProcess::SeparateChannels);
    // --nofork keeps the bus as the very process that QProcess watches, so its state and
    // terminate() stay meaningful. The address goes to standard output, apart from the errors
    // quoted below.
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
               QStringLiteral("--print-address=1"), QStringLiteral("--address=unix:dir=") + dir.path()});
    QDeadlineTimer deadline(20000);
    QByteArray line;
    // The address can arrive in pieces, hence the loop up to the newline; a bus that exits early
    // ends the wait before the 20 seconds are over.
    while (!line.contains('\n') && !deadline.hasExpired() && bus.state() != QProcess::NotRunning) {
        bus.waitForReadyRead(200);
        line += bus.readAllStandardOutput();
    }
    busAddress = QString::fromLocal8Bit(line.trimmed());
    if (busAddress.isEmpty()) {
        *why = QStringLiteral("no session bus: ") + QString::fromLocal8Bit(bus.readAllStandardError());
        return false;
    }
    // The switch as stored before the session's daemon starts, as at a login.
    if (!setSwitch(reduced, why))
        return false;
    bool started = true;
    if (which == Gnome)
        started = startDaemon(QStringLiteral("/usr/libexec/gsd-xsettings"), {}, why);
    else if (which == Mate)
        // Debian 13 moved it out of PATH.
        started = startDaemon(QFileInfo::exists(QStringLiteral("/usr/libexec/mate-settings-daemon"))
                                  ? QStringLiteral("/usr/libexec/mate-settings-daemon")
                                  : QStringLiteral("mate-settings-daemon"),
                              {}, why);
    else if (which == Xfce)
        started = startDaemon(QStringLiteral("xfsettingsd"), {QStringLiteral("--no-daemon")}, why);
    isReduced = reduced;
    // A daemon that did not start keeps its own message in why, and the wait of up to 20 seconds
    // is skipped.
    return started && published(reduced, true, why);
}

bool DesktopSession::setReduced(bool reduced, QString *why)
{
    if (!setSwitch(reduced, why))
        return false;
    isReduced = reduced;
    return published(reduced, false, why);
}

bool DesktopSession::setSwitch(bool reduced, QString *why)
{
    QString text;
    int code = 0;
    // The setting says whether animations run, the parameter whether they are reduced: reduced =
    // true stores "false".
    const QString on = boolText(!reduced);
    if (which == Gnome) {
        code = run(QStringLiteral("gsettings"), {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"),
                                                 QStringLiteral("enable-animations"), on}, &text);
        // The shell follows the key; gsd-xsettings reads the shell's property
        // again whenever the shell's name appears on the bus.
        QString value;
        if (code == 0)
            run(QStringLiteral("gsettings"), {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                                              QStringLiteral("enable-animations")}, &value);
        for (auto it = daemons.begin(); code == 0 && it != daemons.end(); ++it) {
            if ((*it)->program() == QStringLiteral(SHELLSTANDIN_EXE)) {
                (*it)->terminate();
                (*it)->waitForFinished(5000);
                daemons.erase(it);
                break;
            }
        }
        if (code == 0 && !startDaemon(QStringLiteral(SHELLSTANDIN_EXE), {value.trimmed()}, why))
            return false;
    } else if (which == Mate) {
        code = run(QStringLiteral("gsettings"), {QStringLiteral("set"), QStringLiteral("org.mate.interface"),
                                                 QStringLiteral("gtk-enable-animations"), on}, &text);
    } else if (which == Xfce) {
        // -n makes the property where the channel lacks it, as the settings editor does.
        code = run(QStringLiteral("xfconf-query"),
                   {QStringLiteral("-c"), QStringLiteral("xsettings"), QStringLiteral("-p"),
                    QStringLiteral("/Gtk/EnableAnimations"), QStringLiteral("-n"), QStringLiteral("-t"),
                    QStringLiteral("bool"), QStringLiteral("-s"), on}, &text);
    } else {
        // System Settings' animation speed: "Instant" is a factor of 0; the default
        // is no entry at all.
        QString writer = QStandardPaths::findExecutable(QStringLiteral("kwriteconfig6"));
        if (writer.isEmpty())
            writer = QStandardPaths::findExecutable(QStringLiteral("kwriteconfig5"));
        QStringList arguments{QStringLiteral("--file"), QStringLiteral("kdeglobals"), QStringLiteral("--group"),
                              QStringLiteral("KDE"), QStringLiteral("--key"),
                              QStringLiteral("AnimationDurationFactor")};
        // reduced writes the value 0 after the key; otherwise the same arguments end in --delete
        // and the entry goes.
        arguments << (reduced ? QStringLiteral("0") : QStringLiteral("--delete"));
        code = writer.isEmpty() ? -1 : run(writer, arguments, &text);
        if (writer.isEmpty())
            text = QStringLiteral("no kwriteconfig6 or kwriteconfig5");
    }
    if (code != 0) {
        *why = QStringLiteral("the switch was not set: ") + text;
        return false;
    }
    return true;
}

// Adds the process to daemons only when it is up. On failure the local pointer goes out of scope,
// and QProcess's destructor kills what may be running.
bool DesktopSession::startDaemon(const QString &program, const QStringList &arguments, QString *why)
{
    auto daemon = std::make_unique<QProcess>();
    daemon->setProcessEnvironment(environment());
    daemon->setProcessChannelMode(QProcess::MergedChannels);
    daemon->start(program, arguments);
    if (!daemon->waitForStarted(10000)) {
        *why = program + QStringLiteral(": ") + daemon->errorString();
        return false;
    }
    // The stand-in says when it owns its name; the daemons show in what they publish.
    if (program == QStringLiteral(SHELLSTANDIN_EXE)
        && (!QTest::qWaitFor([&] { return daemon->canReadLine() || daemon->state() == QProcess::NotRunning; }, 20000)
            || daemon->readLine().trimmed() != "ready")) {
        *why = QStringLiteral("the shell's stand-in did not start: ") + QString::fromLocal8Bit(daemon->readAll());
        return false;
    }
    daemons.push_back(std::move(daemon));
    return true;
}

bool DesktopSession::published(bool reduced, bool atStart, QString *why)
{
    if (which == Kde)
        return true;
    // gsd-xsettings (43 and 48) starts from "animations off" and publishes
    // Gtk/EnableAnimations only once the shell's value differs: with animations off
    // as the session starts, never. Its other settings show that it runs.
    const bool nothing = which == Gnome && reduced && atStart;
    const QString line = nothing ? QStringLiteral("Net/ThemeName \"Adwaita\"")
                                 : QStringLiteral("Gtk/EnableAnimations ") + (reduced ? '0' : '1');
    QString text;
    // The dump is split so that a whole line has to match. Where the animation key is expected to
    // be absent, its presence in the matching dump is a failure.
    if (QTest::qWaitFor([&] { return run(QStringLiteral("dump_xsettings"), {}, &text) == 0
                                  && text.split('\n').contains(line); }, 20000)
        && !(nothing && text.contains(QLatin1String("Gtk/EnableAnimations"))))
        return true;
    *why = QStringLiteral("no \"%1\" among the XSETTINGS: %2\n%3").arg(line, text, log());
    return false;
}

QStringList DesktopSession::processesLeft() const
{
    // environ holds NUL-separated NAME=value entries; comparing a whole entry with this session's
    // folder leaves parallel sessions out of the result.
    const QByteArray tag = QByteArray(marker) + '=' + QFile::encodeName(dir.path());
    QStringList found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString &pid : pids) {
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains(tag))
            continue;
        // A zombie is gone in all but name.
        const QByteArray line = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
        // The state letter follows the command name, which may contain parentheses itself: in "42
        // (a) b) Z 1" the last one leads to "Z".
        if (line.mid(line.lastIndexOf(')') + 2, 1) == "Z")
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QByteArray command = cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
        found << pid + ' ' + QString::fromLocal8Bit(command.replace('\0', ' ').trimmed());
    }
    return found;
}

QStringList DesktopSession::stop()
{
    if (busAddress.isEmpty() && bus.state() == QProcess::NotRunning)
        return {};
    // The most recently started goes first, and the bus they talk over stays until the loop is
    // done.
    for (auto it = daemons.rbegin(); it != daemons.rend(); ++it) {
        (*it)->terminate();
        if (!(*it)->waitForFinished(5000)) {
            (*it)->kill();
            (*it)->waitForFinished(2000);
        }
        // Saved before clear() destroys the process objects; log() works after stop() through this
        // buffer.
        output += (*it)->readAll();
    }
    daemons.clear();
    if (bus.state() != QProcess::NotRunning) {
        bus.terminate();
        if (!bus.waitForFinished(5000)) {
            bus.kill();
            bus.waitForFinished(2000);
        }
    }
    busAddress.clear();
    // The services of the bus end once it has gone, and the X clients once the
    // server does; what has not within a few seconds is a leftover.
    QStringList left;
    // Each poll overwrites left, so after a timeout it holds the last sweep, which is then killed
    // and reported.
    if (QTest::qWaitFor([&] { return (left = processesLeft()).isEmpty(); }, 10000))
        return {};
    for (const QString &process : left)
        ::kill(process.section(' ', 0, 0).toInt(), SIGKILL);
    return left;
}

QString DesktopSession::log()
{
    // readAll() empties the process's buffer, so what it gives is added to output and repeated
    // calls return the whole text so far.
    for (const auto &daemon : daemons)
        output += daemon->readAll();
    return QString::fromLocal8Bit(output);
}
