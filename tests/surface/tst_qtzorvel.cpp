#include "fencedimage.h"
#include "fieldoracle.h"
#include "heightfield.h"
#include "qtrasterzorvel.h"
#include "qtzorvel.h"
#include "zorvelprobe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtTest>
#include <cmath>

namespace {

// Reports a chosen DPI, as a screen of that density would.
template <class Base>
class Dpi : public Base
{
public:
    explicit Dpi(int dpi)
        : Base(nullptr)
        , dpi(dpi)
    {
    }

protected:
    int metric(QPaintDevice::PaintDeviceMetric m) const override
    {
        if (m == QPaintDevice::PdmDpiX || m == QPaintDevice::PdmDpiY)
            return dpi;
        return Base::metric(m);
    }

private:
    int dpi;
};

// The ids of this process's threads as the kernel lists them.
QSet<QString> threadIds()
{
    const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return QSet<QString>(ids.begin(), ids.end());
}

using SurfaceChoice::Surface;

} // namespace

class TestQtZorvel : public QObject
{
    Q_OBJECT

private slots:
    void firstFramesFollowTheFormula_data() { addSurfaceColumn(); }
    void firstFramesFollowTheFormula()
    {
        // The constructor renders frame 0, the first tick frame 1.
        QFETCH(Surface, surface);
        FieldOracle::seedDraws(7);
        const auto made = ZorvelProbe::make(surface);
        QWidget &w = *made;
        const int width = w.width(), height = w.height();
        const auto [s, u] = FieldOracle::scalesOfField(7, 1, w.size());
        QCOMPARE(ZorvelProbe::scale(w), s);
        QCOMPARE(ZorvelProbe::frame(w), 0);
        QCOMPARE(ZorvelProbe::field(w).at(0).at(0), 0.0);
        QCOMPARE(ZorvelProbe::image(w).pixel(0, 0), 0xff000000u);
        QCOMPARE(FieldOracle::mismatches(ZorvelProbe::image(w),
                                         FieldOracle::frame(width, height, s, u, 0)),
                 0);
        ZorvelProbe::tick(w);
        QCOMPARE(ZorvelProbe::frame(w), 1);
        QCOMPARE(FieldOracle::mismatches(ZorvelProbe::image(w),
                                         FieldOracle::frame(width, height, s, u, 1)),
                 0);
    }

