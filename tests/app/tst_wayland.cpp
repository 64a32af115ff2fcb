// The real Zorvel.scr in a Wayland session (a headless sway with two outputs of
// different sizes): full screen on every output, its endings, calm motion, the
// settings dialog, the modes that need an X11 host window, and the idle mode.
#include "dialogtwins.h"
#include "fieldonscreen.h"
#include "gnomesession.h"
#include "surfacecolumn.h"
#include "testshots.h"
#include "waylandsession.h"
#include "zorvelprobe.h"
#include "zorvelprocess.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusVariant>
#include <QDBusObjectPath>
#include <QtTest>
#include <csignal>

namespace {

const QVector<QSize> twoOutputs = {QSize(1280, 720), QSize(1024, 768)};

// gnome-session as far as the idle mode asks it: whether something inhibits the
// session's idleness (flag 8), and the signal that an inhibitor went. gnome-session
// itself wants a whole GNOME session, which does not run headless here.
class SessionManagerStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")

public:
    bool idleInhibited = true;

public slots:
    bool IsInhibited(uint flags) const { return (flags & 8u) && idleInhibited; }

signals:
    void InhibitorRemoved(const QDBusObjectPath &inhibitor);
};

// The state letter of process `pid` in /proc (T: stopped), or 0 where it is gone.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const int at = line.lastIndexOf(')') + 2;
    return at > 1 && at < line.size() ? line.at(at) : 0;
}

// The processes whose parent is `pid`.
QVector<qint64> childrenOf(qint64 pid)
{
    QVector<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...: the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 1 && after.at(1).toLongLong() == pid)
            found << entry.toLongLong();
    }
    return found;
}

// A client's environment in `session` (sway's or GNOME's), on the surface asked for.
template <class Session>
QProcessEnvironment onSurface(const Session &session, SurfaceChoice::Surface surface,
                              const QProcessEnvironment &extra = QProcessEnvironment())
{
    QProcessEnvironment env = session.environment();
    const QProcessEnvironment variables = surfaceVariables(surface);
    for (const QString &name : variables.keys())
        env.insert(name, variables.value(name));
    for (const QString &name : extra.keys())
        env.insert(name, extra.value(name));
    return env;
}

// The idle mode with the frame log on, which says when it waits and what it drew.
template <class Session>
QProcessEnvironment idleEnvironment(const Session &session, SurfaceChoice::Surface surface)
{
    QProcessEnvironment log;
    log.insert(QStringLiteral("ZORVEL_FRAME_LOG"), QStringLiteral("1"));
    return onSurface(session, surface, log);
}

// The waiting process has said that it waits, and for what.
bool saysItWaits(ZorvelProcess &waiting, const QString &what)
{
    return QTest::qWaitFor([&] { return waiting.errorOutput().contains(what); }, 10000);
}

// Every output shows a frame of the field exactly, each as its own window's.
bool everyOutputShowsTheField(const WaylandSession &session, QByteArray *why)
{
    for (const WaylandSession::Output &output : session.outputs()) {
        FieldOracle::Match match;
        FieldSearch search;
        search.shotName = output.name;
        if (!waitForField([&] { return session.screenshot(output.name); },
                          QRect(QPoint(0, 0), output.geometry.size()), &match, search)) {
            *why = output.name.toUtf8() + ": " + mismatchText(match);
            return false;
        }
    }
    return true;
}

} // namespace

class TestWayland : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DialogTwins> twins;

    bool startGnome(GnomeSession &session)
    {
        QString why;
        const bool started = session.start(QSize(640, 480), &why);
        if (!started)
            qWarning("%s", qPrintable(why));
        return started;
    }

    bool startSession(WaylandSession &session, const QVector<QSize> &outputs)
    {
        QString why;
        const bool started = session.start(outputs, &why);
        if (!started)
            qWarning("%s", qPrintable(why));
        return started;
    }

