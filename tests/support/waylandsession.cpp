/*
 * Runs a headless sway in a temporary folder and questions it through swaymsg. start() writes the
 * configuration, launches sway and then chains three waits: for its sockets, for outputs of the
 * sizes asked for, and for a seat with a keyboard and a pointer. environment() hands the two
 * socket paths found by the first wait to clients; run() uses it, and swaymsg() and the window and
 * output queries go through run(), so they need that wait to have succeeded. stop() ends the
 * seat's devices, then sway, then removes the folder.
 */
#include "waylandsession.h"

#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace {

// An account every Debian system has; the tests make none of their own.
constexpr const char *account = "nobody";

// Long enough to outlast any test; the keyboard is ended with the session.
constexpr const char *keyboardHoldMs = "1800000";

// Gives an empty document when swaymsg fails, which the polling callers read as an empty list and
// so try again.
QJsonDocument json(const WaylandSession &session, const QString &what)
{
    QString text;
    if (session.swaymsg({QStringLiteral("-r"), QStringLiteral("-t"), what}, &text) != 0)
        return QJsonDocument();
    return QJsonDocument::fromJson(text.toUtf8());
}

// A missing key reads as 0, so an object without "rect" gives an empty rectangle.
QRect rectOf(const QJsonObject &object)
{
    const QJsonObject rect = object.value(QStringLiteral("rect")).toObject();
    return QRect(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
                 rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt());
}

// Walks the tree depth first and appends matches in tree order. `appId` must not be empty: a
// container without an app_id reads as an empty string and would match.
void collectWindows(const QJsonObject &node, const QString &appId, QVector<QRect> *found)
{
    if (node.value(QStringLiteral("app_id")).toString() == appId)
        *found << rectOf(node);
    // Sway lists floating windows apart from tiled ones, so both lists are followed.
    for (const char *children : {"nodes", "floating_nodes"}) {
        const QJsonArray list = node.value(QLatin1String(children)).toArray();
        for (const QJsonValue &child : list)
            collectWindows(child.toObject(), appId, found);
    }
}

} // namespace

bool WaylandSession::available(QString *missing)
{
    for (const char *program : {"sway", "swaymsg", "grim", "wtype", "runuser"}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty()) {
            *missing = QLatin1String(program);
            return false;
        }
    }
    // This helper is built with the tests and known by its path, so it is not looked up in PATH.
    if (!QFile::exists(QStringLiteral(SEATPOINTER_EXE))) {
        *missing = QStringLiteral("the seat's pointer (built with libwayland-dev)");
        return false;
    }
    return true;
}

WaylandSession::~WaylandSession()
{
    stop();
}

// On false, `why` says which step failed, and whatever was already started runs on until stop().
bool WaylandSession::start(const QVector<QSize> &outputSizes, QString *why)
{
    // In /tmp, not the test's own temporary folder: the compositor's account must
    // reach it.
    runtime = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/zorvel-wayland-XXXXXX"));
    if (!runtime->isValid()) {
        *why = QStringLiteral("no runtime folder");
        return false;
    }
    // With no borders, a window's rectangle in the tree has no frame in it.
    QString config = QStringLiteral("xwayland disable\ndefault_border none\ndefault_floating_border none\n");
    int x = 0;
    // Places the outputs side by side from left to right. Sizes 800x600 and 1024x768 give
    // HEADLESS-1 at position 0 0 and HEADLESS-2 at position 800 0.
    for (int i = 0; i < outputSizes.size(); ++i) {
        const QSize size = outputSizes.at(i);
        config += QStringLiteral("output HEADLESS-%1 mode %2x%3 position %4 0\n")
                      .arg(i + 1)
                      .arg(size.width())
                      .arg(size.height())
                      .arg(x);
        x += size.width();
    }
    const QString configPath = runtime->filePath(QStringLiteral("config"));
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) != config.toUtf8().size()) {
        *why = QStringLiteral("cannot write the compositor's configuration");
        return false;
    }
    // Flushes the text to disk before sway reads it.
    file.close();

    QStringList line;
    // Only root can switch accounts. For any other user sway runs as that user, who already owns
    // the folder.
    if (geteuid() == 0) {
        const passwd *entry = getpwnam(account);
        if (!entry
            || ::chown(QFile::encodeName(runtime->path()).constData(), entry->pw_uid, entry->pw_gid) != 0) {
            *why = QStringLiteral("no account %1 to run the compositor").arg(QLatin1String(account));
            return false;
        }
        line << QStringLiteral("runuser") << QStringLiteral("-u") << QLatin1String(account)
             << QStringLiteral("--");
    }
    // A clean environment: the test's own runtime folder and bus are not the
    // compositor's. No device of the machine is opened; the seat gets virtual
    // ones below.
    line << QStringLiteral("env") << QStringLiteral("-i") << QStringLiteral("HOME=") + runtime->path()
         << QStringLiteral("XDG_RUNTIME_DIR=") + runtime->path()
         << QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin") << QStringLiteral("LANG=C.UTF-8")
         << QStringLiteral("WLR_BACKENDS=headless") << QStringLiteral("WLR_RENDERER=pixman")
         << QStringLiteral("WLR_LIBINPUT_NO_DEVICES=1")
         << QStringLiteral("WLR_HEADLESS_OUTPUTS=%1").arg(outputSizes.size()) << QStringLiteral("sway")
         << QStringLiteral("-c") << configPath;
    compositor.setProcessChannelMode(QProcess::MergedChannels);
    // The first word is runuser for root and env for anyone else.
    compositor.start(line.first(), line.mid(1));
    if (!compositor.waitForStarted(10000)) {
        *why = QStringLiteral("sway: ") + compositor.errorString();
        return false;
    }
    // The order matters: the last two steps talk to sway through the sockets that the first one
    // finds. The chain stops at the first failure, which leaves its reason in `why`.
    return waitForSockets(why) && readOutputs(outputSizes, why) && startSeat(why);
}

