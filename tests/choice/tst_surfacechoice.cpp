// The choice between the GL widget and the image surface, as a plain function of
// what the probe finds and of ZORVEL_RENDERER, the answer kept between runs, and the
// process's own choice on this display (the test run's Xvfb, without direct rendering).
#include "directrendering.h"
#include "scopedenv.h"
#include "stderrcapture.h"
#include "surfacecache.h"
#include "surfacechoice.h"
#include "zorvelprobe.h"

#include <QRegularExpression>
#include <QtTest>
#include <memory>
#include <vector>

using SurfaceChoice::Findings;
using SurfaceChoice::Surface;

Q_DECLARE_METATYPE(Findings)

namespace {

// One start's choice: ZORVEL_RENDERER as it had it (null: unset), and what it chose,
// printed and took.
struct Start
{
    QByteArray value;
    Surface surface = Surface::Image;
    QStringList lines; // each found in one line of ours on stderr, in order; no entry, no line
    QString how;       // the frame log's way: "no direct rendering", "as kept", or "" (probed or asked)
};

Findings hardware()
{
    Findings found;
    found.version = QStringLiteral("4.6 (Compatibility Profile) Mesa 22.3.6");
    found.renderer = QStringLiteral("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)");
    return found;
}

Findings withRenderer(const QString &renderer)
{
    Findings found = hardware();
    found.renderer = renderer;
    return found;
}

Findings llvmpipe()
{
    return withRenderer(QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"));
}

Findings lacking(bool framebuffers, bool shaders, Findings found = llvmpipe())
{
    found.framebuffers = framebuffers;
    found.shaders = shaders;
    found.version = QStringLiteral("1.4 Mesa 22.3.6");
    return found;
}

Findings shallow(int depth, Findings found = hardware())
{
    found.depth = depth;
    return found;
}

Findings noContext()
{
    Findings found;
    found.context = false;
    return found;
}

} // namespace

Q_DECLARE_METATYPE(Start)

class TestSurfaceChoice : public QObject
{
    Q_OBJECT

private slots:
    void choose_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<Findings>("found");
        QTest::addColumn<Surface>("surface");
        // Each entry is found in one line of stderr, in order; no entry, no line.
        QTest::addColumn<QStringList>("lines");
        const Surface gl = Surface::Gl, image = Surface::Image;
        const QStringList none;
        const QString badValue = "is not one of auto, gl, raster";

        // Renderers, asked for nothing.
        QTest::newRow("hardware driver") << "" << hardware() << gl << none;
        QTest::newRow("llvmpipe") << "" << llvmpipe() << image << none;
        QTest::newRow("softpipe") << "" << withRenderer("softpipe") << image << none;
        QTest::newRow("swrast, old Mesa") << "" << withRenderer("Software Rasterizer") << image << none;
        QTest::newRow("swrast by name") << "" << withRenderer("Mesa swrast") << image << none;
        QTest::newRow("Windows' GDI Generic") << "" << withRenderer("GDI Generic") << image << none;
        QTest::newRow("WARP behind D3D12")
            << "" << withRenderer("D3D12 (Microsoft Basic Render Driver)") << image << none;
        QTest::newRow("a GPU named like nothing soft")
            << "" << withRenderer("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << gl << none;
        QTest::newRow("no renderer string") << "" << withRenderer(QString()) << gl << none;

        // Depths: below 24 bits the image surface, without a word unless gl was asked.
        QTest::newRow("16 bits") << "" << shallow(16) << image << none;
        QTest::newRow("15 bits") << "auto" << shallow(15) << image << none;
        QTest::newRow("30 bits") << "" << shallow(30) << gl << none;
        QTest::newRow("16 bits, gl asked") << "gl" << shallow(16) << image
                                           << QStringList{"a screen of 16 bits"};

        // Missing features: the image surface, and the line that names them.
        QTest::newRow("no framebuffer objects")
            << "" << lacking(false, true, hardware()) << image
            << QStringList{"OpenGL 1.4 Mesa 22.3.6 lacks framebuffer objects; drawing without OpenGL"};
        QTest::newRow("no OpenGL 2.0")
            << "" << lacking(true, false, hardware()) << image
            << QStringList{"lacks shader programs (OpenGL 2.0); drawing without OpenGL"};
        QTest::newRow("neither, on llvmpipe")
            << "" << lacking(false, false) << image
            << QStringList{"lacks framebuffer objects and shader programs (OpenGL 2.0)"};
        QTest::newRow("no context") << "" << noContext() << image
                                    << QStringList{"no OpenGL context could be made"};

        // The override's values.
        QTest::newRow("AUTO, llvmpipe") << "AUTO" << llvmpipe() << image << none;
        QTest::newRow("gl on llvmpipe") << "gl" << llvmpipe() << gl << none;
        QTest::newRow("GL with spaces on llvmpipe") << " GL " << llvmpipe() << gl << none;
        QTest::newRow("gl, hardware") << "gl" << hardware() << gl << none;
        QTest::newRow("gl where framebuffers lack")
            << "gl" << lacking(false, true) << image << QStringList{"lacks framebuffer objects"};
        QTest::newRow("gl without a context")
            << "gl" << noContext() << image << QStringList{"no OpenGL context could be made"};
        QTest::newRow("raster, hardware") << "raster" << hardware() << image << none;
        QTest::newRow("raster, nothing lacking said") << "raster" << lacking(false, false) << image
                                                      << none;
        QTest::newRow("raster, 16 bits") << "raster" << shallow(16) << image << none;

        // Values it does not know: one line naming the accepted ones, then as auto.
        QTest::newRow("bad value, hardware")
            << "opengl" << hardware() << gl
            << QStringList{"ZORVEL_RENDERER=opengl " + badValue};
        QTest::newRow("bad value, llvmpipe") << "software" << llvmpipe() << image
                                             << QStringList{badValue};
        QTest::newRow("bad value and a missing feature")
            << "1" << lacking(false, true, hardware()) << image
            << QStringList{badValue, "lacks framebuffer objects"};
        QTest::newRow("bad value, 16 bits") << "gles" << shallow(16) << image
                                            << QStringList{badValue};
    }
    void choose()
    {
        QFETCH(QString, value);
        QFETCH(Findings, found);
        QFETCH(Surface, surface);
        QFETCH(QStringList, lines);
        // As a start prints them: the value's line, then the display's.
        QStringList shown;
        const SurfaceChoice::Request asked = SurfaceChoice::request(value, &shown);
        const SurfaceChoice::Choice choice = SurfaceChoice::choose(asked, found);
        shown += choice.lines;
        QCOMPARE(choice.surface, surface);
        QCOMPARE(shown.size(), lines.size());
        for (int k = 0; k < lines.size(); ++k) {
            QVERIFY2(shown.at(k).startsWith("Zorvel: "), qPrintable(shown.at(k)));
            QVERIFY2(shown.at(k).contains(lines.at(k)), qPrintable(shown.at(k)));
        }
    }

