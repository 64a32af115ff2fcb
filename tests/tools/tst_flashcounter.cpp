// The flash counter against sequences whose flashes are known, and the calm pace
// against the thresholds on the shipped kernel's frames.
#include "flashcounter.h"
#include "flashmeter.h"

#include <QProcess>
#include <QtTest>
#include <cmath>

namespace {

// `seconds` of a light (or a colour) that changes between `a` and `b` `flashes` times
// a second (two changes a flash), sampled at the frame rate.
template <class T>
QVector<T> alternating(T a, T b, int flashes, int seconds = 3)
{
    QVector<T> v;
    const int n = FlashCounter::samplesPerSecond * seconds;
    for (int t = 0; t < n; ++t)
        v << ((2 * flashes * t / FlashCounter::samplesPerSecond) % 2 ? b : a);
    return v;
}

} // namespace

class TestFlashCounter : public QObject
{
    Q_OBJECT

private slots:
    void luminance_data()
    {
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<double>("luminance");
        QTest::newRow("black") << QRgb(0xff000000) << 0.0;
        QTest::newRow("white") << QRgb(0xffffffff) << 1.0;
        QTest::newRow("red") << QRgb(0xffff0000) << 0.2126;
        QTest::newRow("green") << QRgb(0xff00ff00) << 0.7152;
        QTest::newRow("blue") << QRgb(0xff0000ff) << 0.0722;
        // On the linear segment of the sRGB curve: 10 / 255 / 12.92.
        QTest::newRow("near black") << QRgb(0xff0a0a0a) << 10 / 255.0 / 12.92;
        QTest::newRow("middle grey") << QRgb(0xff808080) << 0.2158605;
    }
    void luminance()
    {
        QFETCH(QRgb, colour);
        QFETCH(double, luminance);
        QVERIFY2(std::abs(FlashCounter::relativeLuminance(colour) - luminance) < 1e-6,
                 QByteArray::number(FlashCounter::relativeLuminance(colour), 'g', 9));
    }

    void countsGeneralFlashes_data()
    {
        QTest::addColumn<QVector<double>>("samples");
        QTest::addColumn<double>("flashes");
        QTest::newRow("steady") << QVector<double>(75, 0.4) << 0.0;
        QVector<double> ramp;
        for (int t = 0; t < 75; ++t)
            ramp << 0.7 * t / 74;
        QTest::newRow("slow ramp: one change") << ramp << 0.5;
        QVector<double> rampDownUp = ramp;
        std::reverse(rampDownUp.begin(), rampDownUp.end());
        rampDownUp += ramp;
        QTest::newRow("down over 3 s, up over 3 s") << rampDownUp << 0.5;
        QTest::newRow("2 a second") << alternating(0.05, 0.5, 2) << 2.0;
        QTest::newRow("3 a second") << alternating(0.05, 0.5, 3) << 3.0;
        QTest::newRow("4 a second") << alternating(0.05, 0.5, 4) << 4.0;
        QTest::newRow("6 a second") << alternating(0.05, 0.5, 6) << 6.0;
        QTest::newRow("12 a second") << alternating(0.05, 0.5, 12) << 12.0;
        QTest::newRow("ripple below 10 %") << alternating(0.30, 0.39, 6) << 0.0;
        QTest::newRow("ripple of 11 %") << alternating(0.30, 0.41, 6) << 6.0;
        QTest::newRow("near white, both above 0.80") << alternating(0.82, 0.99, 6) << 0.0;
        QTest::newRow("near white, darker below 0.80") << alternating(0.78, 0.99, 6) << 6.0;
        // 4 a second for one second inside steady light: the window finds it.
        QVector<double> burst(25, 0.2);
        burst += alternating(0.05, 0.5, 4, 1);
        burst += QVector<double>(25, 0.2);
        QTest::newRow("one second of 4") << burst << 4.0;
        // A slow swing with a fast ripple on top: only swings of 10 % from the last
        // extreme count, so the ripple adds nothing while the swing goes one way.
        QVector<double> swing;
        for (int t = 0; t < 90; ++t)
            swing << 0.4 + 0.3 * std::sin(2 * M_PI * t / 30.0) + (t % 2 ? 0.04 : 0.0);
        QTest::newRow("slow swing with ripple") << swing << 1.0;
    }
    void countsGeneralFlashes()
    {
        QFETCH(QVector<double>, samples);
        QFETCH(double, flashes);
        QCOMPARE(FlashCounter::mostFlashesPerSecond(samples, FlashCounter::general), flashes);
    }

    void countsRedFlashes_data()
    {
        QTest::addColumn<QVector<QRgb>>("colours");
        QTest::addColumn<double>("general");
        QTest::addColumn<double>("red");
        QTest::newRow("black and red, 4 a second")
            << alternating<QRgb>(0xff000000, 0xffff0000, 4) << 4.0 << 4.0;
        // Too dark for a general flash (luminance 0.046), red enough for a red one.
        QTest::newRow("black and dark red") << alternating<QRgb>(0xff000000, 0xff800000, 4) << 0.0 << 4.0;
        // Redness 14.5: under the red threshold, and far under the general one.
        QTest::newRow("black and very dark red")
            << alternating<QRgb>(0xff000000, 0xff3c0000, 6) << 0.0 << 0.0;
        // Orange is no saturated red: going to it from red is a red transition.
        QTest::newRow("red and orange") << alternating<QRgb>(0xffff0000, 0xffffa500, 2) << 2.0 << 2.0;
        QTest::newRow("blue and green") << alternating<QRgb>(0xff0000ff, 0xff00ff00, 6) << 6.0 << 0.0;
        QTest::newRow("red and slightly orange red")
            << alternating<QRgb>(0xffff0000, 0xffff1000, 6) << 0.0 << 0.0;
    }
    void countsRedFlashes()
    {
        QFETCH(QVector<QRgb>, colours);
        QFETCH(double, general);
        QFETCH(double, red);
        QVector<double> light, redness;
        for (QRgb c : colours) {
            light << FlashCounter::relativeLuminance(c);
            redness << FlashCounter::redness(c);
        }
        QCOMPARE(FlashCounter::mostFlashesPerSecond(light, FlashCounter::general), general);
        QCOMPARE(FlashCounter::mostFlashesPerSecond(redness, FlashCounter::red), red);
    }

