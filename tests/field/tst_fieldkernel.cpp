#include "bandrunner.h"
#include "fieldkernel.h"
#include "fieldoracle.h"
#include "heightfield.h"
#include "qtcolorramp.h"

#include <QFile>
#include <QtTest>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

Q_DECLARE_METATYPE(FieldKernel::RowPath)

// Where this CPU lacks the path, the row is skipped, naming it.
#define SKIP_UNLESS_RUNS(path)                                                              \
    if (!FieldKernel::runs(path))                                                          \
    QSKIP(qPrintable(QString("this CPU has no %1").arg(FieldKernel::pathName(path))))

namespace {

using FieldKernel::RowPath;

// One row per path of the row renderer, from `first` on.
void addPathRows(RowPath first = RowPath::Plain)
{
    QTest::addColumn<RowPath>("path");
    for (RowPath path : {RowPath::Plain, RowPath::Sse2, RowPath::Avx2, RowPath::Avx512})
        if (int(path) >= int(first))
            QTest::newRow(FieldKernel::pathName(path)) << path;
}

// The instruction-set flags the Linux kernel lists for this CPU, where it can use them.
QByteArrayList cpuFlags()
{
    QFile cpuinfo("/proc/cpuinfo");
    if (!cpuinfo.open(QIODevice::ReadOnly))
        return {};
    for (QByteArray line = cpuinfo.readLine(); !line.isEmpty(); line = cpuinfo.readLine())
        if (line.startsWith("flags"))
            return line.mid(line.indexOf(':') + 1).simplified().split(' ');
    return {};
}

// The height that puts (offset + height) * 10000 at x, or the nearest doubles
// either side of it.
double heightFor(double offset, double x)
{
    return x / 10000.0 - offset;
}

// Heights whose sums fall on and either side of the table's edges and the fold,
// with the guards' cases; as many as the wide path takes in one step plus an odd tail.
QVector<double> edgeHeights(double offset)
{
    QVector<double> v;
    for (double x : {0.0, 1.0, 4999.0, 5000.0, 5001.0, 9999.0, 10000.0}) {
        const double h = heightFor(offset, x);
        double below = h, above = h;
        for (int k = 0; k < 4; ++k) {
            below = std::nextafter(below, -1.0);
            above = std::nextafter(above, 1.0);
            v << below << above;
        }
        v << h;
    }
    v << std::nan("") << -std::nan("") << INFINITY << -INFINITY << 1e300 << -1e300 << -0.0
      << DBL_MIN << -DBL_MIN << DBL_TRUE_MIN << -offset << 1.0 - offset << 2.0 - offset
      << 0.5 - offset << 5e-5 - offset << 1e-4 - offset;
    return v;
}

// The height field as the surfaces build it, here on the calling thread alone.
QVector<QVector<double>> fieldOf(int width, int height, double s, double u)
{
    BandRunner runner;
    QVector<QVector<double>> field;
    buildHeightField(runner, 1, width, height, s, u, &field);
    return field;
}

// A frame drawing into `image` from `field`, with counter c.
FieldKernel::Frame frameOf(QImage &image, const QVector<QVector<double>> &field,
                           const QVector<QRgb> &table, double s, int c)
{
    FieldKernel::Frame frame;
    frame.pixels = image.bits();
    frame.stride = image.bytesPerLine();
    frame.width = image.width();
    frame.height = image.height();
    frame.phase = FieldKernel::slowedPhase(FieldKernel::waveStep(image.width()), c, 1);
    frame.radialScale = s;
    frame.table = table.constData();
    frame.field = field.constData();
    return frame;
}

} // namespace

