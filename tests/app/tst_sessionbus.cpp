// The real Zorvel.scr and the D-Bus session bus: with none in the environment
// (a startx session, xscreensaver), the toolkit would autolaunch one that
// outlives the program; with one there, Zorvel must still use it.
#include "fieldonscreen.h"
#include "testhostprocess.h"
#include "programrun.h"
#include "xserver.h"
#include "xwindows.h"
#include "zorvelprocess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/types.h>

namespace {

// dbus-launch and the daemon it starts keep the X display they were launched
// for in their environment; that tells ours from any other on the machine,
// except those left over from an earlier server of the same number, which
// `existing` names.
QList<qint64> busProcessesOn(const QString &display, const QList<qint64> &existing = {})
{
    QList<qint64> found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (!number || existing.contains(id))
            continue;
        QFile comm("/proc/" + pid + "/comm");
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QByteArray name = comm.readAll().trimmed();
        if (name != "dbus-launch" && name != "dbus-daemon")
            continue;
        QFile environ("/proc/" + pid + "/environ");
        if (environ.open(QIODevice::ReadOnly)
            && environ.readAll().split('\0').contains("DISPLAY=" + display.toLocal8Bit()))
            found.append(id);
    }
    return found;
}

// A bus of the test's own, stopped when the object goes; at `socket` if given.
class SessionBus
{
public:
    // At `socket`: the session's default place would leave its socket file in /tmp.
    explicit SessionBus(const QString &socket)
    {
        const QStringList arguments{QStringLiteral("--session"), QStringLiteral("--nofork"),
                                    QStringLiteral("--print-address=1"),
                                    "--address=unix:path=" + socket};
        daemon.start(QStringLiteral("dbus-daemon"), arguments);
        // Quiet for a while is not the end: a busy machine may take seconds to start it.
        QDeadlineTimer deadline(10000);
        while (!daemon.canReadLine() && !deadline.hasExpired()) {
            if (!daemon.waitForReadyRead(200) && daemon.state() == QProcess::NotRunning)
                break;
        }
        address = daemon.readLine().trimmed();
    }
    ~SessionBus()
    {
        daemon.terminate();
        if (!daemon.waitForFinished(5000)) {
            daemon.kill();
            daemon.waitForFinished(2000);
        }
    }

    // The process ids of the bus's clients.
    QList<qint64> clientPids() const
    {
        QList<qint64> pids;
        const QString names = call(QStringLiteral("ListNames"), {});
        QRegularExpression unique(QStringLiteral("string \"(:[0-9.]+)\""));
        for (auto it = unique.globalMatch(names); it.hasNext();) {
            const QString reply = call(QStringLiteral("GetConnectionUnixProcessID"),
                                       {"string:" + it.next().captured(1)});
            const QRegularExpressionMatch pid =
                QRegularExpression(QStringLiteral("uint32 (\\d+)")).match(reply);
            if (pid.hasMatch())
                pids.append(pid.captured(1).toLongLong());
        }
        return pids;
    }

    QByteArray address;

private:
    QString call(const QString &method, const QStringList &arguments) const
    {
        ProgramRun send;
        send.timeoutMs = 10000;
        send.run(QStringLiteral("dbus-send"),
                 QStringList{"--bus=" + QString::fromLatin1(address), "--print-reply",
                             "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus." + method}
                     + arguments);
        return send.text();
    }

    QProcess daemon;
};

} // namespace