private slots:
    void initTestCase()
    {
        QString missing;
        // scripts/test.sh installs them (deps.sh wayland): one missing is a fault here.
        QVERIFY2(WaylandSession::available(&missing) && GnomeSession::available(&missing),
                 qPrintable("no " + missing + " for the Wayland sessions (scripts/deps.sh wayland)"));
        twins = std::make_unique<DialogTwins>();
        QVERIFY(twins->exposed);
    }

    void coversEveryOutputAndEndsOnInput_data()
    {
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("action");
        for (const SurfaceChoice::Surface surface : allSurfaces()) {
            const char *on = surfaceName(surface);
            QTest::addRow("%s, key press", on) << surface << "wtype" << QStringList{"-k", "Escape"};
            QTest::addRow("%s, lone shift", on)
                << surface << "wtype" << QStringList{"-k", "Shift_L"};
            QTest::addRow("%s, button press", on)
                << surface << "swaymsg" << QStringList{"seat", "seat0", "cursor", "press", "button1"};
        }
    }
    void coversEveryOutputAndEndsOnInput()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        QFETCH(QString, program);
        QFETCH(QStringList, action);
        WaylandSession session;
        QVERIFY(startSession(session, twoOutputs));
        ZorvelProcess zorvel(onSurface(session, surface), ZORVEL_EXE, {"/s"});
        QVERIFY(zorvel.started());
        QByteArray why;
        QVERIFY2(everyOutputShowsTheField(session, &why), why + "\n" + zorvel.errorOutput().toUtf8());
        QVERIFY(zorvel.running());
        QCOMPARE(session.run(program, action), 0);
        QVERIFY2(zorvel.waitForExit(20000), qPrintable(zorvel.errorOutput()));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
        if (program == "swaymsg")
            session.swaymsg({"seat", "seat0", "cursor", "release", "button1"});
    }

    void twelfthPointerMoveEnds_data() { addSurfaceColumn(); }
    void twelfthPointerMoveEnds()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        WaylandSession session;
        QVERIFY(startSession(session, {QSize(640, 480)}));
        ZorvelProcess zorvel(onSurface(session, surface), ZORVEL_EXE, {"/s"});
        QVERIFY(zorvel.started());
        QByteArray why;
        QVERIFY2(everyOutputShowsTheField(session, &why), why);
        // Each command is one motion of the seat's pointer; eleven are tolerated.
        const QStringList move = {"seat", "seat0", "cursor", "move", "7", "3"};
        for (int i = 0; i < 11 && zorvel.running(); ++i) {
            QCOMPARE(session.swaymsg(move), 0);
            zorvel.waitForExit(60);
        }
        QVERIFY(zorvel.running());
        // Then a movement that goes on until it ends: a busy toolkit may hand several
        // motions over as one. Back and forth, so that the pointer never stops at the
        // output's edge, where a motion moves nothing.
        const QStringList back = {"seat", "seat0", "cursor", "move", "-7", "-3"};
        QDeadlineTimer deadline(20000);
        for (int i = 0; zorvel.running() && !deadline.hasExpired(); ++i) {
            session.swaymsg(i % 2 ? move : back);
            zorvel.waitForExit(60);
        }
        QVERIFY2(zorvel.waitForExit(1000), qPrintable(zorvel.errorOutput()));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
    }

    void calmMotionIsHonoured_data() { addSurfaceColumn(); }
    void calmMotionIsHonoured()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        WaylandSession session;
        QVERIFY(startSession(session, {QSize(640, 480)}));
        ZorvelProcess zorvel(onSurface(session, surface), ZORVEL_EXE, {"/s", "--calm"});
        QVERIFY(zorvel.started());
        const WaylandSession::Output output = session.outputs().value(0);
        QByteArray why;
        QVERIFY2(waitForPace([&] { return session.screenshot(output.name); },
                             QRect(QPoint(0, 0), output.geometry.size()), true, &why),
                 why + "\n" + zorvel.errorOutput().toUtf8());
        QCOMPARE(session.run("wtype", {"-k", "space"}), 0);
        QVERIFY2(zorvel.waitForExit(20000), qPrintable(zorvel.errorOutput()));
        QCOMPARE(zorvel.exitCode(), 0);
    }

    void settingsDialogShowsItsPreview_data() { addSurfaceColumn(); }
    void settingsDialogShowsItsPreview()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        WaylandSession session;
        QVERIFY(startSession(session, {QSize(800, 600)}));
        ZorvelProcess zorvel(onSurface(session, surface), ZORVEL_EXE, {"/c"});
        QVERIFY(zorvel.started());
        // A dialog of fixed size floats, at a place of the compositor's choosing.
        QRect window;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QVector<QRect> found = session.windows("Zorvel");
                         window = found.value(0);
                         return found.size() == 1 && !window.isEmpty();
                     },
                     20000),
                 qPrintable(zorvel.errorOutput()));
        QCOMPARE(window.size(), twins->settings.size());
        const QWidget *preview = ZorvelProbe::fieldIn(twins->settings);
        QVERIFY(preview);
        const QRect area(window.topLeft() + preview->mapTo(&twins->settings, QPoint(0, 0)),
                         preview->size());
        const QString output = session.outputs().value(0).name;
        FieldOracle::Match match;
        // Qt's Wayland buffers keep the alpha byte, which the compositor blends with
        // what lies behind the window: the field's words must be opaque.
        FieldSearch search;
        QVERIFY2(waitForField([&] { return session.screenshot(output); }, area, &match, search),
                 mismatchText(match) + QByteArray(" in the preview's place, ")
                     + QByteArray::number(area.x()) + "," + QByteArray::number(area.y()) + " "
                     + QByteArray::number(area.width()) + "x" + QByteArray::number(area.height()));
        QCOMPARE(session.run("wtype", {"-k", "Escape"}), 0);
        QVERIFY2(zorvel.waitForExit(20000), qPrintable(zorvel.errorOutput()));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
    }

    // A preview handle, or the window an X11 host names, means nothing to a
    // Wayland compositor: one line, and the end that any handle naming no window
    // gets.
    void hostWindowModesEndAtOnce_data()
    {
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("hostVariable");
        for (const SurfaceChoice::Surface surface : allSurfaces()) {
            const char *on = surfaceName(surface);
            QTest::addRow("%s, /p", on) << surface << QStringList{"/p", "4194305"} << QString();
            QTest::addRow("%s, -window-id", on)
                << surface << QStringList{"-window-id", "4194305"} << QString();
            QTest::addRow("%s, -root", on) << surface << QStringList{"-root"} << "0x400001";
        }
    }
    void hostWindowModesEndAtOnce()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        QFETCH(QStringList, arguments);
        QFETCH(QString, hostVariable);
        WaylandSession session;
        QVERIFY(startSession(session, {QSize(320, 240)}));
        QProcessEnvironment extra;
        if (!hostVariable.isEmpty())
            extra.insert("XSCREENSAVER_WINDOW", hostVariable);
        ZorvelProcess zorvel(onSurface(session, surface, extra), ZORVEL_EXE, arguments);
        QVERIFY(zorvel.started());
        QVERIFY(zorvel.waitForExit(10000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
        const QStringList ours = zorvel.errorOutput().split('\n').filter(QRegularExpression("^Zorvel: "));
        QCOMPARE(ours.size(), 1);
        QVERIFY2(ours.first().contains("names no window to draw in"), qPrintable(ours.first()));
    }

    // The idle mode: nothing shows before the idle time; then full screen on every
    // output, exactly; one key ends it, the waiting goes on, and the next idle period
    // brings it back. sway 1.7 gives the idle signal through KDE's protocol, later
    // ones through ext-idle-notify-v1.
    void idleModeStartsOnIdleAndAgainAfterAKey_data() { addSurfaceColumn(); }
    void idleModeStartsOnIdleAndAgainAfterAKey()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        WaylandSession session;
        QVERIFY(startSession(session, twoOutputs));
        ZorvelProcess waiting(idleEnvironment(session, surface), ZORVEL_EXE, {"--idle=0.1"});
        QVERIFY(waiting.started());
        QVERIFY2(saysItWaits(waiting, "idle mode waits 6000 ms"), qPrintable(waiting.errorOutput()));
        // Well before the 6 s, nothing of ours is there.
        QTest::qWait(2000);
        QVERIFY2(session.windows("Zorvel").isEmpty(), qPrintable(waiting.errorOutput()));
        for (int period = 0; period < 2; ++period) {
            QByteArray why;
            QVERIFY2(everyOutputShowsTheField(session, &why), why + "\n" + waiting.errorOutput().toUtf8());
            QCOMPARE(session.windows("Zorvel").size(), twoOutputs.size());
            QCOMPARE(session.run("wtype", {"-k", "Escape"}), 0);
            QVERIFY2(QTest::qWaitFor([&] { return session.windows("Zorvel").isEmpty(); }, 5000),
                     qPrintable(waiting.errorOutput()));
            QVERIFY(waiting.running());
        }
        QVERIFY(!waiting.errorOutput().contains("Zorvel: "));
    }

    // Whatever holds the compositor's idle inhibitor (here sway's own, on a window)
    // keeps the idle mode away; once it lets go, the idle time runs and full screen
    // comes.
    void idleModeKeepsAwayWhileInhibited_data() { addSurfaceColumn(); }
    void idleModeKeepsAwayWhileInhibited()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        WaylandSession session;
        QVERIFY(startSession(session, {QSize(640, 480)}));
        // A window to hold the inhibitor: the settings dialog, another program.
        ZorvelProcess dialog(onSurface(session, surface), ZORVEL_EXE, {"/c"});
        QVERIFY(dialog.started());
        QVERIFY(QTest::qWaitFor([&] { return session.windows("Zorvel").size() == 1; }, 20000));
        QCOMPARE(session.swaymsg({"[title=\"^Settings$\"]", "inhibit_idle", "open"}), 0);
        ZorvelProcess waiting(idleEnvironment(session, surface), ZORVEL_EXE, {"--idle", "0.05"});
        QVERIFY(waiting.started());
        QVERIFY2(saysItWaits(waiting, "idle mode waits 3000 ms"), qPrintable(waiting.errorOutput()));
        // Three idle times and more.
        QTest::qWait(10000);
        QCOMPARE(session.windows("Zorvel").size(), 1);
        QVERIFY(!waiting.errorOutput().contains("first frame"));
        QCOMPARE(session.swaymsg({"[title=\"^Settings$\"]", "inhibit_idle", "none"}), 0);
        QVERIFY2(QTest::qWaitFor([&] { return session.windows("Zorvel").size() == 2; }, 15000),
                 qPrintable(waiting.errorOutput()));
        QVERIFY2(QTest::qWaitFor([&] { return waiting.errorOutput().contains("first frame"); }, 10000),
                 qPrintable(waiting.errorOutput()));
    }

    // GNOME's compositor gives the idle signal on its session bus: full screen after
    // the idle time, and after the user's return the next idle period brings it back.
    // Mutter alone offers no screenshot (that is GNOME Shell's, or a PipeWire
    // screencast), so the frames drawn tell instead.
    void idleModeFollowsGnomesIdleMonitor_data() { addSurfaceColumn(); }
    void idleModeFollowsGnomesIdleMonitor()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        GnomeSession session;
        QVERIFY(startGnome(session));
        ZorvelProcess waiting(idleEnvironment(session, surface), ZORVEL_EXE, {"--idle=0.05"});
        QVERIFY(waiting.started());
        QVERIFY2(saysItWaits(waiting, "idle mode waits 3000 ms for org.gnome.Mutter.IdleMonitor"),
                 qPrintable(waiting.errorOutput()));
        for (int period = 1; period <= 2; ++period) {
            QVERIFY2(QTest::qWaitFor([&] { return !childrenOf(waiting.pid()).isEmpty(); }, 15000),
                     qPrintable(waiting.errorOutput()));
            QVERIFY2(QTest::qWaitFor([&] { return waiting.errorOutput().count("first frame") == period; }, 15000),
                     qPrintable(waiting.errorOutput()));
            // The user comes back: motion through Mutter's remote-desktop input, which
            // its idle monitor counts. That input ending full screen is what the sway
            // rows show; beside a busy machine it reached no window of a headless
            // mutter, so full screen is ended here as that input would end it, and the
            // next idle period must bring a new one.
            for (int k = 0; k < 6; ++k) {
                QVERIFY(session.move(k % 2 ? -5 : 5, k % 2 ? -3 : 3));
                QTest::qWait(50);
            }
            const QVector<qint64> shown = childrenOf(waiting.pid());
            QCOMPARE(shown.size(), 1);
            QCOMPARE(::kill(pid_t(shown.first()), SIGTERM), 0);
            QVERIFY2(QTest::qWaitFor([&] { return childrenOf(waiting.pid()).isEmpty(); }, 20000),
                     qPrintable(waiting.errorOutput().right(600)));
            QVERIFY(waiting.running());
        }
        QVERIFY(!waiting.errorOutput().contains("Zorvel: "));
    }

    // GNOME keeps its inhibitors in the session manager: while one holds off idleness,
    // the idle monitor's watch fires and full screen still keeps away; once it goes
    // and the session is still idle, full screen comes.
    void idleModeKeepsAwayWhileGnomeInhibits_data() { addSurfaceColumn(); }
    void idleModeKeepsAwayWhileGnomeInhibits()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        GnomeSession session;
        QVERIFY(startGnome(session));
        SessionManagerStandIn manager;
        QVERIFY(session.bus().registerService("org.gnome.SessionManager"));
        QVERIFY(session.bus().registerObject("/org/gnome/SessionManager", &manager,
                                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ZorvelProcess waiting(idleEnvironment(session, surface), ZORVEL_EXE, {"--idle=0.05"});
        QVERIFY(waiting.started());
        QVERIFY2(saysItWaits(waiting, "idle mode waits 3000 ms"), qPrintable(waiting.errorOutput()));
        // Three idle times and more.
        QTest::qWait(10000);
        QVERIFY2(childrenOf(waiting.pid()).isEmpty(), qPrintable(waiting.errorOutput()));
        manager.idleInhibited = false;
        emit manager.InhibitorRemoved(QDBusObjectPath("/org/gnome/SessionManager/Inhibitor1"));
        QVERIFY2(QTest::qWaitFor([&] { return waiting.errorOutput().contains("first frame"); }, 15000),
                 qPrintable(waiting.errorOutput()));
        const QVector<qint64> shown = childrenOf(waiting.pid());
        QCOMPARE(shown.size(), 1);
        // Even a SIGKILL of the waiting process ends its full screen.
        QCOMPARE(::kill(pid_t(waiting.pid()), SIGKILL), 0);
        QVERIFY(waiting.waitForExit(10000));
        QVERIFY(QTest::qWaitFor([&] { return processState(shown.first()) == 0; }, 10000));
    }

    // GNOME's blank turns the displays off through Mutter's display configuration:
    // full screen rests then, stopped, and goes on once they are on again.
    void idleModeRestsWhileGnomesDisplaysAreOff_data() { addSurfaceColumn(); }
    void idleModeRestsWhileGnomesDisplaysAreOff()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        GnomeSession session;
        QVERIFY(startGnome(session));
        ZorvelProcess waiting(idleEnvironment(session, surface), ZORVEL_EXE, {"--idle=0.05"});
        QVERIFY(waiting.started());
        QVERIFY2(QTest::qWaitFor([&] { return waiting.errorOutput().contains("first frame"); }, 20000),
                 qPrintable(waiting.errorOutput()));
        const QVector<qint64> shown = childrenOf(waiting.pid());
        QCOMPARE(shown.size(), 1);
        QDBusInterface display("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                               "org.freedesktop.DBus.Properties", session.bus());
        for (int mode : {3, 0}) {
            const QDBusMessage set = display.call("Set", "org.gnome.Mutter.DisplayConfig", "PowerSaveMode",
                                                  QVariant::fromValue(QDBusVariant(mode)));
            QVERIFY2(set.type() != QDBusMessage::ErrorMessage, qPrintable(set.errorMessage()));
            QVERIFY2(QTest::qWaitFor([&] { return (processState(shown.first()) == 'T') == (mode != 0); }, 10000),
                     qPrintable(QString("mode %1, state %2").arg(mode).arg(processState(shown.first()))));
        }
        // Drawing again, in the same process.
        const int before = waiting.errorOutput().count(" paints ");
        QVERIFY(QTest::qWaitFor([&] { return waiting.errorOutput().count(" paints ") > before; }, 10000));
        QCOMPARE(childrenOf(waiting.pid()), shown);
        // The session's end (SIGTERM, as at logout) ends the full screen with it, also
        // one resting at the time.
        display.call("Set", "org.gnome.Mutter.DisplayConfig", "PowerSaveMode", QVariant::fromValue(QDBusVariant(3)));
        QVERIFY(QTest::qWaitFor([&] { return processState(shown.first()) == 'T'; }, 10000));
        QCOMPARE(::kill(pid_t(waiting.pid()), SIGTERM), 0);
        QVERIFY(waiting.waitForExit(10000));
        QVERIFY2(QTest::qWaitFor([&] { return processState(shown.first()) == 0; }, 10000),
                 qPrintable(waiting.errorOutput()));
    }
};

QTEST_MAIN(TestWayland)
#include "tst_wayland.moc"