    // Values the report cannot take end it with its usage line and code 2, at once,
    // rather than a report of something else.
    void reportRefusesWhatItCannotTake_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("mistyped screen") << QStringList{"--screen", "16:8"};
        QTest::newRow("screen in another case") << QStringList{"--screen", "Preview"};
        QTest::newRow("fractional slow-down") << QStringList{"--slowdown", "1.5"};
        QTest::newRow("one fractional among whole") << QStringList{"--slowdown", "2,2.5"};
        QTest::newRow("slow-down zero") << QStringList{"--slowdown", "0"};
        QTest::newRow("frames not a number") << QStringList{"--frames", "many"};
    }
    void reportRefusesWhatItCannotTake()
    {
        QFETCH(QStringList, arguments);
        QProcess report;
        report.start(FLASHREPORT_EXE, arguments);
        QVERIFY(report.waitForStarted());
        const bool ended = report.waitForFinished(10000);
        if (!ended)
            report.kill();
        QVERIFY2(ended, "still measuring");
        QCOMPARE(report.exitStatus(), QProcess::NormalExit);
        QCOMPARE(report.exitCode(), 2);
        const QString errors = QString::fromLocal8Bit(report.readAllStandardError());
        QVERIFY2(errors.contains("Usage: "), qPrintable(errors));
        QVERIFY(report.readAllStandardOutput().isEmpty());
    }

    // Calm motion on the shipped kernel: the smallest radial scales are the fastest
    // against the field, 21:9 the widest screen. The grid is the measurement's
    // (doc/flashes.md) where a faster pace shows its flashes in few pixels, coarser
    // elsewhere. One step faster than calm, and the normal pace, must show them.
    void calmStaysUnderThreeFlashes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("slowdown"); // 0: the shipped calm motion
        QTest::addColumn<int>("radialScales"); // the smallest this many
        QTest::addColumn<double>("u");         // 0: every one the draw can pick
        QTest::addColumn<int>("grid");
        QTest::addColumn<bool>("under");
        const int faster = FieldKernel::calmSlowdown - 1;
        // The scales where a step faster than calm flashes more than three times.
        QTest::newRow("21:9, calm") << QSize(2560, 1080) << 0 << 1 << 160.0 << 24 << true;
        QTest::newRow("21:9, one step faster")
            << QSize(2560, 1080) << faster << 1 << 160.0 << 24 << false;
        QTest::newRow("16:9, calm") << QSize(1920, 1080) << 0 << 2 << 0.0 << 48 << true;
        QTest::newRow("16:9, normal") << QSize(1920, 1080) << 1 << 1 << 160.0 << 48 << false;
        QTest::newRow("4:3, calm") << QSize(1024, 768) << 0 << 1 << 0.0 << 32 << true;
        QTest::newRow("9:16, calm") << QSize(1080, 1920) << 0 << 1 << 0.0 << 48 << true;
        QTest::newRow("preview, calm") << QSize(152, 112) << 0 << 3 << 0.0 << 4 << true;
        QTest::newRow("preview, normal") << QSize(152, 112) << 1 << 1 << 11.0 << 4 << false;
    }
    void calmStaysUnderThreeFlashes()
    {
        QFETCH(QSize, size);
        QFETCH(int, slowdown);
        QFETCH(int, radialScales);
        QFETCH(double, u);
        QFETCH(int, grid);
        QFETCH(bool, under);
        const QVector<double> radial = FlashMeter::scalesFor(size.height());
        const QVector<double> across = u > 0 ? QVector<double>{u} : FlashMeter::scalesFor(size.width());
        double most = 0.0, mostRed = 0.0;
        for (int a = radial.size() - radialScales; a < radial.size(); ++a) {
            for (double eachU : across) {
                FlashMeter::Setup setup;
                setup.size = size;
                setup.s = radial.at(a);
                setup.u = eachU;
                setup.motion = FieldKernel::Motion::Calm;
                setup.slowdown = slowdown;
                setup.grid = grid;
                const FlashMeter::Result r = FlashMeter::measure(setup);
                most = std::max(most, r.mostGeneral);
                mostRed = std::max(mostRed, r.mostRed);
            }
        }
        const QByteArray got = QByteArray::number(most) + " general, "
            + QByteArray::number(mostRed) + " red flashes a second";
        if (under)
            QVERIFY2(most <= 3.0 && mostRed <= 3.0, got);
        else
            QVERIFY2(most > 3.0, got);
    }
};

QTEST_GUILESS_MAIN(TestFlashCounter)
#include "tst_flashcounter.moc"
