// The Windows Zorvel.scr under Wine follows the system's animation effects: with
// them off in the prefix, /s moves at the calm pace, on either surface.
#include "fieldonscreen.h"
#include "wine.h"

#include <QtTest>

namespace {

// Animation effects off in the prefix while it lives; on again after, so the tests
// that share the prefix find Windows' default.
class AnimationsOff
{
public:
    AnimationsOff(const Wine &wine, const XServer &x)
        : wine(wine)
        , x(x)
    {
        switched = wine.run(x, {QStringLiteral(ANIMATIONS_EXE), QStringLiteral("off")}) == 0;
    }
    ~AnimationsOff() { wine.run(x, {QStringLiteral(ANIMATIONS_EXE), QStringLiteral("on")}); }
    AnimationsOff(const AnimationsOff &) = delete;
    AnimationsOff &operator=(const AnimationsOff &) = delete;

    bool switched = false;

private:
    const Wine &wine;
    const XServer &x;
};

} // namespace

class TestWineCalm : public WineTestCase
{
    Q_OBJECT

private slots:
    void followsAnimationEffects_data()
    {
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        QTest::addColumn<bool>("animationsOff");
        QTest::addColumn<QString>("variable"); // ZORVEL_MOTION; null: unset
        QTest::addColumn<bool>("calm");
        for (const SurfaceChoice::Surface surface : allSurfaces()) {
            const char *on = surfaceName(surface);
            QTest::addRow("%s, animations off", on) << surface << true << QString() << true;
            QTest::addRow("%s, animations on", on) << surface << false << QString() << false;
        }
        QTest::newRow("GL widget, animations off, ZORVEL_MOTION=normal")
            << SurfaceChoice::Surface::Gl << true << QString("normal") << false;
    }
    void followsAnimationEffects()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        QFETCH(bool, animationsOff);
        QFETCH(QString, variable);
        QFETCH(bool, calm);
        XServer x;
        QVERIFY(x.startXvfb(640, 480));
        std::unique_ptr<AnimationsOff> off;
        if (animationsOff) {
            off = std::make_unique<AnimationsOff>(wine, x);
            QVERIFY(off->switched);
        }
        QProcessEnvironment env = wine.environment(x, surface);
        env.remove("ZORVEL_MOTION");
        if (!variable.isNull())
            env.insert("ZORVEL_MOTION", variable);
        ZorvelProcess zorvel(env, Wine::loader(), {Wine::zorvel(), "/s"});
        QVERIFY(zorvel.started());
        QByteArray why;
        QVERIFY2(waitForPace(x, QRect(0, 0, 640, 480), calm, &why),
                 why + "\n" + zorvel.errorOutput().toLocal8Bit());
        QCOMPARE(x.run("xdotool", {"key", "a"}), 0);
        QVERIFY(zorvel.waitForExit(10000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWineCalm)
#include "tst_winecalm.moc"
