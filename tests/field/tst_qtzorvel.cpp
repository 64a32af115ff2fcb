#include "fieldoracle.h"
#include "qtzorvel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

// Reaches the widget's internals the way only a test may.
class ProbeZorvel : public QtZorvel
{
public:
    explicit ProbeZorvel(QWidget *parent = nullptr, int dpi = 0)
        : QtZorvel(parent)
        , dpi(dpi)
    {
    }
    int frame() const { return frameCounter; }
    void setFrame(int c) { frameCounter = c; }
    const QImage &frameImage() const { return *image; }
    double scale() const { return radialScale; }
    const QVector<QVector<double>> &field() const { return heightField; }
    void tick() { QMetaObject::invokeMethod(this, "slotTimer", Qt::DirectConnection); }
    void render() { renderImage(); }
    void setThreads(int n) { threadCount = n; }
    void regenerate() { generateField(); }
    void callResizeGL(int w, int h)
    {
        makeCurrent();
        resizeGL(w, h);
        doneCurrent();
    }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        if (dpi > 0 && (m == PdmDpiX || m == PdmDpiY))
            return dpi;
        return QtZorvel::metric(m);
    }

private:
    int dpi;
};

// The two numbers the next generateField will draw, without consuming them.
QPair<int, int> nextDraws(uint seed)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    qsrand(seed);
    const int a = qrand();
    const int b = qrand();
    qsrand(seed);
    QT_WARNING_POP
    return {a, b};
}

// The ids of this process's threads as the kernel lists them.
QSet<QString> threadIds()
{
    const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return QSet<QString>(ids.begin(), ids.end());
}

int mismatches(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int bad = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            bad += a.pixel(x, y) != b.pixel(x, y);
    return bad;
}

} // namespace

class TestQtZorvel : public QObject
{
    Q_OBJECT

private slots:
    void firstFramesFollowTheFormula()
    {
        // The constructor renders frame 0, the first tick frame 1.
        const auto draws = nextDraws(7);
        ProbeZorvel w;
        const int width = w.width(), height = w.height();
        const double s = height / (draws.first % 10 + 10);
        const double u = width / (draws.second % 10 + 10);
        QCOMPARE(w.scale(), s);
        QCOMPARE(w.frame(), 0);
        QCOMPARE(w.field().at(0).at(0), 0.0);
        QCOMPARE(w.frameImage().pixel(0, 0), 0xff000000u);
        QCOMPARE(mismatches(w.frameImage(), FieldOracle::frame(width, height, s, u, 0)), 0);
        w.tick();
        QCOMPARE(w.frame(), 1);
        QCOMPARE(mismatches(w.frameImage(), FieldOracle::frame(width, height, s, u, 1)), 0);
    }

