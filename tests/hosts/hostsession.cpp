#include "hostsession.h"

#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tells the account made here from one of the same name made otherwise.
constexpr const char *comment = "Zorvel host tests";

QByteArray readProc(qint64 pid, const char *what)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(what)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The field of a /proc/<pid>/status line, "Uid:\t999\t999..." gives "999\t999...".
QByteArray statusField(const QByteArray &status, const QByteArray &key)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed();
    }
    return QByteArray();
}

bool writeOwned(const QString &path, const QByteArray &text, const TestUser &user)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    file.close();
    return ::chown(QFile::encodeName(path).constData(), user.uid, user.gid) == 0;
}

} // namespace

bool TestUser::ensure(QString *why)
{
    if (!getpwnam(name)) {
        ProgramRun add;
        add.mergeErrors = true;
        add.timeoutMs = 30000;
        add.run(QStringLiteral("useradd"),
                {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                 QStringLiteral("--home-dir"), QStringLiteral("/nonexistent"),
                 QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                 QStringLiteral("--comment"), QString::fromLatin1(comment), QString::fromLatin1(name)});
        *why = add.text();
    }
    const passwd *entry = getpwnam(name);
    if (!entry)
        return false;
    uid = entry->pw_uid;
    gid = entry->pw_gid;
    return true;
}

bool TestUser::remove(QString *why)
{
    const passwd *entry = getpwnam(name);
    if (!entry || qstrcmp(entry->pw_gecos, comment) != 0)
        return true;
    const uid_t owner = entry->pw_uid;
    endAll();
    // Qt's fallback runtime folder of a user without XDG_RUNTIME_DIR: its
    // programs (Zorvel among them) made it, and it would outlive the account.
    const QString runtime = QStringLiteral("/tmp/runtime-") + QString::fromLatin1(name);
    struct stat info;
    if (::lstat(QFile::encodeName(runtime).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == owner)
        QDir(runtime).removeRecursively();
    ProgramRun del;
    del.mergeErrors = true;
    del.timeoutMs = 30000;
    const int code = del.run(QStringLiteral("userdel"), {QString::fromLatin1(name)});
    *why = del.text();
    return code == 0 && !getpwnam(name);
}

QList<UserProcess> TestUser::processes() const
{
    QList<UserProcess> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QByteArray status = readProc(pid, "status");
        if (statusField(status, "Uid").split('\t').value(0).toUInt() != uid
            || statusField(status, "State").startsWith('Z') || status.isEmpty())
            continue;
        UserProcess process;
        process.pid = pid;
        QByteArray command = readProc(pid, "cmdline");
        command.replace('\0', ' ');
        process.command = QString::fromLocal8Bit(command.trimmed());
        process.exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        found << process;
    }
    return found;
}

void TestUser::endAll() const
{
    for (int signal : {SIGTERM, SIGKILL}) {
        QList<UserProcess> left = processes();
        for (const UserProcess &process : left)
            ::kill(pid_t(process.pid), signal);
        if (QTest::qWaitFor([this] { return processes().isEmpty(); }, 3000))
            return;
    }
}

HostSession::HostSession(Host host, const XServer &x, const TestUser &user)
    : host(host)
    , x(x)
    , user(user)
{
    daemon.setProcessChannelMode(QProcess::MergedChannels);
}

HostSession::~HostSession()
{
    if (daemon.state() != QProcess::NotRunning)
        stop();
    user.endAll();
}

QStringList HostSession::userCommand(const QStringList &command) const
{
    // A clean environment: the test run's own session bus, runtime directory
    // and the like belong to root and mean nothing to the test user.
    QStringList line = {QStringLiteral("runuser"), QStringLiteral("-u"), QString::fromLatin1(user.name),
                        QStringLiteral("--"), QStringLiteral("env"), QStringLiteral("-i"),
                        QStringLiteral("HOME=") + home.path(), QStringLiteral("DISPLAY=") + x.display(),
                        QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"), QStringLiteral("LANG=C.UTF-8"),
                        QStringLiteral("XDG_RUNTIME_DIR=") + home.filePath(QStringLiteral("runtime"))};
    // What the desktop's session names; the daemons' display modes must not see it.
    if (host == MateScreensaver)
        line << QStringLiteral("XDG_CURRENT_DESKTOP=MATE");
    else if (host == XfceScreensaver)
        line << QStringLiteral("XDG_CURRENT_DESKTOP=XFCE");
    if (!busAddress.isEmpty())
        line << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + busAddress;
    return line + command;
}

