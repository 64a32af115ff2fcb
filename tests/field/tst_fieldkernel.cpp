#include "fieldkernel.h"
#include "fieldoracle.h"
#include "qtcolorramp.h"

#include <QtTest>
#include <cmath>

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

    void heightField()
    {
        QVector<QVector<double>> f;
        FieldKernel::generateHeightField(f, 37, 23, 2.0, 3.0);
        QCOMPARE(f.size(), 23);
        for (int i = 0; i < 23; ++i) {
            QCOMPARE(f.at(i).size(), 37);
            for (int j = 0; j < 37; ++j) {
                QCOMPARE(f[i][j], FieldOracle::height(i, j, 2.0, 3.0));
                QVERIFY(f[i][j] >= -0.375 && f[i][j] <= 0.375);
            }
        }
        QCOMPARE(f[0][0], 0.0);
        // Smaller sizes shrink the field in place.
        FieldKernel::generateHeightField(f, 4, 2, 2.0, 3.0);
        QCOMPARE(f.size(), 2);
        QCOMPARE(f.at(1).size(), 4);
    }

    void zeroScalesStayFinite()
    {
        // Widgets under ten pixels draw zero scales; nothing may become NaN or inf.
        QVector<QVector<double>> f;
        FieldKernel::generateHeightField(f, 9, 9, 0.0, 0.0);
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
        QCOMPARE(FieldKernel::rowOffset(5, FieldKernel::wavePhase(d, 8), s),
                 FieldKernel::rowOffset(5 + d, FieldKernel::wavePhase(d, 7), s));
    }

    void phaseWraps()
    {
        QCOMPARE(FieldKernel::wavePhase(20, 107374182), 2147483640);
        QCOMPARE(FieldKernel::wavePhase(20, 107374183), -2147483636);
        QCOMPARE(FieldKernel::wavePhase(20, INT_MAX), -20);
        QCOMPARE(FieldKernel::wavePhase(20, INT_MIN), 0);
    }

    void rowMatchesFormula()
    {
        QtColorRamp ramp;
        for (QRgb c : {0xff000000u, 0xffff0000u, 0xffffa500u, 0xff00ff00u, 0xff0000ffu,
                       0xff000080u, 0xffee82eeu})
            ramp.addColor(c);
        ramp.buildTable();
        QVector<QVector<double>> f;
        FieldKernel::generateHeightField(f, 64, 4, 3.0, 5.0);
        QVector<QRgb> out(64);
        for (double o : {0.375, 0.5, 0.625, 0.4999999}) {
            for (int i = 0; i < 4; ++i) {
                FieldKernel::renderRow(f[i].constData(), out.data(), 64, o, ramp.entries().constData());
                for (int j = 0; j < 64; ++j)
                    QCOMPARE(out[j], ramp.lookup(int((o + f[i][j]) * 10000)));
            }
        }
    }

    void rowStaysInTable()
    {
        // Values the formula cannot produce still land inside the table.
        QVector<QRgb> table(5000);
        for (int i = 0; i < 5000; ++i)
            table[i] = QRgb(i);
        const double field[] = {-1e300, 1e300, std::nan(""), INFINITY, -INFINITY, 0.5, 0.49995};
        QRgb out[7];
        FieldKernel::renderRow(field, out, 7, 0.5, table.constData());
        for (QRgb v : out)
            QVERIFY(v < 5000);
        QCOMPARE(out[5], QRgb(0));   // 10000 is entry 0
        QCOMPARE(out[6], QRgb(4999)); // 9999
    }
};

QTEST_APPLESS_MAIN(TestFieldKernel)
#include "tst_fieldkernel.moc"
