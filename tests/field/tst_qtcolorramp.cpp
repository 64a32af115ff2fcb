#include "fieldoracle.h"
#include "qtcolorramp.h"

#include <QColor>
#include <QtTest>

class TestColorRamp : public QObject
{
    Q_OBJECT

    QtColorRamp ramp;

private slots:
    void initTestCase()
    {
        for (QRgb c : {QColor(Qt::black).rgb(), QColor(Qt::red).rgb(), QRgb(0xffffa500),
                       QColor(Qt::green).rgb(), QColor(Qt::blue).rgb(),
                       QColor(Qt::darkBlue).rgb(), QRgb(0xffee82ee)})
            ramp.addColor(c);
        ramp.buildTable();
    }

    void tableEntries_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<uint>("rgb");
        QTest::newRow("0: first stop unchanged") << 0 << 0xff000000u;
        QTest::newRow("357") << 357 << 0x007f0000u;
        QTest::newRow("714") << 714 << 0x00fe0000u;
        QTest::newRow("1250") << 1250 << 0x00ff7b00u;
        QTest::newRow("2500") << 2500 << 0x00007f7fu;
        QTest::newRow("3000") << 3000 << 0x000000e5u;
        QTest::newRow("4285") << 4285 << 0x00ed81edu;
    }
    void tableEntries()
    {
        QFETCH(int, index);
        QFETCH(uint, rgb);
        QCOMPARE(ramp.entries().size(), 5000);
        QCOMPARE(uint(ramp.entries().at(index)), rgb);
    }

    void tableMatchesPlainEvaluation()
    {
        QCOMPARE(ramp.entries(), FieldOracle::table());
    }

    void lastSegmentRunsBackToFirstStop()
    {
        // The last segment blends the last stop toward the first, so reading the
        // table cyclically has no seam and never reads past the stops.
        const QRgb last = ramp.entries().at(4286);
        QVERIFY(qAbs(qRed(last) - 0xee) <= 1 && qAbs(qBlue(last) - 0xee) <= 1);
        const QRgb end = ramp.entries().at(4999);
        QVERIFY(qRed(end) <= 2 && qGreen(end) <= 1 && qBlue(end) <= 2);
        const QRgb nearOne = ramp.colorAt(std::nextafter(1.0, 0.0));
        QVERIFY(qRed(nearOne) <= 1 && qGreen(nearOne) <= 1 && qBlue(nearOne) <= 1);
    }

    void lookup_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("index");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("5000") << 5000 << 0;
        QTest::newRow("10000") << 10000 << 0;
        QTest::newRow("4999") << 4999 << 4999;
        QTest::newRow("9999") << 9999 << 4999;
        QTest::newRow("-1") << -1 << 4999;
        QTest::newRow("-5000") << -5000 << 0;
        QTest::newRow("-5001 stays inside") << -5001 << 4999;
        QTest::newRow("INT_MIN stays inside") << INT_MIN << (INT_MIN % 5000 + 5000);
        QTest::newRow("INT_MAX") << INT_MAX << (INT_MAX % 5000);
    }
    void lookup()
    {
        QFETCH(int, value);
        QFETCH(int, index);
        QCOMPARE(ramp.lookup(value), ramp.entries().at(index));
    }

    void colorAtEnds_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<uint>("rgb");
        QTest::newRow("0") << 0.0 << 0xff000000u;
        QTest::newRow("-0.5") << -0.5 << 0xff000000u;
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
        QCOMPARE(uint(QtColorRamp::blend(0xff000000, 0xffff0000, 0.5)), 0x007f0000u);
        QCOMPARE(uint(QtColorRamp::blend(0xff102030, 0xff102030, 0.25)), 0x00102030u);
        QCOMPARE(uint(QtColorRamp::blend(0xffffffff, 0xff000000, 0.0)), 0x00ffffffu);
    }
};

QTEST_APPLESS_MAIN(TestColorRamp)
#include "tst_qtcolorramp.moc"