bool WaylandSession::waitForSockets(QString *why)
{
    const QDir dir(runtime->path());
    const bool found = QTest::qWaitFor(
        [&] {
            // Ends the wait at once if sway has quit; the check after the wait turns that into a
            // failure.
            if (compositor.state() == QProcess::NotRunning)
                return true;
            // QDir lists sockets under its System filter. The expression takes wayland-1 but not a
            // name with a suffix, such as wayland-1.lock.
            const QStringList displays =
                dir.entryList({QStringLiteral("wayland-*")}, QDir::System).filter(QRegularExpression("^wayland-\\d+$"));
            const QStringList ipc = dir.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
            if (displays.isEmpty() || ipc.isEmpty())
                return false;
            waylandSocket = dir.filePath(displays.first());
            // From sway-ipc.65534.4321.sock the pid below is field 2, counted from 0: 4321. It is
            // kept because `compositor` may be the runuser process instead of sway itself.
            ipcSocket = dir.filePath(ipc.first());
            // sway-ipc.<uid>.<pid>.sock
            swayPid = ipc.first().section('.', 2, 2).toLongLong();
            return true;
        },
        20000);
    if (found && compositor.state() != QProcess::NotRunning)
        return true;
    *why = QStringLiteral("sway did not come up: ") + QString::fromLocal8Bit(compositor.readAll());
    return false;
}

bool WaylandSession::readOutputs(const QVector<QSize> &sizes, QString *why)
{
    const bool ready = QTest::qWaitFor(
        [&] {
            const QJsonArray list = json(*this, QStringLiteral("get_outputs")).array();
            // Built anew on each poll, so nothing from an earlier answer is counted again.
            QVector<Output> outputs(sizes.size());
            int matching = 0;
            for (const QJsonValue &value : list) {
                const QJsonObject object = value.toObject();
                const QString name = object.value(QStringLiteral("name")).toString();
                // "HEADLESS-2" gives 2 and so index 1. A part that is no number reads as 0 and
                // gives -1, which is refused below, as is a name with another prefix.
                const int index = name.section('-', 1).toInt() - 1;
                if (!name.startsWith(QLatin1String("HEADLESS-")) || index < 0 || index >= sizes.size())
                    continue;
                outputs[index] = Output{name, rectOf(object)};
                if (outputs[index].geometry.size() == sizes.at(index))
                    ++matching;
            }
            // Stored in the order of `sizes`, whatever order sway lists them in. After a timeout
            // it holds the last answer.
            reported = outputs;
            return matching == sizes.size();
        },
        20000);
    if (!ready)
        *why = QStringLiteral("the outputs are not those asked for");
    return ready;
}

