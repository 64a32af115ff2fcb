// How the screen-saver daemons end and pause a display mode: xscreensaver sends
// SIGTERM when the monitor powers down, mate-screensaver SIGTERM when it throttles
// and SIGSTOP/SIGCONT around its unlock dialog; a terminal sends SIGINT and SIGHUP.
// The real program, in a display mode under the stand-in host and full screen.
#include "fieldonscreen.h"
#include "surfacecolumn.h"
#include "testhostprocess.h"
#include "xserver.h"
#include "zorvelprocess.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <csignal>
#include <memory>

namespace {

enum class Mode { DisplayMode, FullScreen };

// A private server with Zorvel drawing on it, in a session of its own
// (setsid runs it without a fork, so the session's id is its pid).
struct Run
{
    bool start(Mode mode, SurfaceChoice::Surface surface, bool calm = false)
    {
        if (!x.startXvfb(320, 260))
            return false;
        QStringList arguments{QStringLiteral(ZORVEL_EXE)};
        if (mode == Mode::DisplayMode) {
            host = std::make_unique<TestHostProcess>(x);
            if (!host->started())
                return false;
            area = host->area;
            arguments << "-window-id" << QString::number(host->host);
        } else {
            area = QRect(0, 0, 320, 260);
            arguments << "/s";
        }
        QProcessEnvironment env = x.environment();
        const QProcessEnvironment asked = surfaceVariables(surface);
        for (const QString &name : asked.keys())
            env.insert(name, asked.value(name));
        if (calm)
            env.insert("ZORVEL_MOTION", "calm");
        zorvel = std::make_unique<ZorvelProcess>(env, "setsid", arguments);
        return zorvel->started();
    }

    int phaseShown(int from, int to) const { return ::phaseShown(x, area, from, to); }

    XServer x;
    std::unique_ptr<TestHostProcess> host;
    std::unique_ptr<ZorvelProcess> zorvel;
    QRect area;
};

// The processes whose session is `session`, by pid.
QStringList inSession(qint64 session)
{
    QStringList found;
    const QStringList pids = QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs);
    for (const QString &pid : pids) {
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid pgrp session ...: comm may hold spaces.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 3 && fields.at(3).toLongLong() == session)
            found << pid + " " + line.mid(line.indexOf('('), line.lastIndexOf(')') - line.indexOf('(') + 1);
    }
    return found;
}

const char *modeName(Mode mode)
{
    return mode == Mode::DisplayMode ? "display mode" : "full screen";
}

} // namespace

Q_DECLARE_METATYPE(Mode)

class TestSignals : public QObject
{
    Q_OBJECT

private slots:
    void endsOnTheDaemonsSignals_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        const QVector<QPair<int, const char *>> signals_{
            {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
        for (const auto &signal : signals_)
            for (Mode mode : {Mode::DisplayMode, Mode::FullScreen})
                for (SurfaceChoice::Surface surface : allSurfaces())
                    QTest::addRow("%s, %s, %s", signal.second, modeName(mode), surfaceName(surface))
                        << signal.first << mode << surface;
    }
    void endsOnTheDaemonsSignals()
    {
        QFETCH(int, signal);
        QFETCH(Mode, mode);
        QFETCH(SurfaceChoice::Surface, surface);
        Run run;
        QVERIFY(run.start(mode, surface));
        QVERIFY2(run.phaseShown(0, 20000) >= 0, qPrintable(run.zorvel->errorOutput()));
        const qint64 pid = run.zorvel->pid();
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), signal), 0);
        // Generous: prompt is a fraction of a second, but the machine may be busy.
        QVERIFY2(run.zorvel->waitForExit(10000), "still running after the signal");
        // The signal's own end, or an orderly one with code 0 where it is handled.
        if (run.zorvel->crashed())
            QCOMPARE(run.zorvel->exitCode(), signal);
        else
            QCOMPARE(run.zorvel->exitCode(), 0);
        const QStringList left = inSession(pid);
        QVERIFY2(left.isEmpty(), qPrintable("left of its session: " + left.join(", ")));
    }

    // mate-screensaver's unlock dialog: stopped, then continued. The wave goes on
    // from where it stood, by the steps of its pace, with no catch-up for the time
    // it was stopped (75 frames in 3 s).
    void goesOnAfterAStop_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        QTest::addColumn<bool>("calm");
        for (Mode mode : {Mode::DisplayMode, Mode::FullScreen})
            for (SurfaceChoice::Surface surface : allSurfaces())
                for (bool calm : {false, true})
                    QTest::addRow("%s, %s, %s", modeName(mode), surfaceName(surface),
                                  calm ? "calm" : "normal")
                        << mode << surface << calm;
    }
    void goesOnAfterAStop()
    {
        QFETCH(Mode, mode);
        QFETCH(SurfaceChoice::Surface, surface);
        QFETCH(bool, calm);
        Run run;
        QVERIFY(run.start(mode, surface, calm));
        QByteArray why;
        const bool goesOn = ::goesOnAfterAStop(run.x, run.area, run.zorvel->pid(), calm, &why);
        qInfo("%s", why.constData());
        QVERIFY2(goesOn, why + '\n' + run.zorvel->errorOutput().toLocal8Bit());
        QVERIFY(run.zorvel->running());
        QCOMPARE(::kill(pid_t(run.zorvel->pid()), SIGTERM), 0);
        QVERIFY(run.zorvel->waitForExit(10000));
    }
};

QTEST_GUILESS_MAIN(TestSignals)
#include "tst_signals.moc"
