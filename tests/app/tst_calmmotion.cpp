// The real Zorvel.scr moves its wave at the calm pace where the command line, the
// variable or the desktop asks for it, and at the normal pace otherwise: told apart
// by the wave phases that successive screenshots show, each an exact frame.
#include "fieldonscreen.h"
#include "fieldkernel.h"
#include "testhostprocess.h"
#include "testshots.h"
#include "xserver.h"
#include "zorvelprocess.h"

#include <QtTest>

namespace {

// How the field reaches the screen: the GL widget, or the image surface that a
// driver without what the widget needs gets (told by Mesa to hide it).
struct Surface
{
    QByteArray extensions; // MESA_EXTENSION_OVERRIDE
    QByteArray version;    // MESA_GL_VERSION_OVERRIDE
};

const Surface glSurface{};
const Surface imageSurface{"-GL_ARB_framebuffer_object", "1.4"};

// A phase the calm pace reaches at some frame.
bool isCalmPhase(int phase, int d)
{
    const int k = FieldKernel::calmSlowdown;
    const qint64 frame = (qint64(phase) * k + d - 1) / d;
    return qint64(d) * frame / k == phase;
}

// Screenshots of `area` until its phases tell the pace: the normal pace shows only
// multiples of d; the calm pace shows phases of its own, between them. False, with
// the reason, when a phase fits neither the expected pace nor time.
bool showsPace(const XServer &x, const QRect &area, bool calm, QByteArray *why)
{
    const int d = FieldKernel::waveStep(area.width());
    QVector<int> phases;
    bool between = false;
    *why = "no frame matched";
    QImage shot;
    const bool done = QTest::qWaitFor(
        [&] {
            shot = x.screenshot();
            const FieldOracle::Match m = FieldOracle::findPhase(shot, area, 0, 20000);
            if (!m.found)
                return false;
            const int p = m.frame;
            if (!phases.isEmpty() && p < phases.last()) {
                *why = "the phase went back";
                return true;
            }
            if (!phases.contains(p))
                phases << p;
            if (calm ? !isCalmPhase(p, d) : p % d != 0) {
                *why = "phase " + QByteArray::number(p) + " is not one of this pace";
                return true;
            }
            between = between || p % d != 0;
            return calm ? phases.size() >= 2 && between : phases.size() >= 5;
        },
        40000);
    QByteArray seen;
    for (int p : phases)
        seen += ' ' + QByteArray::number(p);
    *why += " (d " + QByteArray::number(d) + ", phases" + seen + ")";
    saveTestShot(shot);
    return done && (calm ? phases.size() >= 2 && between : phases.size() >= 5)
        && !why->startsWith("the phase") && !why->startsWith("phase ");
}

} // namespace

Q_DECLARE_METATYPE(Surface)

class TestCalmMotion : public QObject
{
    Q_OBJECT

private slots:
    void pace_data()
    {
        QTest::addColumn<Surface>("surface");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("variable"); // ZORVEL_MOTION; null: unset
        QTest::addColumn<bool>("desktopReduced");  // gtk-enable-animations=false
        QTest::addColumn<bool>("calm");
        const struct
        {
            const char *name;
            Surface surface;
        } surfaces[] = {{"gl", glSurface}, {"image", imageSurface}};
        for (const auto &s : surfaces) {
            auto row = [&](const char *what) -> QTestData & { return QTest::addRow("%s, %s", s.name, what); };
            row("/s") << s.surface << QStringList{"/s"} << QByteArray() << false << false;
            row("/s --calm") << s.surface << QStringList{"/s", "--calm"} << QByteArray() << false << true;
            row("--calm /S") << s.surface << QStringList{"--calm", "/S"} << QByteArray() << false << true;
            row("--root --calm") << s.surface << QStringList{"--root", "--calm"} << QByteArray() << false
                                 << true;
            row("/s, ZORVEL_MOTION=calm") << s.surface << QStringList{"/s"} << QByteArray("calm")
                                          << false << true;
            row("/s --calm, ZORVEL_MOTION=normal")
                << s.surface << QStringList{"/s", "--calm"} << QByteArray("normal") << false << false;
            row("/s, desktop animations off")
                << s.surface << QStringList{"/s"} << QByteArray() << true << true;
            row("/s, desktop off, ZORVEL_MOTION=normal")
                << s.surface << QStringList{"/s"} << QByteArray("normal") << true << false;
            row("/s, ZORVEL_MOTION=fast") << s.surface << QStringList{"/s"} << QByteArray("fast")
                                          << false << false;
        }
    }
    void pace()
    {
        QFETCH(Surface, surface);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, variable);
        QFETCH(bool, desktopReduced);
        QFETCH(bool, calm);

        XServer x;
        QVERIFY(x.startXvfb(640, 480));
        QProcessEnvironment env = x.environment();
        env.remove("MESA_EXTENSION_OVERRIDE");
        env.remove("MESA_GL_VERSION_OVERRIDE");
        if (!surface.extensions.isEmpty())
            env.insert("MESA_EXTENSION_OVERRIDE", surface.extensions);
        if (!surface.version.isEmpty())
            env.insert("MESA_GL_VERSION_OVERRIDE", surface.version);
        env.remove("ZORVEL_MOTION");
        if (!variable.isNull())
            env.insert("ZORVEL_MOTION", variable);
        // The desktop's settings are ours alone: none of the machine's.
        QTemporaryDir config;
        QVERIFY(config.isValid());
        env.insert("XDG_CONFIG_HOME", config.filePath("home"));
        env.insert("XDG_CONFIG_DIRS", config.filePath("system"));
        if (desktopReduced) {
            QVERIFY(QDir().mkpath(config.filePath("home/gtk-3.0")));
            QFile ini(config.filePath("home/gtk-3.0/settings.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[Settings]\ngtk-enable-animations=false\n");
        }

        std::unique_ptr<TestHostProcess> host;
        QRect area(0, 0, 640, 480);
        if (arguments.first() == "--root") {
            host = std::make_unique<TestHostProcess>(x);
            QVERIFY(host->started());
            env.insert("XSCREENSAVER_WINDOW", "0x" + QString::number(host->host, 16));
            area = host->area;
        }

        ZorvelProcess zorvel(env, ZORVEL_EXE, arguments);
        QVERIFY(zorvel.started());
        QByteArray why;
        QVERIFY2(showsPace(x, area, calm, &why), why + "\n" + zorvel.errorOutput().toLocal8Bit());

        if (host)
            QVERIFY(host->command("unmap-host"));
        else
            QCOMPARE(x.run("xdotool", {"key", "a"}), 0);
        QVERIFY(zorvel.waitForExit(5000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
        // A value it does not take is named in one line; the accepted ones in none.
        const QStringList lines = zorvel.errorOutput().split('\n').filter("ZORVEL_MOTION");
        const bool bad = !variable.isNull() && variable != "calm" && variable != "normal";
        QCOMPARE(lines.size(), bad ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestCalmMotion)
#include "tst_calmmotion.moc"
