// The real Zorvel.scr /s on private X servers: what a user sees and how it ends.
#include "failingthreads.h"
#include "fieldonscreen.h"
#include "surfacecolumn.h"
#include "xserver.h"
#include "zorvelprocess.h"

#include <QtTest>

class TestFullScreen : public QObject
{
    Q_OBJECT

private slots:
    void showsTheFieldAndEndsOnInput_data()
    {
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        QTest::addColumn<QStringList>("action");
        for (const SurfaceChoice::Surface surface : allSurfaces()) {
            const char *on = surfaceName(surface);
            QTest::addRow("%s, key press", on) << surface << QStringList{"key", "a"};
            QTest::addRow("%s, lone shift", on) << surface << QStringList{"key", "shift"};
            QTest::addRow("%s, button press", on) << surface << QStringList{"click", "1"};
        }
    }
    void showsTheFieldAndEndsOnInput()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        QFETCH(QStringList, action);
        XServer x;
        QVERIFY(x.startXvfb(320, 240));
        ZorvelProcess zorvel(x, {"/s"}, surfaceVariables(surface));
        QVERIFY(zorvel.started());
        FieldOracle::Match match;
        QVERIFY2(waitForField(x, QRect(0, 0, 320, 240), &match), mismatchText(match));
        QVERIFY(zorvel.running());
        QCOMPARE(x.run("xdotool", action), 0);
        QVERIFY(zorvel.waitForExit(5000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
    }

    // Threads that cannot start (a process limit, memory pressure): the field
    // is drawn all the same, on fewer threads, and a key still ends it. From the
    // third start on, the field's workers fail; from the fourth, after one of them.
    void drawsWhenThreadsCannotStart_data()
    {
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        QTest::addColumn<int>("failingFrom");
        // The image surface loads no OpenGL driver and starts fewer threads: on two
        // cores its one worker is the third start, the last.
        for (const SurfaceChoice::Surface surface : allSurfaces()) {
            const bool gl = surface == SurfaceChoice::Surface::Gl;
            for (int from : gl ? QVector<int>{3, 4} : QVector<int>{3})
                QTest::addRow("%s, failing from thread %d", surfaceName(surface), from)
                    << surface << from;
        }
    }
    void drawsWhenThreadsCannotStart()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        QFETCH(int, failingFrom);
        XServer x;
        QVERIFY(x.startXvfb(320, 240));
        QProcessEnvironment variables = surfaceVariables(surface);
        const QProcessEnvironment failing = threadStartsFailing(failingFrom);
        for (const QString &name : failing.keys())
            variables.insert(name, failing.value(name));
        ZorvelProcess zorvel(x, {"/s"}, variables);
        QVERIFY(zorvel.started());
        FieldOracle::Match match;
        QVERIFY2(waitForField(x, QRect(0, 0, 320, 240), &match),
                 mismatchText(match) + "\n" + zorvel.errorOutput().toUtf8());
        QVERIFY(zorvel.running());
        QCOMPARE(x.run("xdotool", {"key", "space"}), 0);
        QVERIFY(zorvel.waitForExit(5000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
        // A worker of ours was among the threads that failed.
        QVERIFY2(zorvel.errorOutput().contains("QThread::start: Thread creation error"),
                 qPrintable(zorvel.errorOutput()));
    }

    void twelfthMouseMoveEnds_data() { addSurfaceColumn(); }
    void twelfthMouseMoveEnds()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        XServer x;
        QVERIFY(x.startXvfb(320, 240));
        ZorvelProcess zorvel(x, {"/S"}, surfaceVariables(surface));
        QVERIFY(zorvel.started());
        FieldOracle::Match match;
        QVERIFY(waitForField(x, QRect(0, 0, 320, 240), &match));
        // Moves arrive one by one; the window tolerates eleven of them.
        for (int i = 0; i < 11 && zorvel.running(); ++i) {
            QCOMPARE(x.run("xdotool", {"mousemove", QString::number(20 + 7 * i), "50"}), 0);
            zorvel.waitForExit(60);
        }
        QVERIFY(zorvel.running());
        for (int i = 0; i < 30 && zorvel.running(); ++i) {
            x.run("xdotool", {"mousemove", QString::number(200 - 3 * i), "150"});
            zorvel.waitForExit(60);
        }
        QVERIFY(zorvel.waitForExit(5000));
        QCOMPARE(zorvel.exitCode(), 0);
    }

    void oneWindowPerScreen_data() { addSurfaceColumn(); }
    void oneWindowPerScreen()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        XServer x;
        if (!x.startDualHead(320, 240))
            QSKIP("Xorg with the dummy driver cannot start here");
        ZorvelProcess zorvel(x, {"/s"}, surfaceVariables(surface));
        QVERIFY(zorvel.started());
        FieldOracle::Match left, right;
        QVERIFY2(waitForField(x, QRect(0, 0, 320, 240), &left), "left: " + mismatchText(left));
        QVERIFY2(waitForField(x, QRect(320, 0, 320, 240), &right), "right: " + mismatchText(right));
        QCOMPARE(x.run("xdotool", {"key", "space"}), 0);
        QVERIFY(zorvel.waitForExit(5000));
        QCOMPARE(zorvel.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFullScreen)
#include "tst_fullscreen.moc"