    void framesBitExact_data()
    {
        QTest::addColumn<Surface>("surface");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("frame");
        for (Surface surface : allSurfaces()) {
            const char *on = surfaceName(surface);
            QTest::addRow("%s, small, early", on) << surface << 31 << 17 << 3;
            QTest::addRow("%s, odd size", on) << surface << 101 << 57 << 1000;
            QTest::addRow("%s, product near wrap", on) << surface << 150 << 40 << 1073741823;
            QTest::addRow("%s, product wrapped", on) << surface << 150 << 40 << 1073741824;
            QTest::addRow("%s, counter at max", on) << surface << 120 << 30 << INT_MAX;
        }
    }
    void framesBitExact()
    {
        QFETCH(Surface, surface);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, frame);
        const auto made = ZorvelProbe::make(surface);
        QWidget &w = *made;
        w.resize(width, height);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        FieldOracle::seedDraws(11);
        ZorvelProbe::resizeGL(w, width, height);
        const auto [s, u] = FieldOracle::scalesOfField(11, 1, QSize(width, height));
        ZorvelProbe::setFrame(w, frame);
        ZorvelProbe::render(w);
        QCOMPARE(FieldOracle::mismatches(ZorvelProbe::image(w),
                                         FieldOracle::frame(width, height, s, u, frame)),
                 0);
        // The counter wraps instead of overflowing.
        if (frame == INT_MAX) {
            ZorvelProbe::tick(w);
            QCOMPARE(ZorvelProbe::frame(w), INT_MIN);
            QCOMPARE(FieldOracle::mismatches(ZorvelProbe::image(w),
                                             FieldOracle::frame(width, height, s, u, INT_MIN)),
                     0);
        }
    }

    // Starting threads every frame costs more than drawing a band: the pool's
    // threads must be the same ones frame after frame, also where each frame
    // follows a field built in bands on the same pool.
    void bandThreadsOutliveTheFrame_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("rebuildField");
        QTest::newRow("frames alone") << QSize(160, 90) << 3 << false;
        QTest::newRow("a field before each frame") << QSize(320, 40) << 2 << true;
    }
    void bandThreadsOutliveTheFrame()
    {
        QFETCH(QSize, size);
        QFETCH(int, threads);
        QFETCH(bool, rebuildField);
        QtZorvel w(nullptr);
        w.resize(size);
        ZorvelProbe::setThreads(w, threads);
        ZorvelProbe::regenerate(w);
        ZorvelProbe::render(w);
        const QSet<QString> before = threadIds();
        for (int c = 1; c <= 30; ++c) {
            if (rebuildField)
                ZorvelProbe::regenerate(w);
            ZorvelProbe::setFrame(w, c);
            ZorvelProbe::render(w);
        }
        QCOMPARE(threadIds() - before, QSet<QString>());
    }

    void resizeKeepsCounterAndSizesImage_data() { addSurfaceColumn(); }
    void resizeKeepsCounterAndSizesImage()
    {
        QFETCH(Surface, surface);
        const auto made = ZorvelProbe::make(surface);
        QWidget &w = *made;
        w.resize(200, 120);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ZorvelProbe::tick(w);
        ZorvelProbe::tick(w);
        const int before = ZorvelProbe::frame(w);
        for (QSize size : {QSize(333, 77), QSize(64, 300), QSize(200, 120)}) {
            w.resize(size);
            QTRY_COMPARE(ZorvelProbe::image(w).size(), size);
            QCOMPARE(ZorvelProbe::field(w).size(), size.height());
            QCOMPARE(ZorvelProbe::field(w).at(0).size(), size.width());
        }
        QCOMPARE(ZorvelProbe::frame(w), before);
    }

    void tinyWidgetsDrawInsideTheTable_data()
    {
        QTest::addColumn<Surface>("surface");
        QTest::addColumn<QSize>("size");
        for (Surface surface : allSurfaces()) {
            const char *on = surfaceName(surface);
            QTest::addRow("%s, 1x1", on) << surface << QSize(1, 1);
            QTest::addRow("%s, 9x9", on) << surface << QSize(9, 9);
            QTest::addRow("%s, 1x200", on) << surface << QSize(1, 200);
            QTest::addRow("%s, 200x3", on) << surface << QSize(200, 3);
        }
    }
    void tinyWidgetsDrawInsideTheTable()
    {
        QFETCH(Surface, surface);
        QFETCH(QSize, size);
        FieldOracle::seedDraws(5);
        const auto made = ZorvelProbe::make(surface);
        QWidget &w = *made;
        w.resize(size);
        ZorvelProbe::regenerate(w);
        ZorvelProbe::setFrame(w, 5);
        ZorvelProbe::render(w); // image still at the old size: only the shared area is drawn
        const QVector<QRgb> table = FieldOracle::table();
        const QImage &img = ZorvelProbe::image(w);
        for (int y = 0; y < std::min(img.height(), size.height()); ++y)
            for (int x = 0; x < std::min(img.width(), size.width()); ++x)
                QVERIFY(table.contains(img.pixel(x, y)) || table.contains(img.pixel(x, y) & 0xffffff));
        // With the radial scale zero the wave is flat: each pixel shows (0.5 + F) alone,
        // F the plain formula without the terms a zero scale would divide.
        if (size.height() < 10) {
            QCOMPARE(ZorvelProbe::scale(w), 0.0);
            const double u = FieldOracle::scalesOfField(5, 2, size).second;
            for (int y = 0; y < std::min(img.height(), size.height()); ++y)
                for (int x = 0; x < std::min(img.width(), size.width()); ++x) {
                    const double f =
                        u > 0 ? 0.125 * (std::sin(double(y + x) / u) + std::sin(x / u)) : 0.0;
                    QCOMPARE(ZorvelProbe::field(w).at(y).at(x), f);
                    const double value = (0.5 + f) * 10000;
                    const int entry = std::clamp(int(value), 0, 10000) % 5000;
                    QVERIFY2(FieldOracle::sameColour(img.pixel(x, y), table.at(entry)),
                             qPrintable(QString("(%1, %2)").arg(x).arg(y)));
                }
        }
    }

    void mismatchedSizesStayInside_data() { addSurfaceColumn(); }
    void mismatchedSizesStayInside()
    {
        // A resize that has not reached resizeGL: widget bigger, then smaller than image and field.
        // The image sits in a fenced buffer: a row drawn too long, or a row below
        // the image, overwrites a canary word.
        QFETCH(Surface, surface);
        const auto made = ZorvelProbe::make(surface);
        QWidget &w = *made;
        FencedImage fenced(ZorvelProbe::image(w));
        ZorvelProbe::image(w) = fenced.image();
        const QSize imageSize = fenced.size();
        const QVector<QRgb> table = FieldOracle::table();
        const auto check = [&] {
            const QString damage = fenced.damage(ZorvelProbe::image(w));
            QVERIFY2(damage.isEmpty(), qPrintable(damage));
            const QImage &img = ZorvelProbe::image(w);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    QVERIFY(table.contains(img.pixel(x, y)) || table.contains(img.pixel(x, y) & 0xffffff));
        };
        w.resize(imageSize.width() + 50, imageSize.height() + 50);
        ZorvelProbe::regenerate(w); // field now larger than the image
        ZorvelProbe::tick(w);
        check();
        w.resize(imageSize.width() / 2, imageSize.height() / 3);
        ZorvelProbe::tick(w); // widget narrower than image and field
        check();
        ZorvelProbe::regenerate(w); // field now smaller than the image
        ZorvelProbe::tick(w);
        check();
        ZorvelProbe::image(w) = QImage(); // no image may outlive its buffer
    }

    void uploadShowsTheImageInEachWindow_data() { addSurfaceColumn(); }
    void uploadShowsTheImageInEachWindow()
    {
        // Two windows, two contexts: each tick must fill its own widget's texture,
        // silently, and the quad must show the image upright and unfiltered.
        QFETCH(Surface, surface);
        const auto madeA = ZorvelProbe::make(surface), madeB = ZorvelProbe::make(surface);
        QWidget &a = *madeA, &b = *madeB;
        a.resize(173, 91);
        b.resize(64, 200);
        a.show();
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a));
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        static QStringList messages;
        messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { messages << text; });
        for (int i = 0; i < 3; ++i) {
            ZorvelProbe::tick(a);
            ZorvelProbe::tick(b);
            QCOMPARE(FieldOracle::mismatches(ZorvelProbe::shown(a), ZorvelProbe::image(a)), 0);
            QCOMPARE(FieldOracle::mismatches(ZorvelProbe::shown(b), ZorvelProbe::image(b)), 0);
        }
        qInstallMessageHandler(previous);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    }

    // A widget-level re-parent gives the GL widget a new context, and the toolkit
    // need not resize it after that: each window it lands in must show its frames.
    void reparentedBetweenWindowsKeepsDrawing_data() { addSurfaceColumn(); }
    void reparentedBetweenWindowsKeepsDrawing()
    {
        QFETCH(Surface, surface);
        QWidget first, second;
        first.resize(220, 140);
        second.resize(260, 120);
        QWidget *field = ZorvelProbe::make(surface).release();
        field->setParent(&first);
        field->setGeometry(10, 10, 180, 100);
        first.show();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        for (QWidget *window : {&first, &second, &first}) {
            field->setParent(window);
            field->setGeometry(10, 10, 180, 100);
            field->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            for (int i = 0; i < 2; ++i) {
                ZorvelProbe::tick(*field);
                QCOMPARE(FieldOracle::mismatches(ZorvelProbe::shown(*field),
                                                 ZorvelProbe::image(*field)),
                         0);
            }
        }
    }

    void sizeHints_data()
    {
        QTest::addColumn<Surface>("surface");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("preferred");
        for (Surface surface : allSurfaces()) {
            const char *on = surfaceName(surface);
            QTest::addRow("%s, 96", on) << surface << 96 << QSize(144, 96) << QSize(288, 192);
            QTest::addRow("%s, 97", on) << surface << 97 << QSize(145, 97) << QSize(290, 194);
            QTest::addRow("%s, 120", on) << surface << 120 << QSize(180, 120) << QSize(360, 240);
            QTest::addRow("%s, 144", on) << surface << 144 << QSize(216, 144) << QSize(432, 288);
        }
    }
    void sizeHints()
    {
        QFETCH(Surface, surface);
        QFETCH(int, dpi);
        QFETCH(QSize, minimum);
        QFETCH(QSize, preferred);
        std::unique_ptr<QWidget> w;
        if (surface == Surface::Gl)
            w = std::make_unique<Dpi<QtZorvel>>(dpi);
        else
            w = std::make_unique<Dpi<QtRasterZorvel>>(dpi);
        QCOMPARE(w->minimumSizeHint(), minimum);
        QCOMPARE(w->sizeHint(), preferred);
    }

    void twoWidgetsDrawTheSameSequence_data() { addSurfaceColumn(); }
    void twoWidgetsDrawTheSameSequence()
    {
        // No state is shared: each widget's frame depends on its own scales only.
        QFETCH(Surface, surface);
        FieldOracle::seedDraws(3);
        const auto madeA = ZorvelProbe::make(surface);
        FieldOracle::seedDraws(3);
        const auto madeB = ZorvelProbe::make(surface);
        QWidget &a = *madeA, &b = *madeB;
        QCOMPARE(FieldOracle::mismatches(ZorvelProbe::image(a), ZorvelProbe::image(b)), 0);
        ZorvelProbe::tick(a);
        QCOMPARE(ZorvelProbe::frame(b), 0);
    }

    // The scales come from Qt 5's qrand() sequence under either Qt: these are its first
    // numbers on Linux (glibc), never seeded and after qsrand(). Each thread has a
    // sequence of its own, so a new thread starts where a new program does.
    void scaleDrawsAreQt5Qrands_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<QVector<int>>("expected");
        const QVector<int> unseeded{48271, 182605794, 1291394886, 1914720637, 2078669041, 407355683};
        QTest::newRow("never seeded") << -1 << unseeded;
        QTest::newRow("qsrand(1)") << 1 << unseeded;
        QTest::newRow("qsrand(0)") << 0 << unseeded;
        QTest::newRow("qsrand(7)") << 7
                                   << QVector<int>{337897, 1278240558, 449829614, 518142577, 1665781405, 704006134};
        QTest::newRow("qsrand(2^31 - 1)") << 0x7fffffff << unseeded;
    }
    void scaleDrawsAreQt5Qrands()
    {
        QFETCH(int, seed);
        QFETCH(QVector<int>, expected);
        QVector<int> drawn;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            if (seed >= 0)
                seedScaleDraws(unsigned(seed));
            for (int k = 0; k < expected.size(); ++k)
                drawn << drawScaleNumber();
        }));
        thread->start();
        QVERIFY(thread->wait(10000));
        QCOMPARE(drawn, expected);
    }

    void settingsFileNeverWritten_data() { addSurfaceColumn(); }
    void settingsFileNeverWritten()
    {
        QFETCH(Surface, surface);
        const QString path = QCoreApplication::applicationDirPath() + "/Zorvel.ini";
        QFile::remove(path);
        ZorvelProbe::make(surface).reset();
        QVERIFY(!QFile::exists(path));

        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray content = "[General]\nkey=value ; left as it is\n";
        file.write(content);
        file.close();
        const QDateTime modified = QFileInfo(path).lastModified();
        QTest::qWait(20);
        ZorvelProbe::make(surface).reset();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        file.close();
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        QFile::remove(path);
    }
};

QTEST_MAIN(TestQtZorvel)
#include "tst_qtzorvel.moc"
