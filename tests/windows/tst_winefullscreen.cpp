// The Windows Zorvel.scr /s under Wine: qtmain's WinMain, the windows platform
// plugin and desktop OpenGL through Wine's opengl32, on private X servers.
#include "fieldonscreen.h"
#include "wine.h"

#include <QtTest>

class TestWineFullScreen : public WineTestCase
{
    Q_OBJECT

private:
    // A server of w x h with Zorvel.scr `argument` showing the field on all of it.
    bool startShowing(XServer &x, int width, int height, const QString &argument,
                      std::unique_ptr<ZorvelProcess> *zorvel,
                      SurfaceChoice::Surface surface = SurfaceChoice::Surface::Gl)
    {
        if (!x.startXvfb(width, height))
            return false;
        zorvel->reset(new ZorvelProcess(wine.environment(x, surface), Wine::loader(),
                                        {Wine::zorvel(), argument}));
        return (*zorvel)->started();
    }

private slots:
    void showsTheFieldAndEndsOnInput_data()
    {
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QStringList>("action");
        for (SurfaceChoice::Surface surface : allSurfaces()) {
            const char *on = surfaceName(surface);
            QTest::addRow("%s, /s, key press", on) << surface << "/s" << QStringList{"key", "a"};
            QTest::addRow("%s, /S, key press", on) << surface << "/S" << QStringList{"key", "space"};
            QTest::addRow("%s, /s, button press", on) << surface << "/s" << QStringList{"click", "1"};
            QTest::addRow("%s, /s, right button press", on)
                << surface << "/s" << QStringList{"click", "3"};
        }
    }
    void showsTheFieldAndEndsOnInput()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        QFETCH(QString, argument);
        QFETCH(QStringList, action);
        XServer x;
        std::unique_ptr<ZorvelProcess> zorvel;
        QVERIFY(startShowing(x, 320, 240, argument, &zorvel, surface));
        FieldOracle::Match match;
        QVERIFY2(waitForField(x, QRect(0, 0, 320, 240), &match),
                 mismatchText(match) + "\n" + zorvel->errorOutput().toLocal8Bit());
        QVERIFY(zorvel->running());
        QCOMPARE(x.run("xdotool", action), 0);
        QVERIFY(zorvel->waitForExit(10000));
        QVERIFY(!zorvel->crashed());
        QCOMPARE(zorvel->exitCode(), 0);
    }

    // Where the toolkit would call through a null OpenGL function: the same field,
    // drawn without OpenGL, the same end, and one line saying why.
    void oldOpenGLShowsTheFieldAndEndsOnAKey()
    {
        OldOpenGL oldOpenGL;
        XServer x;
        std::unique_ptr<ZorvelProcess> zorvel;
        QVERIFY(startShowing(x, 320, 240, "/s", &zorvel));
        FieldOracle::Match match;
        QVERIFY2(waitForField(x, QRect(0, 0, 320, 240), &match),
                 mismatchText(match) + "\n" + zorvel->errorOutput().toLocal8Bit());
        QVERIFY(zorvel->running());
        QCOMPARE(x.run("xdotool", {"key", "a"}), 0);
        QVERIFY(zorvel->waitForExit(10000));
        QVERIFY(!zorvel->crashed());
        QCOMPARE(zorvel->exitCode(), 0);
        const QStringList ours = zorvel->errorOutput().split('\n').filter("Zorvel:");
        QCOMPARE(ours.size(), 1);
        QVERIFY2(ours.first().contains("shader programs"), qPrintable(ours.first()));
    }

    void wheelKeepsItAndTheTwelfthMoveEnds()
    {
        XServer x;
        std::unique_ptr<ZorvelProcess> zorvel;
        QVERIFY(startShowing(x, 320, 240, "/s", &zorvel));
        FieldOracle::Match match;
        QVERIFY2(waitForField(x, QRect(0, 0, 320, 240), &match), mismatchText(match));
        // Wheel turns (X buttons 4 and 5) reach Windows programs as wheel messages.
        for (const char *button : {"4", "5", "4"}) {
            QCOMPARE(x.run("xdotool", {"click", button}), 0);
            zorvel->waitForExit(100);
        }
        QVERIFY(!zorvel->waitForExit(500));
        // Moves arrive one by one; the window tolerates eleven of them.
        for (int i = 0; i < 11; ++i) {
            QCOMPARE(x.run("xdotool", {"mousemove", QString::number(20 + 7 * i), "50"}), 0);
            zorvel->waitForExit(80);
        }
        QVERIFY(!zorvel->waitForExit(500));
        for (int i = 0; i < 30 && zorvel->running(); ++i) {
            x.run("xdotool", {"mousemove", QString::number(200 - 3 * i), "150"});
            zorvel->waitForExit(80);
        }
        QVERIFY(zorvel->waitForExit(10000));
        QCOMPARE(zorvel->exitCode(), 0);
    }

    void coversBothMonitors()
    {
        XServer x;
        if (!x.startDualHead(320, 240))
            QSKIP("Xorg with the dummy driver cannot start here");
        ZorvelProcess zorvel(wine.environment(x), Wine::loader(), {Wine::zorvel(), "/s"});
        QVERIFY(zorvel.started());
        FieldOracle::Match left, right;
        QVERIFY2(waitForField(x, QRect(0, 0, 320, 240), &left), "left: " + mismatchText(left));
        QVERIFY2(waitForField(x, QRect(320, 0, 320, 240), &right), "right: " + mismatchText(right));
        QCOMPARE(x.run("xdotool", {"key", "space"}), 0);
        QVERIFY(zorvel.waitForExit(10000));
        QCOMPARE(zorvel.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWineFullScreen)
#include "tst_winefullscreen.moc"