    // What a run keeps for the next: the image surface with its lines, per display
    // and driver; a GL answer is never kept, and forgets an image answer before it.
    void keepsOnlyTheImageSurface_data()
    {
        QTest::addColumn<QVector<bool>>("choices"); // image or not, run after run
        QTest::addColumn<bool>("otherDriver");      // asked under other driver variables
        QTest::addColumn<bool>("known");
        QTest::newRow("nothing kept yet") << QVector<bool>{} << false << false;
        QTest::newRow("image") << QVector<bool>{true} << false << true;
        QTest::newRow("GL widget") << QVector<bool>{false} << false << false;
        QTest::newRow("image, then GL widget") << QVector<bool>{true, false} << false << false;
        QTest::newRow("GL widget, then image") << QVector<bool>{false, true} << false << true;
        QTest::newRow("image, other driver") << QVector<bool>{true} << true << false;
    }
    void keepsOnlyTheImageSurface()
    {
        QFETCH(QVector<bool>, choices);
        QFETCH(bool, otherDriver);
        QFETCH(bool, known);
        // The folder is the test's own (testhome.cpp); each row starts from none.
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/zorvel";
        QVERIFY(QDir(folder).removeRecursively());
        // A display name with the settings' separators in it.
        const QString display = SurfaceCache::displayKey("xcb", "unix/host:1.0", 24, {});
        const QStringList lines{"Zorvel: OpenGL 1.4 lacks shader programs (OpenGL 2.0); drawing "
                                "without OpenGL"};
        for (bool image : choices)
            SurfaceCache::remember(display, image, image ? lines : QStringList());
        const QString asked = otherDriver
            ? SurfaceCache::displayKey("xcb", "unix/host:1.0", 24, {"GALLIUM_DRIVER=softpipe"})
            : display;
        QStringList found;
        QCOMPARE(SurfaceCache::knowsImage(asked, &found), known);
        if (known)
            QCOMPARE(found, lines);
        // Another display's answer is its own.
        QVERIFY(!SurfaceCache::knowsImage(SurfaceCache::displayKey("xcb", ":2", 24, {}), &found));
    }