bool HostSession::start(QString *why)
{
    if (!home.isValid()
        || ::chown(QFile::encodeName(home.path()).constData(), user.uid, user.gid) != 0) {
        *why = QStringLiteral("no home for the test user");
        return false;
    }
    const QByteArray runtime = QFile::encodeName(home.filePath(QStringLiteral("runtime")));
    if (::mkdir(runtime.constData(), 0700) != 0 || ::chown(runtime.constData(), user.uid, user.gid) != 0) {
        *why = QStringLiteral("no runtime folder for the test user");
        return false;
    }
    QStringList program;
    if (host == Xscreensaver) {
        // Zorvel alone, started only by the commands; nothing fades, locks or
        // grabs the desktop, so what the screen shows is Zorvel's.
        const QByteArray settings = "mode: one\n"
                                    "selected: 0\n"
                                    "timeout: 8:00:00\n"
                                    "cycle: 0:00:00\n"
                                    "lock: False\n"
                                    "fade: False\n"
                                    "unfade: False\n"
                                    "splash: False\n"
                                    "dpmsEnabled: False\n"
                                    "grabDesktopImages: False\n"
                                    "programs: GL: zorvel --root \\n\n";
        if (!writeOwned(home.filePath(QStringLiteral(".xscreensaver")), settings, user)) {
            *why = QStringLiteral("cannot write .xscreensaver");
            return false;
        }
        program = QStringList{QStringLiteral("xscreensaver"), QStringLiteral("-no-splash")};
    } else {
        // The settings go through the session's own bus to dconf (MATE) or xfconfd
        // (Xfce); the address is left in the home for the command client.
        const QByteArray settings = host == MateScreensaver
            ? "gsettings set org.mate.screensaver mode single\n"
              "gsettings set org.mate.screensaver themes \"['screensavers-zorvel']\"\n"
              "gsettings set org.mate.screensaver lock-enabled false\n"
              "gsettings set org.mate.screensaver idle-activation-enabled false\n"
            // Mode 2 is a single theme.
            : "xfconf-query -c xfce4-screensaver -p /saver/mode -n -t int -s 2\n"
              "xfconf-query -c xfce4-screensaver -p /saver/themes/list -n -a -t string -s screensavers-zorvel\n"
              "xfconf-query -c xfce4-screensaver -p /lock/enabled -n -t bool -s false\n"
              "xfconf-query -c xfce4-screensaver -p /saver/idle-activation/enabled -n -t bool -s false\n";
        const QByteArray script = settings
            + "echo \"$DBUS_SESSION_BUS_ADDRESS\" >\"$HOME/bus.tmp\"\n"
              "mv \"$HOME/bus.tmp\" \"$HOME/bus\"\n"
            + (host == MateScreensaver ? "exec mate-screensaver --no-daemon\n" : "exec xfce4-screensaver\n");
        if (!writeOwned(home.filePath(QStringLiteral("session.sh")), script, user)) {
            *why = QStringLiteral("cannot write session.sh");
            return false;
        }
        program = QStringList{QStringLiteral("dbus-run-session"), QStringLiteral("--"), QStringLiteral("sh"),
                   home.filePath(QStringLiteral("session.sh"))};
    }
    const QStringList line = userCommand(program);
    daemon.start(line.first(), line.mid(1));
    if (!daemon.waitForStarted(10000)) {
        *why = daemon.errorString();
        return false;
    }

    // Ready once its command client gets an answer.
    const bool ready = QTest::qWaitFor(
        [this] {
            if (daemon.state() == QProcess::NotRunning)
                return true;
            if (host != Xscreensaver && busAddress.isEmpty()) {
                QFile bus(home.filePath(QStringLiteral("bus")));
                if (!bus.open(QIODevice::ReadOnly))
                    return false;
                busAddress = QString::fromLocal8Bit(bus.readAll().trimmed());
            }
            return command(host == Xscreensaver ? QStringLiteral("time") : QStringLiteral("query")) == 0;
        },
        30000);
    if (ready && daemon.state() != QProcess::NotRunning)
        return true;
    *why = QStringLiteral("the daemon did not take commands: ") + log();
    return false;
}

int HostSession::command(const QString &verb, QString *text)
{
    const QStringList line = userCommand(
        host == Xscreensaver      ? QStringList{QStringLiteral("xscreensaver-command"), "-" + verb}
        : host == MateScreensaver ? QStringList{QStringLiteral("mate-screensaver-command"), "--" + verb}
                                  : QStringList{QStringLiteral("xfce4-screensaver-command"), "--" + verb});
    ProgramRun client;
    client.mergeErrors = true;
    client.timeoutMs = 20000;
    const int code = client.run(line.first(), line.mid(1));
    if (text)
        *text = client.text();
    return code;
}

bool HostSession::blanked()
{
    QString text;
    if (host == Xscreensaver)
        return command(QStringLiteral("time"), &text) == 0 && text.contains(QLatin1String(" blanked since"));
    return command(QStringLiteral("query"), &text) == 0
        && text.contains(QLatin1String("The screensaver is active"));
}

bool HostSession::stop()
{
    if (daemon.state() == QProcess::NotRunning)
        return true;
    command(QStringLiteral("exit"));
    if (daemon.waitForFinished(10000))
        return true;
    daemon.terminate();
    if (!daemon.waitForFinished(5000)) {
        daemon.kill();
        daemon.waitForFinished(2000);
    }
    return false;
}

QString HostSession::log()
{
    output += daemon.readAll();
    return QString::fromLocal8Bit(output);
}

QProcessEnvironment HostSession::environment() const
{
    // The NAME=value words between "env -i" and the command.
    QProcessEnvironment env;
    const QStringList line = userCommand({});
    for (const QString &word : line.mid(line.indexOf(QStringLiteral("-i")) + 1))
        env.insert(word.section('=', 0, 0), word.section('=', 1));
    return env;
}