bool WaylandSession::startSeat(QString *why)
{
    // A seat with no device offers its clients neither keyboard nor pointer.
    // wtype's keyboard and the cursor commands' events would then reach a window
    // only once it had bound the device that each brings, and a press sent before
    // that is lost: the window sees the key already down on entry and then only
    // its release. Devices that stay for the whole session are a desktop's seat.
    keyboard.setProcessEnvironment(environment());
    // The -s option makes wtype sleep, here for 1800000 ms or 30 minutes, and its virtual keyboard
    // exists for as long as it runs.
    keyboard.start(QStringLiteral("wtype"), {QStringLiteral("-s"), QLatin1String(keyboardHoldMs)});
    pointer.setProcessEnvironment(environment());
    // The pointer program runs until its standard input closes; QProcess holds that pipe open
    // until stop() closes it.
    pointer.start(QStringLiteral(SEATPOINTER_EXE), QStringList());
    if (!keyboard.waitForStarted(10000) || !pointer.waitForStarted(10000)) {
        *why = QStringLiteral("the seat's devices did not start");
        return false;
    }
    // Sway itself is asked for its devices, since a started process does not yet mean a device on
    // the seat. The wait also ends when either program quits, so both states are checked again
    // after it.
    const bool ready = QTest::qWaitFor(
        [&] {
            bool hasKeyboard = false, hasPointer = false;
            const QJsonArray inputs = json(*this, QStringLiteral("get_inputs")).array();
            for (const QJsonValue &value : inputs) {
                const QString type = value.toObject().value(QStringLiteral("type")).toString();
                hasKeyboard = hasKeyboard || type == QLatin1String("keyboard");
                hasPointer = hasPointer || type == QLatin1String("pointer");
            }
            return (hasKeyboard && hasPointer) || keyboard.state() == QProcess::NotRunning
                || pointer.state() == QProcess::NotRunning;
        },
        20000);
    if (ready && keyboard.state() != QProcess::NotRunning && pointer.state() != QProcess::NotRunning)
        return true;
    *why = QStringLiteral("the seat has no keyboard and pointer: ")
        + QString::fromLocal8Bit(keyboard.readAllStandardError() + pointer.readAllStandardError());
    return false;
}

void WaylandSession::stop()
{
    if (pointer.state() != QProcess::NotRunning) {
        // End of input is the pointer program's signal to destroy its device and leave; killing it
        // is the fallback.
        pointer.closeWriteChannel();
        if (!pointer.waitForFinished(5000)) {
            pointer.kill();
            pointer.waitForFinished(2000);
        }
    }
    if (keyboard.state() != QProcess::NotRunning) {
        // wtype is asleep and has nothing to save, so it is killed outright.
        keyboard.kill();
        keyboard.waitForFinished(2000);
    }
    if (compositor.state() != QProcess::NotRunning) {
        // Asks sway to exit over its own socket. If the sockets were never found this has no
        // effect, and the signals below follow after the wait.
        swaymsg({QStringLiteral("exit")});
        if (!compositor.waitForFinished(5000)) {
            // runuser passes the signal on to the compositor.
            compositor.terminate();
            if (!compositor.waitForFinished(5000)) {
                // runuser cannot pass SIGKILL on, so sway is killed by its own pid. The test for a
                // positive pid matters because kill() with 0 would signal this process's whole
                // group.
                if (swayPid > 0)
                    ::kill(pid_t(swayPid), SIGKILL);
                compositor.kill();
                compositor.waitForFinished(2000);
            }
        }
    }
    // The folder holds sway's sockets and its home, so it goes after sway has been dealt with.
    runtime.reset();
}

QProcessEnvironment WaylandSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "XAUTHORITY", "XSCREENSAVER_WINDOW"})
        env.remove(QLatin1String(name));
    // A path names the socket in the compositor's runtime folder; the client
    // keeps a runtime folder of its own.
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandSocket);
    // swaymsg finds the compositor through this variable.
    env.insert(QStringLiteral("SWAYSOCK"), ipcSocket);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    return env;
}

// Blocks for up to 20 seconds and returns -1 if the program did not start, crashed or ran over.
// `output` may be null; otherwise it is filled on failure too, with standard output alone.
int WaylandSession::run(const QString &program, const QStringList &arguments, QString *output) const
{
    ProgramRun client;
    client.environment = environment();
    client.timeoutMs = 20000;
    const int code = client.run(program, arguments);
    if (output)
        *output = client.text();
    return code;
}

int WaylandSession::swaymsg(const QStringList &arguments, QString *output) const
{
    return run(QStringLiteral("swaymsg"), arguments, output);
}

// `output` is an output's name, such as HEADLESS-1. A failed grab or unreadable data gives a null
// image.
QImage WaylandSession::screenshot(const QString &output) const
{
    ProgramRun grab;
    grab.environment = environment();
    grab.timeoutMs = 20000;
    if (grab.run(QStringLiteral("grim"), {QStringLiteral("-o"), output, QStringLiteral("-")}) != 0)
        return QImage();
    // One fixed format, whatever the PNG held, lets callers compare pixels directly.
    return QImage::fromData(grab.output, "PNG").convertToFormat(QImage::Format_RGB32);
}

// Rectangles are in the layout shared by all outputs: with a first output 800 wide, a window at
// the left edge of the second has x = 800. An empty result can mean no such window or a failed
// query.
QVector<QRect> WaylandSession::windows(const QString &appId) const
{
    QVector<QRect> found;
    collectWindows(json(*this, QStringLiteral("get_tree")).object(), appId, &found);
    return found;
}
