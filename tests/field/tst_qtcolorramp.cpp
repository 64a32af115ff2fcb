#include "qtcolorramp.h"

#include <QtTest>
#include <algorithm>
#include <cmath>

namespace {

// How far apart two colours are: their largest channel difference.
int distance(QRgb a, QRgb b)
{
    return std::max({qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)),
                     qAbs(qBlue(a) - qBlue(b))});
}

// Fifty stops a hundred entries apart: blue runs up and down across each, so every
// entry differs from both neighbours, and red climbs stop by stop, so entries far
// apart differ too. A lookup that lands anywhere but its entry shows.
QtColorRamp stripes()
{
    QtColorRamp ramp;
    for (int k = 0; k < 50; ++k)
        ramp.addColor(qRgb(5 * k, 0, k % 2 ? 255 : 0));
    ramp.buildTable();
    return ramp;
}

} // namespace

class TestColorRamp : public QObject
{
    Q_OBJECT

    const QtColorRamp ramp = QtColorRamp::fieldRamp();

private slots:
    // Worked out by hand: the field's seven stops (black, red, orange ffa500, green,
    // blue, dark blue 000080, violet ee82ee) lie a seventh of the table apart, entry i
    // i * 7 / 5000 of the way, its channels blended linearly and truncated. Just past
    // each stop its colour; between them, blends; the last segment runs back to black.
    // Every entry is opaque.
    void tableEntries_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<uint>("rgb");
        QTest::newRow("0: black, unblended") << 0 << 0xff000000u;
        QTest::newRow("357: half way to red") << 357 << 0xff7f0000u;
        QTest::newRow("714: a hair before red") << 714 << 0xfffe0000u;
        QTest::newRow("1250: three quarters from red to orange") << 1250 << 0xffff7b00u;
        QTest::newRow("1429: orange") << 1429 << 0xfffea500u;
        QTest::newRow("2143: green") << 2143 << 0xff00fe00u;
        QTest::newRow("2500: half way from green to blue") << 2500 << 0xff007f7fu;
        QTest::newRow("2858: blue") << 2858 << 0xff0000feu;
        QTest::newRow("3000: a fifth of the way to dark blue") << 3000 << 0xff0000e5u;
        QTest::newRow("3572: dark blue") << 3572 << 0xff000080u;
        QTest::newRow("3647: a tenth of the way to violet") << 3647 << 0xff190d8bu;
        QTest::newRow("4286: violet") << 4286 << 0xffed81edu;
        QTest::newRow("4999: all but back at black") << 4999 << 0xff000000u;
    }
    void tableEntries()
    {
        QFETCH(int, index);
        QFETCH(uint, rgb);
        QCOMPARE(ramp.entries().size(), 5000);
        QCOMPARE(uint(ramp.entries().at(index)), rgb);
    }

    // Read cyclically, as the renderer folds its sums, the table has no seam: each entry
    // and the next, the last and the first among them, are at most one apart in every
    // channel. A last segment that ends anywhere but the first stop, a table that runs
    // past the stops or a blend factor outside [0, 1] would jump.
    void noSeam()
    {
        const QVector<QRgb> &t = ramp.entries();
        for (int i = 0; i < t.size(); ++i)
            QVERIFY2(distance(t[i], t[(i + 1) % t.size()]) <= 1,
                     qPrintable(QString("entries %1 and the next").arg(i)));
    }

    void lookup_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("index");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("5000") << 5000 << 0;
        QTest::newRow("10000") << 10000 << 0;
        QTest::newRow("4999") << 4999 << 4999;
        QTest::newRow("7500") << 7500 << 2500;
        QTest::newRow("9999") << 9999 << 4999;
        QTest::newRow("-1") << -1 << 4999;
        QTest::newRow("-2500") << -2500 << 2500;
        QTest::newRow("-5000") << -5000 << 0;
        QTest::newRow("-5001 stays inside") << -5001 << 4999;
        // -2147483648 is -429497 * 5000 + 1352, and 2147483647 is 429496 * 5000 + 3647.
        QTest::newRow("INT_MIN stays inside") << INT_MIN << 1352;
        QTest::newRow("INT_MAX") << INT_MAX << 3647;
    }
    void lookup()
    {
        QFETCH(int, value);
        QFETCH(int, index);
        const QtColorRamp striped = stripes();
        const QVector<QRgb> &t = striped.entries();
        QVERIFY(t.at(index) != t.at((index + 1) % 5000));
        QVERIFY(t.at(index) != t.at((index + 4999) % 5000));
        QCOMPARE(striped.lookup(value), t.at(index));
    }

    void colorAtEnds_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<uint>("rgb");
        QTest::newRow("0") << 0.0 << 0xff000000u;
        QTest::newRow("-0.5") << -0.5 << 0xff000000u;
        QTest::newRow("a hair below 1: the first stop again") << std::nextafter(1.0, 0.0) << 0xff000000u;
        QTest::newRow("1") << 1.0 << 0xffee82eeu;
        QTest::newRow("2") << 2.0 << 0xffee82eeu;
    }
    void colorAtEnds()
    {
        QFETCH(double, t);
        QFETCH(uint, rgb);
        QCOMPARE(uint(ramp.colorAt(t)), rgb);
    }

    void blend()
    {
        QCOMPARE(uint(QtColorRamp::blend(0xff000000, 0xffff0000, 0.5)), 0xff7f0000u);
        QCOMPARE(uint(QtColorRamp::blend(0xff102030, 0xff102030, 0.25)), 0xff102030u);
        QCOMPARE(uint(QtColorRamp::blend(0xffffffff, 0xff000000, 0.0)), 0xffffffffu);
    }
};

QTEST_APPLESS_MAIN(TestColorRamp)
#include "tst_qtcolorramp.moc"
