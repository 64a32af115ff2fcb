// One display mode without a window: the frame it draws for its counter and pace, and
// the sampled rows the flash meter draws, against the plain formula.
#include "fieldanimation.h"
#include "fieldoracle.h"

#include <QtTest>

using FieldKernel::Motion;
Q_DECLARE_METATYPE(FieldKernel::Motion)

class TestFieldAnimation : public QObject
{
    Q_OBJECT

private slots:
    // Frame `frame` at a pace is the normal frame `normalFrame` where the slowed phase
    // is a whole number of steps.
    void drawsTheFrameOfItsPace_data()
    {
        QTest::addColumn<Motion>("motion");
        QTest::addColumn<int>("slowdown"); // 0: the motion's own pace
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("normalFrame");
        QTest::newRow("normal") << Motion::Normal << 0 << 7 << 7;
        QTest::newRow("calm") << Motion::Calm << 0 << 8 << 2;
        QTest::newRow("calm, a frame between") << Motion::Calm << 0 << 9 << 2;
        QTest::newRow("slow-down 3") << Motion::Normal << 3 << 9 << 3;
        QTest::newRow("slow-down 1 over calm") << Motion::Calm << 1 << 5 << 5;
    }
    void drawsTheFrameOfItsPace()
    {
        QFETCH(Motion, motion);
        QFETCH(int, slowdown);
        QFETCH(int, frame);
        QFETCH(int, normalFrame);
        // 99 pixels wide: the wave moves one row a frame, so the slowed phase 9 / 4
        // truncates to the same row as 8 / 4.
        const int w = 99, h = 61;
        const double s = 6, u = 9;
        FieldAnimation animation(motion);
        if (slowdown > 0)
            animation.setSlowdown(slowdown);
        animation.reshape(w, h, s, u);
        animation.setFrame(frame - 1);
        animation.advance();
        QCOMPARE(animation.frame(), frame);
        QImage image(w, h, QImage::Format_RGB32);
        animation.draw(image, w);
        QCOMPARE(FieldOracle::mismatches(image, FieldOracle::frame(w, h, s, u, normalFrame)), 0);
    }

    // Calm motion is the same field at a slower pace, as a surface draws it: read off
    // each calm frame, the wave's phase never steps back nor moves more than a calm
    // frame's share of the normal step, rounded up, and every calmSlowdown-th frame is
    // the normal frame of that fraction of the counter, up to the counter's 32-bit wrap.
    void calmPace_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("firstFrame");
        for (int width : {99, 152, 640, 1920, 2560})
            for (int first : {0, 1000, 400000000, INT_MAX - 40})
                QTest::addRow("%d wide from %d", width, first) << width << first;
    }
    void calmPace()
    {
        QFETCH(int, width);
        QFETCH(int, firstFrame);
        const int h = 8, probeWidth = 99;
        const double s = 6, u = 9;
        const int k = FieldKernel::calmSlowdown;
        FieldAnimation calm(Motion::Calm), normal(Motion::Normal), probe(Motion::Normal);
        // One band each: the pace is the same in any, and no pool of threads per row.
        for (FieldAnimation *animation : {&calm, &normal, &probe})
            animation->setThreadCount(1);
        calm.reshape(width, h, s, u);
        normal.reshape(width, h, s, u);
        // 99 pixels wide the wave moves a row a frame, so the probe's frame n is the wave
        // at phase n; its columns are the first 99 of any wider field of the same scales.
        probe.reshape(probeWidth, h, s, u);
        QImage calmImage(width, h, QImage::Format_RGB32);
        QImage normalImage(width, h, QImage::Format_RGB32);
        QImage probeImage(probeWidth, h, QImage::Format_RGB32);
        const auto showsPhase = [&](uint phase) {
            probe.setFrame(int(phase));
            probe.draw(probeImage, probeWidth);
            return FieldOracle::mismatches(calmImage.copy(0, 0, probeWidth, h), probeImage) == 0;
        };
        const uint d = uint(FieldKernel::waveStep(width));
        const uint most = (d + uint(k) - 1) / uint(k);
        const int start = firstFrame - firstFrame % k;
        uint phase = d * uint(start / k); // the normal frame's, wrapping as it does
        for (int c = start; c < start + 30; ++c) {
            calm.setFrame(c);
            calm.draw(calmImage, width);
            uint step = 0;
            while (step <= most && !showsPhase(phase + step))
                ++step;
            QVERIFY2(step <= most,
                     qPrintable(QString("frame %1: the wave is not 0 to %2 rows past phase %3")
                                    .arg(c).arg(most).arg(int(phase))));
            phase += step;
            if (c % k == 0) {
                QCOMPARE(phase, d * uint(c / k));
                normal.setFrame(c / k);
                normal.draw(normalImage, width);
                QCOMPARE(FieldOracle::mismatches(calmImage, normalImage), 0);
            }
        }
    }

    void counterWraps()
    {
        FieldAnimation animation;
        animation.setFrame(INT_MAX);
        animation.advance();
        QCOMPARE(animation.frame(), INT_MIN);
    }

    // The flash meter's rows, built and drawn alone, are the whole frame's rows.
    void sampledRowsMatchTheWholeFrame_data()
    {
        QTest::addColumn<int>("grid");
        QTest::newRow("every 4th row") << 4;
        QTest::newRow("every 24th row") << 24;
    }
    void sampledRowsMatchTheWholeFrame()
    {
        QFETCH(int, grid);
        const int w = 150, h = 97;
        const double s = 7, u = 12;
        FieldAnimation whole(Motion::Calm), sampled(Motion::Calm);
        whole.reshape(w, h, s, u);
        sampled.reshape(w, h, s, u, grid);
        QImage all(w, h, QImage::Format_RGB32), some(w, h, QImage::Format_RGB32);
        for (int c : {0, 13, 40}) {
            whole.setFrame(c);
            sampled.setFrame(c);
            whole.draw(all, w);
            for (int i = 0; i < h; i += grid) {
                sampled.drawRows(some, w, i, i + 1);
                QCOMPARE(FieldOracle::mismatches(some.copy(0, i, w, 1), all.copy(0, i, w, 1)), 0);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestFieldAnimation)
#include "tst_fieldanimation.moc"
