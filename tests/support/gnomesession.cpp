/*
 * Runs mutter on a private session bus inside a temporary folder and drives it over D-Bus. start()
 * works in a fixed order, as each step uses what an earlier one produced: folder, bus, compositor,
 * this process's own connection, remote-desktop session. The session's object path is kept in
 * `remote`, which send() addresses for move(), while environment() hands the socket and the bus
 * address to clients, so these need a start() that succeeded. stop() takes things down in reverse,
 * also after a start() that failed halfway.
 */
#include "gnomesession.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <pwd.h>
#include <unistd.h>

namespace {

// An account every Debian system has; the tests make none of their own.
constexpr const char *account = "nobody";

// Serves as service name and as interface name; with ".Session" appended it names the interface of
// one session.
const QString remoteService = QStringLiteral("org.gnome.Mutter.RemoteDesktop");

} // namespace

// `missing` gets the first program not found and is left untouched when the result is true.
bool GnomeSession::available(QString *missing)
{
    for (const char *program : {"mutter", "dbus-daemon", "runuser"}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty()) {
            *missing = QLatin1String(program);
            return false;
        }
    }
    return true;
}

GnomeSession::~GnomeSession()
{
    stop();
}

bool GnomeSession::start(QSize monitor, QString *why)
{
    // In /tmp, where the compositor's account reaches.
    runtime = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/zorvel-gnome-XXXXXX"));
    // Giving a folder to another account normally takes root, so an ordinary user's start ends
    // here.
    const passwd *entry = getpwnam(account);
    if (!runtime->isValid() || !entry
        || ::chown(QFile::encodeName(runtime->path()).constData(), entry->pw_uid, entry->pw_gid) != 0) {
        *why = QStringLiteral("no runtime folder for the account %1").arg(QLatin1String(account));
        return false;
    }
    // A session bus that the compositor's account and this test's processes share.
    const QString config = runtime->filePath(QStringLiteral("bus.conf"));
    const QString socket = runtime->filePath(QStringLiteral("bus"));
    QFile file(config);
    // A session bus by default turns away other users, so the policy has to admit any user for the
    // compositor's account to connect.
    const QByteArray text = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                            "<busconfig><type>session</type><listen>unix:path="
        + QFile::encodeName(socket)
        + "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
          "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
          "<allow own=\"*\"/></policy></busconfig>\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        *why = QStringLiteral("cannot write the bus's configuration");
        return false;
    }
    // Closing flushes QFile's buffer; the daemon must find the whole text when it reads the file.
    file.close();
    // With --nofork the daemon stays this QProcess's child, so that stop() can end it;
    // --print-address=1 sends its address to standard output.
    busDaemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config,
                                              QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // Waiting for a complete line keeps readLine() below from returning half an address.
    if (!busDaemon.waitForStarted(10000) || !QTest::qWaitFor([&] { return busDaemon.canReadLine(); }, 10000)) {
        *why = QStringLiteral("the session bus did not come up");
        return false;
    }
    busAddress = QString::fromLocal8Bit(busDaemon.readLine()).trimmed();

    // The name must equal the --wayland-display argument below; mutter makes the socket in its
    // XDG_RUNTIME_DIR, which is this folder.
    waylandSocket = runtime->filePath(QStringLiteral("wayland-zorvel"));
    compositor.setProcessChannelMode(QProcess::MergedChannels);
    // `env -i` clears the environment, so mutter sees just the variables listed here. A monitor of
    // 1280 by 720 is passed as "1280x720".
    compositor.start(QStringLiteral("runuser"),
                     {QStringLiteral("-u"), QLatin1String(account), QStringLiteral("--"), QStringLiteral("env"),
                      QStringLiteral("-i"), QStringLiteral("HOME=") + runtime->path(),
                      QStringLiteral("XDG_RUNTIME_DIR=") + runtime->path(),
                      QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"), QStringLiteral("LANG=C.UTF-8"),
                      QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + busAddress, QStringLiteral("mutter"),
                      QStringLiteral("--headless"), QStringLiteral("--wayland"), QStringLiteral("--no-x11"),
                      QStringLiteral("--wayland-display=wayland-zorvel"),
                      QStringLiteral("--virtual-monitor"),
                      QStringLiteral("%1x%2").arg(monitor.width()).arg(monitor.height())});
    connection = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(busAddress, QStringLiteral("zorvel-gnome-session")));
    // The wait ends when mutter exits as well as when it is ready, which saves the full 30 seconds
    // after a crash; the state check after it tells the two apart. The socket alone is not enough,
    // because the calls below need the service on the bus.
    const bool up = compositor.waitForStarted(10000) && connection->isConnected()
        && QTest::qWaitFor(
                        [&] {
                            return compositor.state() == QProcess::NotRunning
                                || (QFile::exists(waylandSocket)
                                    && connection->interface()->isServiceRegistered(remoteService));
                        },
                        30000)
        && compositor.state() != QProcess::NotRunning;
    if (!up) {
        *why = QStringLiteral("mutter did not come up: ") + QString::fromLocal8Bit(compositor.readAll());
        return false;
    }
    // Input as a remote desktop sends it, for the rest of the session.
    QDBusInterface desktop(remoteService, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                           remoteService, *connection);
    const QDBusReply<QDBusObjectPath> session = desktop.call(QStringLiteral("CreateSession"));
    if (!session.isValid()) {
        *why = QStringLiteral("no remote-desktop session: ") + session.error().message();
        return false;
    }
    // The path is the one thing kept from the reply; the interface objects are made anew for each
    // use.
    remote = session.value();
    QDBusInterface input(remoteService, remote.path(), remoteService + QStringLiteral(".Session"), *connection);
    const QDBusMessage started = input.call(QStringLiteral("Start"));
    if (started.type() == QDBusMessage::ErrorMessage) {
        *why = QStringLiteral("the remote-desktop session did not start: ") + started.errorMessage();
        return false;
    }
    return true;
}