class TestSessionBus : public QObject
{
    Q_OBJECT

private slots:
    // Every mode, with no bus in the environment (unset or empty): no bus is
    // started for its display, while it runs or after it has ended.
    void startsNoBus_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("empty");
        QTest::newRow("full screen") << QStringList{"/s"} << false;
        QTest::newRow("display mode") << QStringList{"-root"} << false;
        QTest::newRow("display mode, variable empty") << QStringList{"-root"} << true;
        QTest::newRow("settings dialog") << QStringList{} << false;
    }
    void startsNoBus()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, empty);
        XServer x;
        QVERIFY(x.startXvfb(320, 260));
        const QList<qint64> existing = busProcessesOn(x.display());
        TestHostProcess host(x);
        QVERIFY(host.started());
        QProcessEnvironment env = x.environment();
        if (empty)
            env.insert("DBUS_SESSION_BUS_ADDRESS", "");
        else
            env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.insert("XSCREENSAVER_WINDOW", QString::number(host.host));
        // No user bus either: a runtime folder with no socket in it.
        env.insert("XDG_RUNTIME_DIR", emptyRuntime.path());
        ZorvelProcess zorvel(env, ZORVEL_EXE, arguments);
        QVERIFY(zorvel.started());
        // Shown means the toolkit is up, its D-Bus attempts included.
        FieldOracle::Match match;
        if (arguments.isEmpty())
            QCOMPARE(x.run("xdotool", {"search", "--sync", "--onlyvisible", "--class", "."}), 0);
        else
            QVERIFY2(waitForField(x, arguments.first() == "/s" ? QRect(0, 0, 320, 260) : host.area,
                                  &match),
                     mismatchText(match));
        QVERIFY(zorvel.running());
        const QList<qint64> running = busProcessesOn(x.display(), existing);
        // Ended as a screen saver is, from outside.
        QCOMPARE(::kill(pid_t(zorvel.pid()), SIGTERM), 0);
        QVERIFY(zorvel.waitForExit(5000));
        QTest::qWait(300);
        const QList<qint64> after = busProcessesOn(x.display(), existing);
        // What a failed run started for this display goes with it.
        for (qint64 pid : running + after)
            ::kill(pid_t(pid), SIGTERM);
        QVERIFY2(running.isEmpty() && after.isEmpty(),
                 qPrintable(QString("%1 bus processes while running, %2 after")
                                .arg(running.size())
                                .arg(after.size())));
    }

    // A bus that is there is used as before.
    void usesABusThatIsThere()
    {
        XServer x;
        QVERIFY(x.startXvfb(320, 260));
        const QList<qint64> existing = busProcessesOn(x.display());
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        SessionBus bus(folder.filePath("bus"));
        QVERIFY(bus.address.startsWith("unix:"));
        QProcessEnvironment variables;
        variables.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLatin1(bus.address));
        ZorvelProcess zorvel(x, {"/s"}, variables);
        QVERIFY(zorvel.started());
        FieldOracle::Match match;
        QVERIFY2(waitForField(x, QRect(0, 0, 320, 260), &match), mismatchText(match));
        // The toolkit may connect after the first frame.
        QTRY_VERIFY_WITH_TIMEOUT(bus.clientPids().contains(zorvel.pid()), 10000);
        QVERIFY(busProcessesOn(x.display(), existing).isEmpty());
    }

    // No address, but the user's bus at $XDG_RUNTIME_DIR/bus, where libdbus
    // looks first (a startx session on a system with a user bus): used.
    void usesTheUserBus()
    {
        XServer x;
        QVERIFY(x.startXvfb(640, 480));
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        SessionBus bus(runtime.filePath("bus"));
        QVERIFY(bus.address.startsWith("unix:"));
        QProcessEnvironment env = x.environment();
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        ZorvelProcess zorvel(env, ZORVEL_EXE, {"/c"});
        QVERIFY(zorvel.started());
        QVERIFY(!findWindow(x, "^Settings$").isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(bus.clientPids().contains(zorvel.pid()), 10000);
    }

    // What Zorvel starts (the handler of the About link) gets the variable as
    // the user had it, whatever Zorvel does about buses for itself.
    void programsItStartsGetTheUsersAddress_data()
    {
        QTest::addColumn<QByteArray>("address"); // null: unset
        QTest::addColumn<bool>("userBus");
        QTest::newRow("no bus at all") << QByteArray() << false;
        QTest::newRow("variable empty, no bus") << QByteArray("") << false;
        QTest::newRow("the user bus") << QByteArray() << true;
    }
    void programsItStartsGetTheUsersAddress()
    {
        QFETCH(QByteArray, address);
        QFETCH(bool, userBus);
        XServer x;
        QVERIFY(x.startXvfb(640, 480));
        const QList<qint64> existing = busProcessesOn(x.display());
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        std::unique_ptr<SessionBus> bus;
        if (userBus)
            bus = std::make_unique<SessionBus>(runtime.filePath("bus"));
        // Stands in for the desktop's handler and writes down the address it got.
        const QString seen = runtime.filePath("seen");
        QFile handler(runtime.filePath("xdg-open"));
        QVERIFY(handler.open(QIODevice::WriteOnly));
        handler.write("#!/bin/sh\nprintf '%s' \"${DBUS_SESSION_BUS_ADDRESS-(unset)}\" > '"
                      + seen.toLocal8Bit() + ".part' && mv '" + seen.toLocal8Bit() + ".part' '"
                      + seen.toLocal8Bit() + "'\n");
        handler.close();
        QVERIFY(handler.setPermissions(handler.permissions() | QFile::ExeOwner));

        QProcessEnvironment env = x.environment();
        if (address.isNull())
            env.remove("DBUS_SESSION_BUS_ADDRESS");
        else
            env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLatin1(address));
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("PATH", runtime.path() + ':' + env.value("PATH"));
        ZorvelProcess zorvel(env, ZORVEL_EXE, {"/c"});
        QVERIFY(zorvel.started());
        // By keyboard: About is the settings' second button, the link the About
        // dialog's first stop.
        const QString settings = findWindow(x, "^Settings$");
        QVERIFY(!settings.isEmpty());
        QCOMPARE(x.run("xdotool", {"windowfocus", "--sync", settings, "key", "Tab", "space"}), 0);
        const QString about = findWindow(x, "^About");
        QVERIFY(!about.isEmpty());
        QCOMPARE(x.run("xdotool", {"windowfocus", "--sync", about, "key", "Tab", "Return"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(seen), 10000);
        QFile record(seen);
        QVERIFY(record.open(QIODevice::ReadOnly));
        QCOMPARE(record.readAll(), address.isNull() ? QByteArray("(unset)") : address);
        QVERIFY(busProcessesOn(x.display(), existing).isEmpty());
    }

private:
    QTemporaryDir emptyRuntime;
};

QTEST_GUILESS_MAIN(TestSessionBus)
#include "tst_sessionbus.moc"