    void framesBitExact_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("frame");
        QTest::newRow("small, early") << 31 << 17 << 3;
        QTest::newRow("odd size") << 101 << 57 << 1000;
        QTest::newRow("product near wrap") << 150 << 40 << 1073741823;
        QTest::newRow("product wrapped") << 150 << 40 << 1073741824;
        QTest::newRow("counter at max") << 120 << 30 << INT_MAX;
    }
    void framesBitExact()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, frame);
        ProbeZorvel w;
        w.resize(width, height);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const auto draws = nextDraws(11);
        w.callResizeGL(width, height);
        const double s = height / (draws.first % 10 + 10);
        const double u = width / (draws.second % 10 + 10);
        w.setFrame(frame);
        w.render();
        QCOMPARE(mismatches(w.frameImage(), FieldOracle::frame(width, height, s, u, frame)), 0);
        // The counter wraps instead of overflowing.
        if (frame == INT_MAX) {
            w.tick();
            QCOMPARE(w.frame(), INT_MIN);
            QCOMPARE(mismatches(w.frameImage(), FieldOracle::frame(width, height, s, u, INT_MIN)), 0);
        }
    }

    void bandThreadsOutliveTheFrame()
    {
        // Starting threads every frame costs more than drawing a band: the pool's
        // threads must be the same ones frame after frame.
        ProbeZorvel w;
        w.resize(160, 90);
        w.regenerate();
        w.setThreads(3);
        w.render();
        const QSet<QString> before = threadIds();
        for (int c = 1; c <= 20; ++c) {
            w.setFrame(c);
            w.render();
        }
        QCOMPARE(threadIds() - before, QSet<QString>());
    }

    // A field built in bands on the pool, the frame's bands right after: the
    // frame goes to the worker that built the field, not to a new thread.
    void fieldAndFrameShareThePoolThreads()
    {
        ProbeZorvel w;
        w.resize(320, 40);
        w.setThreads(2);
        w.regenerate();
        w.render();
        const QSet<QString> before = threadIds();
        for (int k = 0; k < 50; ++k) {
            w.regenerate();
            w.render();
        }
        QCOMPARE(threadIds() - before, QSet<QString>());
    }

    void resizeKeepsCounterAndSizesImage()
    {
        ProbeZorvel w;
        w.resize(200, 120);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.tick();
        w.tick();
        const int before = w.frame();
        for (QSize size : {QSize(333, 77), QSize(64, 300), QSize(200, 120)}) {
            w.resize(size);
            QTRY_COMPARE(w.frameImage().size(), size);
            QCOMPARE(w.field().size(), size.height());
            QCOMPARE(w.field().at(0).size(), size.width());
        }
        QCOMPARE(w.frame(), before);
    }

    void tinyWidgetsDrawInsideTheTable_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1x1") << QSize(1, 1);
        QTest::newRow("9x9") << QSize(9, 9);
        QTest::newRow("1x200") << QSize(1, 200);
        QTest::newRow("200x3") << QSize(200, 3);
    }
    void tinyWidgetsDrawInsideTheTable()
    {
        QFETCH(QSize, size);
        ProbeZorvel w;
        w.resize(size);
        w.regenerate();
        w.setFrame(5);
        w.render(); // image still at the old size: only the shared area is drawn
        const QVector<QRgb> table = FieldOracle::table();
        const QImage &img = w.frameImage();
        for (int y = 0; y < std::min(img.height(), size.height()); ++y)
            for (int x = 0; x < std::min(img.width(), size.width()); ++x)
                QVERIFY(table.contains(img.pixel(x, y)) || table.contains(img.pixel(x, y) & 0xffffff));
        // With the radial scale zero the wave is flat: each pixel shows (0.5 + F) alone.
        if (size.height() < 10) {
            for (double v : w.field().at(0))
                QVERIFY(std::isfinite(v));
        }
    }

    void mismatchedSizesStayInside()
    {
        // A resize that has not reached resizeGL: widget bigger, then smaller than image and field.
        ProbeZorvel w;
        const QSize imageSize = w.frameImage().size();
        w.resize(imageSize.width() + 50, imageSize.height() + 50);
        w.tick();
        w.resize(imageSize.width() / 2, imageSize.height() / 3);
        w.tick();
        w.regenerate(); // field now smaller than the image
        w.tick();
        QCOMPARE(w.frameImage().size(), imageSize);
    }

    void uploadShowsTheImageInEachWindow()
    {
        // Two windows, two contexts: each tick must fill its own widget's texture,
        // silently, and the quad must show the image upright and unfiltered.
        ProbeZorvel a, b;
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
            a.tick();
            b.tick();
            QCOMPARE(mismatches(a.grabFramebuffer(), a.frameImage()), 0);
            QCOMPARE(mismatches(b.grabFramebuffer(), b.frameImage()), 0);
        }
        qInstallMessageHandler(previous);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    }

    void sizeHints_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("preferred");
        QTest::newRow("96") << 96 << QSize(144, 96) << QSize(288, 192);
        QTest::newRow("97") << 97 << QSize(145, 97) << QSize(290, 194);
        QTest::newRow("120") << 120 << QSize(180, 120) << QSize(360, 240);
        QTest::newRow("144") << 144 << QSize(216, 144) << QSize(432, 288);
    }
    void sizeHints()
    {
        QFETCH(int, dpi);
        QFETCH(QSize, minimum);
        QFETCH(QSize, preferred);
        ProbeZorvel w(nullptr, dpi);
        QCOMPARE(w.minimumSizeHint(), minimum);
        QCOMPARE(w.sizeHint(), preferred);
    }

    void twoWidgetsDrawTheSameSequence()
    {
        // No state is shared: each widget's frame depends on its own scales only.
        nextDraws(3);
        ProbeZorvel a;
        nextDraws(3);
        ProbeZorvel b;
        QCOMPARE(mismatches(a.frameImage(), b.frameImage()), 0);
        a.tick();
        QCOMPARE(b.frame(), 0);
    }

    void settingsFileNeverWritten()
    {
        const QString path = QCoreApplication::applicationDirPath() + "/Zorvel.ini";
        QFile::remove(path);
        { ProbeZorvel w; }
        QVERIFY(!QFile::exists(path));

        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray content = "[General]\nkey=value ; left as it is\n";
        file.write(content);
        file.close();
        const QDateTime modified = QFileInfo(path).lastModified();
        QTest::qWait(20);
        { ProbeZorvel w; }
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        file.close();
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        QFile::remove(path);
    }
};

QTEST_MAIN(TestQtZorvel)
#include "tst_qtzorvel.moc"
