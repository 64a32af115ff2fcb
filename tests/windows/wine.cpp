#include "wine.h"

#include "programrun.h"

#include <QtTest>
#include <csignal>

Wine::Wine()
{
    path = qEnvironmentVariable("ZORVEL_WINE_PREFIX");
    if (path.isEmpty()) {
        dir = std::make_unique<QTemporaryDir>();
        path = dir->path();
    }
}

Wine::Wine(const QString &path)
    : path(path)
{
}

Wine::~Wine()
{
    stop();
}

QString Wine::loader()
{
    // The wine wrapper script would nag about a missing 32-bit Wine on every start.
    return QStringLiteral("/usr/lib/wine/wine64");
}

QProcessEnvironment Wine::environment(const XServer &x) const
{
    QProcessEnvironment env = x.environment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("LD_PRELOAD"));
    env.insert(QStringLiteral("WINEPREFIX"), path);
    env.insert(QStringLiteral("WINEARCH"), QStringLiteral("win64"));
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    env.insert(QStringLiteral("TMPDIR"), serverTemp.path());
    // No Mono or Gecko installers: nothing here needs .NET or an HTML engine; and
    // no menu entries for the desktop.
    env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml,winemenubuilder.exe="));
    // No session bus: Wine's D-Bus client would autolaunch one for the prefix, whose
    // socket stays in /tmp once the prefix's processes are ended.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    return env;
}

QProcessEnvironment Wine::environment(const XServer &x, SurfaceChoice::Surface surface) const
{
    QProcessEnvironment env = environment(x);
    const QProcessEnvironment asked = surfaceVariables(surface);
    for (const QString &name : asked.keys())
        env.insert(name, asked.value(name));
    return env;
}

int Wine::run(const XServer &x, const QStringList &command, int ms) const
{
    ProgramRun program;
    program.environment = environment(x);
    program.mergeErrors = true;
    program.timeoutMs = ms;
    return program.run(loader(), command);
}

bool Wine::made() const
{
    // The last thing the first start writes.
    return QFileInfo::exists(path + QStringLiteral("/.update-timestamp"));
}

bool Wine::prepare(QString *error)
{
    if (made())
        return true;
    XServer x;
    if (!x.startXvfb(320, 240)) {
        *error = QStringLiteral("no X server for wineboot");
        return false;
    }
    if (path.isEmpty() || !QDir().mkpath(path)) {
        *error = QStringLiteral("no temporary directory for the prefix");
        return false;
    }
    // The first start of a prefix builds its registry and system folders.
    if (run(x, {QStringLiteral("wineboot"), QStringLiteral("--init")}, 180000) != 0) {
        *error = QStringLiteral("wineboot --init failed");
        return false;
    }
    stop();
    return true;
}

namespace {

// Processes whose environment names `prefix`: a Wine program started while its server
// was being stopped (winedevice.exe at the end of a wineboot, seen beside busy loops)
// waits for that server forever.
QList<int> processesOf(const QString &prefix)
{
    QList<int> found;
    const QByteArray wanted = "WINEPREFIX=" + prefix.toLocal8Bit();
    const QStringList pids =
        QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString &pid : pids) {
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(wanted))
            found << pid.toInt();
    }
    return found;
}

} // namespace

void Wine::stop() const
{
    ProgramRun server;
    server.environment.insert(QStringLiteral("WINEPREFIX"), path);
    server.environment.insert(QStringLiteral("TMPDIR"), serverTemp.path());
    const QString wineserver = QStringLiteral("/usr/lib/wine/wineserver");
    // SIGINT alone, then a patient wait: the server ends its processes and writes
    // the registry files as it ends, which tests then read. Plain -k sends SIGKILL
    // to a server still there after about 10 s, which writes nothing.
    server.timeoutMs = 20000;
    server.run(wineserver, {QStringLiteral("-k2")});
    server.timeoutMs = 120000;
    if (server.run(wineserver, {QStringLiteral("-w")}) != 0) {
        qWarning("wineserver of %s did not end in 120 s; killed", qPrintable(path));
        server.timeoutMs = 20000;
        server.run(wineserver, {QStringLiteral("-k")});
        server.run(wineserver, {QStringLiteral("-w")});
    }
    // With the server gone, nothing of the prefix has anything left to wait for.
    for (int pid : processesOf(path))
        ::kill(pid, SIGKILL);
}

bool Wine::setDpi(const XServer &x, int dpi) const
{
    return run(x, {QStringLiteral("reg"), QStringLiteral("add"),
                   QStringLiteral("HKCU\\Control Panel\\Desktop"), QStringLiteral("/v"),
                   QStringLiteral("LogPixels"), QStringLiteral("/t"), QStringLiteral("REG_DWORD"),
                   QStringLiteral("/d"), QString::number(dpi), QStringLiteral("/f")})
        == 0;
}


QString Wine::windowsPath(const QString &path)
{
    return QStringLiteral("Z:") + QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

OldOpenGL::OldOpenGL()
{
    qputenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_framebuffer_object");
    qputenv("MESA_GL_VERSION_OVERRIDE", "1.4");
}

OldOpenGL::~OldOpenGL()
{
    qunsetenv("MESA_EXTENSION_OVERRIDE");
    qunsetenv("MESA_GL_VERSION_OVERRIDE");
}

void WineTestCase::initTestCase()
{
    QString error;
    QVERIFY2(wine.prepare(&error), qPrintable(error));
}

void WineTestCase::cleanup()
{
    wine.stop();
}