// Blocks until mutter replies, so true means that it accepted the call. An error is logged with
// the method's name and returned as false.
bool GnomeSession::send(const QString &method, const QVariantList &arguments)
{
    QDBusInterface input(remoteService, remote.path(), remoteService + QStringLiteral(".Session"), *connection);
    const QDBusMessage sent = input.callWithArgumentList(QDBus::Block, method, arguments);
    if (sent.type() == QDBusMessage::ErrorMessage)
        qWarning("%s: %s", qPrintable(method), qPrintable(sent.errorMessage()));
    return sent.type() != QDBusMessage::ErrorMessage;
}

bool GnomeSession::move(double dx, double dy)
{
    // Both values go as doubles, the argument types that the D-Bus method declares.
    return send(QStringLiteral("NotifyPointerMotionRelative"), {dx, dy});
}

QProcessEnvironment GnomeSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these a client cannot fall back to an X server or draw into a screen saver's window.
    for (const char *name : {"DISPLAY", "XAUTHORITY", "XSCREENSAVER_WINDOW"})
        env.remove(QLatin1String(name));
    // An absolute path, so the client finds the socket although its own XDG_RUNTIME_DIR is a
    // different folder.
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandSocket);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    return env;
}

void GnomeSession::stop()
{
    if (connection) {
        // QtDBus keeps a named connection open after the last handle to it is gone, so it is also
        // dropped by name, read before the handle goes.
        const QString name = connection->name();
        connection.reset();
        QDBusConnection::disconnectFromBus(name);
    }
    // The compositor goes first, so that its bus is still there while it shuts down.
    for (QProcess *process : {&compositor, &busDaemon}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        // runuser passes the signal on to the compositor.
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(2000);
        }
    }
    // Last, since the folder holds the sockets of both processes.
    runtime.reset();
}
