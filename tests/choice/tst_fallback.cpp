// The real Zorvel.scr where OpenGL is software (llvmpipe, as here), where it cannot
// compose the GL widget (Mesa told to hide what that needs), and on a screen of 16
// bits, or on a screen wider than the driver allows, choosing its surface itself or
// asked for the GL widget: every window shows the field, input and hosts end it as
// always, and a missing driver feature or a refused window is named once.
#include "dialogtwins.h"
#include "fieldonscreen.h"
#include "scopedenv.h"
#include "surfacecache.h"
#include "testhostprocess.h"
#include "xserver.h"
#include "xwindows.h"
#include "zorvelprobe.h"
#include "zorvelprocess.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// Colour bits a screen of `depth` keeps: the top 5, 6 and 5 of each channel at 16.
QRgb keptBits(int depth)
{
    return depth == 16 ? 0xf8fcf8 : 0xffffff;
}

bool waitForFieldBits(const XServer &x, const QRect &area, QRgb bits, FieldOracle::Match *match)
{
    FieldSearch search;
    search.bits = bits;
    return waitForField(x, area, match, search);
}

// Qt 6 declares X11's Display globally, hence the longer name.
struct TestDisplay
{
    int depth;
    QByteArray extensions; // MESA_EXTENSION_OVERRIDE
    QByteArray version;    // MESA_GL_VERSION_OVERRIDE
    QByteArray renderer;   // ZORVEL_RENDERER
    QString lacking;       // expected in the one line on stderr; empty: no line
    QByteArray surface;    // the surface chosen, as the frame log names it
    QSize screen{320, 240}; // full screen's
};

void addDisplays()
{
    QTest::addColumn<TestDisplay>("display");
    // Each display both as the program chooses and with the GL widget asked for.
    for (const QByteArray &renderer : {QByteArray(), QByteArray("gl")}) {
        const char *asked = renderer.isEmpty() ? "auto" : "gl asked";
        QTest::addRow("%s, OpenGL 1.4 without ARB framebuffer objects", asked)
            << TestDisplay{24, "-GL_ARB_framebuffer_object", "1.4", renderer,
                       "shader programs (OpenGL 2.0)", "image"};
        QTest::addRow("%s, OpenGL 2.1 without any framebuffer objects", asked)
            << TestDisplay{24, "-GL_ARB_framebuffer_object -GL_EXT_framebuffer_object", "2.1",
                       renderer, "framebuffer objects", "image"};
        QTest::addRow("%s, 16-bit screen", asked)
            << TestDisplay{16, QByteArray(), QByteArray(), renderer,
                       renderer.isEmpty() ? QString() : QString("a screen of 16 bits"), "image"};
        // llvmpipe with everything: software, so the image surface unless gl is asked.
        QTest::addRow("%s, llvmpipe", asked)
            << TestDisplay{24, QByteArray(), QByteArray(), renderer, QString(),
                       renderer.isEmpty() ? "image" : "gl"};
    }
}

bool start(XServer &x, const TestDisplay &display, int width, int height, int dpi = 96)
{
    QStringList extra;
    if (display.depth != 24)
        extra << "-screen" << "0" << QStringLiteral("%1x%2x%3").arg(width).arg(height).arg(display.depth);
    return x.startXvfb(width, height, dpi, extra);
}

QProcessEnvironment environment(const XServer &x, const TestDisplay &display)
{
    QProcessEnvironment env = x.environment();
    env.remove("MESA_EXTENSION_OVERRIDE");
    env.remove("MESA_GL_VERSION_OVERRIDE");
    env.remove("ZORVEL_RENDERER");
    env.insert("ZORVEL_FRAME_LOG", "1");
    if (!display.renderer.isEmpty())
        env.insert("ZORVEL_RENDERER", display.renderer);
    if (!display.extensions.isEmpty())
        env.insert("MESA_EXTENSION_OVERRIDE", display.extensions);
    if (!display.version.isEmpty())
        env.insert("MESA_GL_VERSION_OVERRIDE", display.version);
    return env;
}