class TestFieldKernel : public QObject
{
    Q_OBJECT

private slots:
    void bands_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("bands");
        QTest::addColumn<QVector<int>>("starts");
        QTest::newRow("1080 in 7") << 1080 << 7 << QVector<int>{0, 154, 308, 462, 617, 771, 925, 1080};
        QTest::newRow("5 in 8") << 5 << 8 << QVector<int>{0, 0, 1, 1, 2, 3, 3, 4, 5};
        QTest::newRow("0 in 2") << 0 << 2 << QVector<int>{0, 0, 0};
        QTest::newRow("huge") << 1000000000 << 3 << QVector<int>{0, 333333333, 666666666, 1000000000};
    }
    void bands()
    {
        QFETCH(int, height);
        QFETCH(int, bands);
        QFETCH(QVector<int>, starts);
        for (int k = 0; k <= bands; ++k)
            QCOMPARE(FieldKernel::bandStart(k, height, bands), starts.at(k));
    }

    void scales()
    {
        QVector<double> seen;
        for (int draw = 0; draw < 40; ++draw)
            seen.append(FieldKernel::scaleFor(1080, draw));
        for (double s : {108.0, 98.0, 90.0, 83.0, 77.0, 72.0, 67.0, 63.0, 60.0, 56.0})
            QVERIFY(seen.contains(s));
        for (double s : seen)
            QCOMPARE(s, std::floor(s));
        QCOMPARE(FieldKernel::scaleFor(9, 0), 0.0);
    }

    // Heights filled in bands hold the formula's values bit for bit: the rows'
    // generator with every band on a thread of its own at once (the per-diagonal and
    // per-column sines, and the bands' seams, change nothing), and the field's builder
    // on a band runner (the radial sines shared across the diagonal too). Stale rows of
    // another width and count come first, as a resize leaves them; the rows' generator
    // leaves the count to its caller.
    void heightsInBandsExact_data()
    {
        QTest::addColumn<bool>("builder"); // buildHeightField, else generateHeightRows
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("s");
        QTest::addColumn<double>("u");
        QTest::addColumn<int>("bands");
        for (bool builder : {false, true}) {
            const char *by = builder ? "builder" : "rows";
            QTest::addRow("%s, 720p scales, 3 bands", by) << builder << 1280 << 720 << 48.0 << 98.0 << 3;
            QTest::addRow("%s, odd size, 2 bands", by) << builder << 101 << 57 << 5.0 << 7.0 << 2;
            QTest::addRow("%s, tall, 2 bands", by) << builder << 57 << 101 << 5.0 << 7.0 << 2;
            QTest::addRow("%s, square, 3 bands", by) << builder << 64 << 64 << 4.0 << 6.0 << 3;
            QTest::addRow("%s, more bands than rows", by) << builder << 41 << 3 << 3.0 << 4.0 << 8;
            QTest::addRow("%s, wide and low", by) << builder << 3840 << 5 << 1.0 << 201.0 << 2;
            QTest::addRow("%s, one column", by) << builder << 1 << 30 << 3.0 << 4.0 << 3;
            QTest::addRow("%s, one pixel", by) << builder << 1 << 1 << 3.0 << 4.0 << 1;
            QTest::addRow("%s, no columns", by) << builder << 0 << 5 << 3.0 << 4.0 << 2;
            QTest::addRow("%s, u zero", by) << builder << 9 << 40 << 2.0 << 0.0 << 3;
            QTest::addRow("%s, s zero", by) << builder << 40 << 9 << 0.0 << 2.0 << 3;
        }
    }
    void heightsInBandsExact()
    {
        QFETCH(bool, builder);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, s);
        QFETCH(double, u);
        QFETCH(int, bands);
        QVector<QVector<double>> f(height + 3, QVector<double>(width / 2 + 3, 9.0));
        if (builder) {
            BandRunner runner;
            buildHeightField(runner, bands, width, height, s, u, &f);
        } else {
            f.resize(height);
            std::vector<std::unique_ptr<QThread>> threads;
            for (int k = 0; k < bands; ++k) {
                const int start = FieldKernel::bandStart(k, height, bands);
                const int end = FieldKernel::bandStart(k + 1, height, bands);
                QVector<double> *rows = f.data();
                threads.emplace_back(QThread::create(
                    [=] { FieldKernel::generateHeightRows(rows, width, start, end, s, u); }));
                threads.back()->start();
            }
            for (auto &t : threads)
                QVERIFY(t->wait(60000));
        }
        QCOMPARE(f.size(), height);
        int wrong = 0;
        for (int i = 0; i < height; ++i) {
            QCOMPARE(f.at(i).size(), width);
            for (int j = 0; j < width; ++j) {
                const double di = i, dj = j;
                const double radial = s > 0.0 ? std::sin(std::sqrt(di * di + dj * dj) / s) : 0.0;
                const double waves = u > 0.0 ? std::sin((di + dj) / u) + std::sin(dj / u) : 0.0;
                const double expected = s > 0.0 && u > 0.0 ? FieldOracle::height(i, j, s, u)
                                                           : 0.125 * (radial + waves);
                wrong += std::memcmp(&f[i][j], &expected, sizeof expected) != 0;
            }
        }
        QCOMPARE(wrong, 0);
    }

    void zeroScalesStayFinite()
    {
        // Widgets under ten pixels draw zero scales; nothing may become NaN or inf.
        const QVector<QVector<double>> f = fieldOf(9, 9, 0.0, 0.0);
        QCOMPARE(f.size(), 9);
        for (const auto &row : f)
            for (double v : row)
                QCOMPARE(v, 0.0);
        QCOMPARE(FieldKernel::rowOffset(3, 12345, 0.0), 0.5);
    }

    void waveSpeed_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("rows");
        QTest::newRow("99") << 99 << 1;
        QTest::newRow("100") << 100 << 2;
        QTest::newRow("1920") << 1920 << 20;
    }
    void waveSpeed()
    {
        QFETCH(int, width);
        QFETCH(int, rows);
        QCOMPARE(FieldKernel::waveStep(width), rows);
        // Frame c + 1 at row i shows frame c's row i + d.
        const double s = 77;
        const int d = FieldKernel::waveStep(width);
        QCOMPARE(FieldKernel::rowOffset(5, FieldKernel::slowedPhase(d, 8, 1), s),
                 FieldKernel::rowOffset(5 + d, FieldKernel::slowedPhase(d, 7, 1), s));
    }

    void phaseWraps()
    {
        QCOMPARE(FieldKernel::slowedPhase(20, 107374182, 1), 2147483640);
        QCOMPARE(FieldKernel::slowedPhase(20, 107374183, 1), -2147483636);
        QCOMPARE(FieldKernel::slowedPhase(20, INT_MAX, 1), -20);
        QCOMPARE(FieldKernel::slowedPhase(20, INT_MIN, 1), 0);
    }

    // The paths that run are the ones this CPU has, and the row renderer takes the widest.
    void pathsThisCpuRuns()
    {
        const QByteArrayList flags = cpuFlags();
        if (flags.isEmpty())
            QSKIP("no /proc/cpuinfo to ask");
        QVERIFY(FieldKernel::runs(RowPath::Plain));
        QCOMPARE(FieldKernel::runs(RowPath::Sse2), flags.contains("sse2"));
        QCOMPARE(FieldKernel::runs(RowPath::Avx2), flags.contains("avx2"));
        QCOMPARE(FieldKernel::runs(RowPath::Avx512), flags.contains("avx512f"));
        RowPath widest = RowPath::Plain;
        for (RowPath path : {RowPath::Sse2, RowPath::Avx2, RowPath::Avx512})
            if (FieldKernel::runs(path))
                widest = path;
        QCOMPARE(FieldKernel::chosenPath(), widest);
    }

    void rowMatchesFormula_data() { addPathRows(); }
    void rowMatchesFormula()
    {
        QFETCH(RowPath, path);
        SKIP_UNLESS_RUNS(path);
        const QtColorRamp ramp = QtColorRamp::fieldRamp();
        QCOMPARE(ramp.entries(), FieldOracle::table());
        const QVector<QVector<double>> f = fieldOf(64, 4, 3.0, 5.0);
        QVector<QRgb> out(64);
        for (double o : {0.375, 0.5, 0.625, 0.4999999}) {
            for (int i = 0; i < 4; ++i) {
                FieldKernel::renderRowOn(path, f[i].constData(), out.data(), 64, o,
                                         ramp.entries().constData());
                for (int j = 0; j < 64; ++j)
                    QCOMPARE(out[j], ramp.lookup(int((o + f[i][j]) * 10000)));
            }
        }
    }

    // Each wide path, pixel for pixel the one-at-a-time evaluation, for every start and
    // length the steps meet.
    void wideRowsEqualPlainRows_data() { addPathRows(RowPath::Sse2); }
    void wideRowsEqualPlainRows()
    {
        QFETCH(RowPath, path);
        SKIP_UNLESS_RUNS(path);
        QVector<QRgb> table(5000);
        for (int i = 0; i < 5000; ++i)
            table[i] = QRgb(i * 2654435761u); // a table where a wrong entry always shows
        std::mt19937_64 random(12345);
        std::uniform_real_distribution<double> height(-0.375, 0.375);
        std::uniform_real_distribution<double> wave(0.375, 0.625);
        for (double offset : {0.5, 0.375, 0.625, 0.4999999, 0.0, 1.0, 0.1 + 0.2}) {
            QVector<double> field = edgeHeights(offset);
            for (int k = 0; k < 200; ++k)
                field << height(random);
            QVector<QRgb> fast(field.size() + 2), plain(field.size() + 2);
            // Rows that start on and off the 8-byte boundaries the wide stores want.
            for (int shift : {0, 1})
                for (int start : {0, 1, 3, 7})
                    for (int width : {0, 1, 2, 7, 8, 9, 10, 15, 16, 17, 31, 32, 33,
                                      int(field.size()) - start}) {
                        fast.fill(0x12345678);
                        plain.fill(0x12345678);
                        FieldKernel::renderRowOn(path, field.constData() + start,
                                                 fast.data() + shift, width, offset,
                                                 table.constData());
                        FieldKernel::renderRowReference(field.constData() + start,
                                                        plain.data() + shift, width, offset,
                                                        table.constData());
                        QCOMPARE(fast, plain);
                        // Nothing written before or past the row.
                        QCOMPARE(fast.at(0), shift ? QRgb(0x12345678) : plain.at(0));
                        QCOMPARE(fast.at(shift + width), QRgb(0x12345678));
                    }
            // Random waves on random heights, where the sums come near no edge on purpose.
            for (int k = 0; k < 2000; ++k) {
                const double o = wave(random);
                FieldKernel::renderRowOn(path, field.constData(), fast.data(), field.size(), o,
                                         table.constData());
                FieldKernel::renderRowReference(field.constData(), plain.data(), field.size(), o,
                                                table.constData());
                QCOMPARE(fast, plain);
            }
        }
    }

    void edgesLandOnTheirEntries_data() { addPathRows(); }
    void edgesLandOnTheirEntries()
    {
        QFETCH(RowPath, path);
        SKIP_UNLESS_RUNS(path);
        // What the clamp, the truncation and the two folds give at the edges, spelled
        // out; values the formula cannot produce land inside the table all the same.
        QVector<QRgb> table(5000);
        for (int i = 0; i < 5000; ++i)
            table[i] = QRgb(i);
        const double o = 0.5;
        struct Case
        {
            double height;
            QRgb entry;
        };
        const Case cases[] = {
            {heightFor(o, 0.0), 0},
            {std::nextafter(heightFor(o, 0.0), -1.0), 0},
            {heightFor(o, 4999.0), 4999},
            {heightFor(o, 4999.999), 4999},
            {heightFor(o, 5000.0), 0},
            {heightFor(o, 5000.5), 0},
            {heightFor(o, 7500.25), 2500},
            {heightFor(o, 9999.0), 4999},
            {0.49995, 4999}, // 9999.5
            {heightFor(o, 10000.0), 0},
            {1e300, 0},
            {-1e300, 0},
            {std::nan(""), 0},
            {INFINITY, 0},
            {-INFINITY, 0},
        };
        QVector<double> field;
        for (const Case &c : cases)
            field << c.height;
        for (int copy = 0; copy < 3; ++copy) // once in the tail, then in full wide steps
            field << field.mid(0, int(std::size(cases)));
        QVector<QRgb> out(field.size());
        FieldKernel::renderRowOn(path, field.constData(), out.data(), field.size(), o,
                                 table.constData());
        for (int j = 0; j < field.size(); ++j)
            QVERIFY2(out[j] == cases[j % std::size(cases)].entry,
                     qPrintable(QString("pixel %1: entry %2").arg(j).arg(out[j])));
    }

    // Whole frames on each path against the formula written apart, over scales from both
    // ends of the draw and counters up to the 32-bit wraps; the row loop's own frames
    // take the chosen path.
    void framesEqualTheOracle_data() { addPathRows(); }
    void framesEqualTheOracle()
    {
        QFETCH(RowPath, path);
        SKIP_UNLESS_RUNS(path);
        const QVector<QRgb> table = FieldOracle::table();
        const int w = 131, h = 47;
        for (int sd : {10, 14, 19}) {
            for (int ud : {10, 17, 19}) {
                const double s = FieldKernel::scaleFor(h, sd), u = FieldKernel::scaleFor(w, ud);
                const QVector<QVector<double>> field = fieldOf(w, h, s, u);
                for (int c : {0, 1, 2, 3, 10, 77, 250, 100000, 1073741823, INT_MAX, INT_MIN, -1}) {
                    const QImage expected = FieldOracle::frame(w, h, s, u, c);
                    QImage image(w, h, QImage::Format_RGB32);
                    const FieldKernel::Frame frame = frameOf(image, field, table, s, c);
                    if (path == FieldKernel::chosenPath())
                        FieldKernel::renderBand(frame, 0, h);
                    else
                        for (int i = 0; i < h; ++i)
                            FieldKernel::renderRowOn(
                                path, field[i].constData(),
                                reinterpret_cast<QRgb *>(image.scanLine(i)), w,
                                FieldKernel::rowOffset(i, frame.phase, s), table.constData());
                    for (int i = 0; i < h; ++i)
                        for (int j = 0; j < w; ++j)
                            if (!FieldOracle::sameColour(image.pixel(j, i), expected.pixel(j, i)))
                                QFAIL(qPrintable(QString("s %1, u %2, frame %3: pixel (%4, %5)")
                                                     .arg(s).arg(u).arg(c).arg(j).arg(i)));
                }
            }
        }
    }

    void bandsDrawOnlyTheirRows()
    {
        // Bands split anyhow (empty, reversed, before or past the frame) draw the same
        // frame as one band, and nothing outside the frame's rows and columns: the image
        // here is larger than the frame, as it is while a resize has not reached the field.
        const QVector<QRgb> table = FieldOracle::table();
        const int w = 67, h = 29;
        const QVector<QVector<double>> field = fieldOf(w, h, 2.0, 6.0);
        QImage whole(w + 5, h + 4, QImage::Format_RGB32);
        whole.fill(0x12345678);
        FieldKernel::Frame frame = frameOf(whole, field, table, 2.0, 9);
        frame.width = w;
        frame.height = h;
        FieldKernel::renderBand(frame, 0, h);
        for (const QVector<int> &starts :
             {QVector<int>{0, 10, 20, h}, QVector<int>{-3, 0, 0, 1, 28, h + 9},
              QVector<int>{h, h + 4}, QVector<int>{5, 4, h}}) {
            QImage banded(whole.size(), QImage::Format_RGB32);
            banded.fill(0x12345678);
            frame.pixels = banded.bits();
            FieldKernel::renderBand(frame, 0, starts.first()); // rows before the first band
            for (int k = 0; k + 1 < starts.size(); ++k)
                FieldKernel::renderBand(frame, starts[k], starts[k + 1]);
            QCOMPARE(banded, whole);
        }
        for (int i = 0; i < whole.height(); ++i)
            for (int j = 0; j < whole.width(); ++j)
                QCOMPARE(whole.pixel(j, i) == 0xff345678u, i >= h || j >= w);
    }
};

QTEST_APPLESS_MAIN(TestFieldKernel)
#include "tst_fieldkernel.moc"