    // chosen() start after start on one display: the request's line only in the
    // start that has the value, in every way of choosing; a kept answer's reasons
    // again in each start that uses it. A preload (VirtualGL's) picks the driver.
    void choosesOnThisDisplay_data()
    {
        QTest::addColumn<QByteArrayList>("driver");  // NAME=value each; every other such variable unset
        QTest::addColumn<QStringList>("kept");       // kept for the display before the first start
        QTest::addColumn<QVector<Start>>("starts");
        const Surface gl = Surface::Gl, image = Surface::Image;
        const QStringList none;
        const QString bad = "is not one of auto, gl, raster";
        const QString direct = "no direct rendering", kept = "as kept", probed;
        const QByteArrayList software{"LIBGL_ALWAYS_SOFTWARE=1"};
        const QByteArrayList virtualGl{"LD_PRELOAD=libdlfaker.so:libvglfaker.so"};
        const QString lacks = "Zorvel: OpenGL 1.4 Mesa 22.3.6 lacks shader programs (OpenGL 2.0); "
                              "drawing without OpenGL";

        QTest::newRow("unset") << QByteArrayList{} << none
                               << QVector<Start>{{QByteArray(), image, none, direct}};
        QTest::newRow("empty") << QByteArrayList{} << none
                               << QVector<Start>{{"", image, none, direct}};
        QTest::newRow("Auto with spaces") << QByteArrayList{} << none
                                          << QVector<Start>{{" Auto ", image, none, direct}};
        QTest::newRow("unknown value")
            << QByteArrayList{} << none
            << QVector<Start>{{"OpenGL", image, {"ZORVEL_RENDERER=OpenGL " + bad}, direct}};
        QTest::newRow("RASTER") << QByteArrayList{} << none
                                << QVector<Start>{{"RASTER", image, none, probed}};
        QTest::newRow("Gl") << QByteArrayList{} << none << QVector<Start>{{"Gl", gl, none, probed}};
        QTest::newRow("kept, unknown value, then unset")
            << software << none
            << QVector<Start>{{"opengl", image, {"ZORVEL_RENDERER=opengl " + bad}, probed},
                              {QByteArray(), image, none, kept}};
        QTest::newRow("kept, then an unknown value")
            << software << none
            << QVector<Start>{{"", image, none, probed},
                              {"Soft", image, {"ZORVEL_RENDERER=Soft " + bad}, kept}};
        QTest::newRow("kept, unknown values in turn")
            << software << none
            << QVector<Start>{{"opengl", image, {"ZORVEL_RENDERER=opengl " + bad}, probed},
                              {"x", image, {"ZORVEL_RENDERER=x " + bad}, kept},
                              {"", image, none, kept}};
        QTest::newRow("kept with its reason")
            << software << QStringList{lacks}
            << QVector<Start>{{"bogus", image, {"ZORVEL_RENDERER=bogus " + bad, lacks}, kept},
                              {QByteArray(), image, {lacks}, kept}};
        QTest::newRow("kept, not for a request")
            << software << QStringList{lacks}
            << QVector<Start>{{"GL", gl, none, probed}, {"", image, {lacks}, kept}};
        QTest::newRow("VirtualGL's preload")
            << virtualGl << none
            << QVector<Start>{{"", image, none, probed}, {"", image, none, kept}};
        QTest::newRow("VirtualGL's preload, unknown value")
            << virtualGl << none
            << QVector<Start>{{"vgl", image, {"ZORVEL_RENDERER=vgl " + bad}, probed}};
        QTest::newRow("a preload of nothing")
            << QByteArrayList{"LD_PRELOAD= : "} << none
            << QVector<Start>{{"", image, none, direct}};
    }
    void choosesOnThisDisplay()
    {
        QFETCH(QByteArrayList, driver);
        QFETCH(QStringList, kept);
        QFETCH(QVector<Start>, starts);
        if (DirectRendering::offered() != DirectRendering::Offer::None)
            QSKIP("the display offers direct rendering; these rows are for one without, as Xvfb");
        std::vector<std::unique_ptr<ScopedEnv>> variables;
        for (const QString &variable : SurfaceCache::driverVariables())
            variables.push_back(
                std::make_unique<ScopedEnv>(variable.section('=', 0, 0).toLatin1(), QByteArray()));
        for (const QByteArray &variable : driver) {
            const int equals = variable.indexOf('=');
            variables.push_back(std::make_unique<ScopedEnv>(variable.left(equals).constData(),
                                                            variable.mid(equals + 1)));
        }
        const ScopedEnv log("ZORVEL_FRAME_LOG", "1");
        QVERIFY(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                     + "/zorvel")
                    .removeRecursively());
        if (!kept.isEmpty())
            SurfaceCache::remember(SurfaceCache::currentDisplay(), true, kept);
        const QRegularExpression chosenLine("^surface (gl|image) chosen in \\d+ ms(?:, (.*))?$");
        for (int k = 0; k < starts.size(); ++k) {
            const Start &start = starts.at(k);
            const ScopedEnv renderer("ZORVEL_RENDERER", start.value);
            SurfaceChoice::forgetChosen();
            StderrCapture capture;
            const Surface surface = SurfaceChoice::chosen();
            const QStringList printed = QString::fromLocal8Bit(capture.text()).split('\n');
            const QByteArray where = QByteArray("start ") + QByteArray::number(k + 1) + ":\n"
                                     + printed.join('\n').toLocal8Bit();
            QVERIFY2(surface == start.surface, where);
            const QStringList ours = printed.filter(QRegularExpression("^Zorvel: "));
            QVERIFY2(ours.size() == start.lines.size(), where);
            for (int n = 0; n < ours.size(); ++n)
                QVERIFY2(ours.at(n).contains(start.lines.at(n)), where);
            const QStringList logged = printed.filter(chosenLine);
            QVERIFY2(logged.size() == 1, where);
            QCOMPARE(chosenLine.match(logged.first()).captured(2), start.how);
        }
        SurfaceChoice::forgetChosen();
    }
};

QTEST_MAIN(TestSurfaceChoice)
#include "tst_surfacechoice.moc"