// Exactly one line of ours on stderr, naming what the driver lacks; none where it
// lacks nothing, and none of the toolkit's about a framebuffer it could not make.
// The frame log names the surface that drew.
void checkReport(const QString &errors, const TestDisplay &display)
{
    QVERIFY2(errors.contains(QString("surface %1 chosen").arg(QString(display.surface))),
             qPrintable(errors));
    QVERIFY2(!errors.contains("QOpenGLFramebufferObject"), qPrintable(errors));
    const QStringList ours = errors.split('\n').filter("Zorvel:");
    if (display.lacking.isEmpty()) {
        QVERIFY2(ours.isEmpty(), qPrintable(errors));
        return;
    }
    QCOMPARE(ours.size(), 1);
    QVERIFY2(ours.first().contains(display.lacking), qPrintable(errors));
}

// A key ends full screen, which exits 0.
void endWithAKey(const XServer &x, ZorvelProcess &zorvel)
{
    QCOMPARE(x.run("xdotool", {"key", "a"}), 0);
    QVERIFY(zorvel.waitForExit(5000));
    QVERIFY(!zorvel.crashed());
    QCOMPARE(zorvel.exitCode(), 0);
}

} // namespace

Q_DECLARE_METATYPE(TestDisplay)

class TestFallback : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DialogTwins> twins;

private slots:
    void initTestCase()
    {
        twins = std::make_unique<DialogTwins>();
        QVERIFY(twins->exposed);
    }

    // Displays of one number share a kept answer: a case that stops half-way (with a
    // stale answer, say) must not leave it to the next. Nor may the twins' choice in
    // this process, which keeps one under a preload of the run.
    void init()
    {
        QVERIFY(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                     + "/zorvel")
                    .removeRecursively());
    }

    void fullScreenShowsTheFieldAndEndsOnAKey_data()
    {
        addDisplays();
        // Wider than the driver's largest texture and framebuffer (16384 on llvmpipe):
        // the GL widget is chosen, the driver refuses it, and the window draws
        // without OpenGL instead of staying black.
        QTest::newRow("gl asked, a screen wider than the driver allows")
            << TestDisplay{24, QByteArray(), QByteArray(), "gl",
                       "17000x240 pixels; this window draws without OpenGL", "gl", QSize(17000, 240)};
    }
    void fullScreenShowsTheFieldAndEndsOnAKey()
    {
        QFETCH(TestDisplay, display);
        XServer x;
        QVERIFY(start(x, display, display.screen.width(), display.screen.height()));
        ZorvelProcess zorvel(environment(x, display), ZORVEL_EXE, {"/s"});
        QVERIFY(zorvel.started());
        FieldOracle::Match match;
        QVERIFY2(waitForFieldBits(x, QRect(QPoint(0, 0), display.screen), keptBits(display.depth), &match),
                 mismatchText(match) + "\n" + zorvel.errorOutput().toLocal8Bit());
        QVERIFY(zorvel.running());
        endWithAKey(x, zorvel);
        checkReport(zorvel.errorOutput(), display);
    }

    // The second start on a display, with the answer the first kept: no probe
    // before the first frame, the same surface, field and line. A surface asked
    // for is neither kept nor taken from what was kept; nor is the answer of a
    // display without direct rendering (Xvfb's), which needs no probe, unless a
    // variable picks or changes the driver (the overrides here, or the preload the
    // program inherits from a sanitized run).
    void secondStartDrawsFromTheKeptAnswer_data() { addDisplays(); }
    void secondStartDrawsFromTheKeptAnswer()
    {
        QFETCH(TestDisplay, display);
        const bool preload =
            !SurfaceCache::driverVariables().filter(QRegularExpression("^LD_PRELOAD=")).isEmpty();
        const bool keeps = display.renderer.isEmpty()
                           && (preload || !display.extensions.isEmpty() || !display.version.isEmpty());
        XServer x;
        QVERIFY(start(x, display, 320, 240));
        for (const char *run : {"probed", "as kept"}) {
            ZorvelProcess zorvel(environment(x, display), ZORVEL_EXE, {"/s"});
            QVERIFY(zorvel.started());
            FieldOracle::Match match;
            QVERIFY2(waitForFieldBits(x, QRect(0, 0, 320, 240), keptBits(display.depth), &match),
                     mismatchText(match) + "\n" + zorvel.errorOutput().toLocal8Bit());
            endWithAKey(x, zorvel);
            checkReport(zorvel.errorOutput(), display);
            QCOMPARE(zorvel.errorOutput().contains("as kept"), keeps && run == QByteArray("as kept"));
        }
    }

    // A kept answer gone stale (here a line no probe would print) draws the image
    // surface once, and the run that used it probes again for the next. A variable
    // that picks the driver makes Xvfb's choice one that is probed and kept.
    void staleAnswerIsPutRight()
    {
        XServer x;
        QVERIFY(x.startXvfb(320, 240));
        // Set here, so that the key has the run's own driver variables (a preload) too.
        const ScopedEnv driver("LIBGL_ALWAYS_SOFTWARE", "1");
        const QString file =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
            + "/zorvel/surface.ini";
        // Kept the program's own way: a key with a path in it (the preload) needs the
        // same escaping as the program gives it.
        SurfaceCache::remember(
            SurfaceCache::displayKey("xcb", x.display(), 24, SurfaceCache::driverVariables()), true,
            {"Zorvel: stale"});
        QVERIFY(QFile::exists(file));
        QProcessEnvironment env = x.environment();
        env.insert("ZORVEL_FRAME_LOG", "1");
        ZorvelProcess zorvel(env, ZORVEL_EXE, {"/s"});
        QVERIFY(zorvel.started());
        FieldOracle::Match match;
        QVERIFY2(waitForField(x, QRect(0, 0, 320, 240), &match), mismatchText(match));
        // Printed before the first frame, but read from the pipe only as events run.
        QVERIFY2(QTest::qWaitFor([&] { return zorvel.errorOutput().contains("Zorvel: stale"); },
                                 10000),
                 qPrintable(zorvel.errorOutput()));
        QVERIFY(QTest::qWaitFor(
            [&] {
                QFile read(file);
                return read.open(QIODevice::ReadOnly) && !read.readAll().contains("stale");
            },
            30000));
        QVERIFY(zorvel.running());
        endWithAKey(x, zorvel);
    }

    // Where OpenGL cannot change the choice, its driver is never loaded, neither at the
    // start nor for a later check. Xvfb offers no direct rendering, so OpenGL there is
    // software: the image surface, and nothing to keep. A driver variable (as a
    // VirtualGL user's preload would be) makes the display's word not enough; then the
    // request or the depth alone still decide. Xorg registers DRI2 even with its dummy
    // driver: OpenGL is asked there, finds llvmpipe, and the answer is kept.
    void loadsTheDriverOnlyWhereItMatters_data()
    {
        QTest::addColumn<bool>("dummy"); // Xorg's dummy driver, not Xvfb
        QTest::addColumn<int>("depth");
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("driverVariable");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("kept");
        QTest::newRow("Xvfb, no direct rendering")
            << false << 24 << QByteArray() << false << false << false;
        QTest::newRow("Xvfb, raster asked, a driver variable")
            << false << 24 << QByteArray("raster") << true << false << false;
        QTest::newRow("Xvfb, 16-bit screen, a driver variable")
            << false << 16 << QByteArray() << true << false << true;
        QTest::newRow("Xorg's dummy driver, DRI2")
            << true << 24 << QByteArray() << false << true << true;
    }
    void loadsTheDriverOnlyWhereItMatters()
    {
        QFETCH(bool, dummy);
        QFETCH(int, depth);
        QFETCH(QByteArray, renderer);
        QFETCH(bool, driverVariable);
        QFETCH(bool, loads);
        QFETCH(bool, kept);
        const QString keptFile =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/zorvel";
        QVERIFY(QDir(keptFile).removeRecursively());
        const TestDisplay display{depth, QByteArray(), QByteArray(), renderer, QString(), "image"};
        XServer x;
        QVERIFY(dummy ? x.startDummy(320, 240) : start(x, display, 320, 240));
        QProcessEnvironment env = environment(x, display);
        for (const QString &variable : SurfaceCache::driverVariables())
            env.remove(variable.section('=', 0, 0));
        if (driverVariable)
            env.insert("GALLIUM_DRIVER", "llvmpipe");
        // In a sanitized run: Mesa's DRI2 path leaves a block to the process's end in a
        // module it has unloaded by then, which no suppression can name. Our code is
        // leak-checked in the other rows.
        if (dummy && env.contains("ASAN_OPTIONS"))
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        ZorvelProcess zorvel(env, ZORVEL_EXE, {"/s"});
        QVERIFY(zorvel.started());
        FieldOracle::Match match;
        QVERIFY2(waitForFieldBits(x, QRect(0, 0, 320, 240), keptBits(depth), &match),
                 mismatchText(match));
        QVERIFY2(QTest::qWaitFor(
                     [&] { return zorvel.errorOutput().contains("surface image chosen in"); }, 10000),
                 qPrintable(zorvel.errorOutput()));
        QCOMPARE(zorvel.errorOutput().contains("no direct rendering"), !dummy && !driverVariable);
        // Past the check that follows a kept answer's start by 3 s.
        QTest::qWait(4500);
        QVERIFY(zorvel.running());
        QFile maps(QString("/proc/%1/maps").arg(zorvel.pid()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        for (const char *driver : {"libGLX_mesa", "swrast_dri", "libgallium", "libLLVM"})
            QVERIFY2(!mapped.contains(driver) || loads, driver);
        QCOMPARE(mapped.contains("libGLX_mesa"), loads);
        QCOMPARE(QFile::exists(keptFile + "/surface.ini"), kept);
        endWithAKey(x, zorvel);
    }

    // The same refusal in a host wider than the driver allows, as a display mode's
    // window on a wide screen is: the preview's twin on the image surface takes the host.
    void tooWidePreviewShowsTheFieldAndEndsWithItsHost()
    {
        const TestDisplay display{24, QByteArray(), QByteArray(), "gl",
                              "17000x200 pixels; this window draws without OpenGL", "gl"};
        XServer x;
        QVERIFY(start(x, display, 17100, 260));
        TestHostProcess host(x);
        QVERIFY(host.started());
        QVERIFY(host.command("resize 17000 200"));
        ZorvelProcess zorvel(environment(x, display), ZORVEL_EXE, {"/p", QString::number(host.host)});
        QVERIFY(zorvel.started());
        FieldOracle::Match match;
        QVERIFY2(waitForField(x, QRect(host.area.topLeft(), QSize(17000, 200)), &match),
                 mismatchText(match) + "\n" + zorvel.errorOutput().toLocal8Bit());
        QVERIFY(zorvel.running());
        QVERIFY(host.command("unmap-host"));
        QVERIFY(zorvel.waitForExit(5000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
        checkReport(zorvel.errorOutput(), display);
    }

    void dialogPreviewShowsTheField_data() { addDisplays(); }
    void dialogPreviewShowsTheField()
    {
        QFETCH(TestDisplay, display);
        XServer x;
        QVERIFY(start(x, display, 800, 600, twins->settings.logicalDpiX()));
        ZorvelProcess zorvel(environment(x, display), ZORVEL_EXE, {"/c"});
        QVERIFY(zorvel.started());
        const QString settings = findWindow(x, "^Settings$");
        QVERIFY2(!settings.isEmpty(), qPrintable(zorvel.errorOutput()));
        const QRect window = windowGeometry(x, settings);
        QCOMPARE(window.size(), twins->settings.size());
        const QWidget *preview = ZorvelProbe::fieldIn(twins->settings);
        QVERIFY(preview);
        const QRect area(window.topLeft() + preview->mapTo(&twins->settings, QPoint(0, 0)),
                         preview->size());
        FieldOracle::Match match;
        QVERIFY2(waitForFieldBits(x, area, keptBits(display.depth), &match), mismatchText(match));
        QCOMPARE(pressKey(x, settings, "Escape"), 0);
        QVERIFY(zorvel.waitForExit(5000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
        checkReport(zorvel.errorOutput(), display);
    }

    void previewShowsTheFieldAndEndsWithItsHost_data() { addDisplays(); }
    void previewShowsTheFieldAndEndsWithItsHost()
    {
        QFETCH(TestDisplay, display);
        XServer x;
        QVERIFY(start(x, display, 320, 260));
        TestHostProcess host(x);
        QVERIFY(host.started());
        ZorvelProcess zorvel(environment(x, display), ZORVEL_EXE,
                             {"/p", QString::number(host.host)});
        QVERIFY(zorvel.started());
        FieldOracle::Match match;
        QVERIFY2(waitForFieldBits(x, host.area, keptBits(display.depth), &match),
                 mismatchText(match));
        QVERIFY(zorvel.running());
        QVERIFY(host.command("unmap-host"));
        QVERIFY(zorvel.waitForExit(5000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
        checkReport(zorvel.errorOutput(), display);
    }
};

QTEST_MAIN(TestFallback)
#include "tst_fallback.moc"
