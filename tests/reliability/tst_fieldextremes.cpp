// The colour-field widget of either surface at the edges of its geometry and of its
// frame counter: tiny and empty sizes, hundreds of resizes between ticks, and the
// 32-bit wraps.
// The image lives in a buffer fenced with canary words, so a write outside it is
// seen at once, not only under a sanitizer.
#include "fieldoracle.h"
#include "qtrasterzorvel.h"
#include "qtzorvel.h"
#include "zorvelprobe.h"

#include <QResizeEvent>
#include <QtTest>
#include <algorithm>
#include <climits>
#include <functional>
#include <random>
#include <unordered_set>
#include <vector>

namespace {

// No table entry has this alpha byte (all have 0xff).
constexpr quint32 canary = 0x5a5a5a5au;
constexpr int fenceWords = 64;

using SurfaceChoice::Surface;

// Where each surface takes a new size: the GL widget's resizeGL, the image
// widget's resize event; `resized` follows either.
class GlHooks : public QtZorvel
{
public:
    using QtZorvel::QtZorvel;

protected:
    virtual void resized(int w, int h) = 0;
    void resizeGL(int w, int h) override
    {
        QtZorvel::resizeGL(w, h);
        resized(w, h);
    }
};

class ImageHooks : public QtRasterZorvel
{
public:
    using QtRasterZorvel::QtRasterZorvel;

protected:
    virtual void resized(int w, int h) = 0;
    void resizeEvent(QResizeEvent *event) override
    {
        QtRasterZorvel::resizeEvent(event);
        resized(event->size().width(), event->size().height());
    }
};

// What the tests ask of a guarded widget, whatever its surface.
class Guarded
{
public:
    virtual ~Guarded() = default;
    virtual QWidget &widget() = 0;
    int frame() const { return ZorvelProbe::frame(const_cast<Guarded *>(this)->widget()); }
    void setFrame(int c) { ZorvelProbe::setFrame(widget(), c); }
    const QImage &frameImage() { return ZorvelProbe::image(widget()); }
    void tick() { ZorvelProbe::tick(widget()); }
    void callResizeGL(int w, int h) { ZorvelProbe::resizeGL(widget(), w, h); }
    QImage shown() { return ZorvelProbe::shown(widget()); }

    QStringList faults;
    int resizes = 0;
    int renders = 0;
    std::function<void()> afterRender;
};

template <class Hooks>
class GuardedZorvel : public Hooks, public Guarded
{
public:
    // `rowPadding` canary words follow every row, so a row written past its end shows too.
    explicit GuardedZorvel(int rowPadding = 0, QWidget *parent = nullptr)
        : Hooks(parent)
        , rowPadding(rowPadding)
    {
        const QVector<QRgb> t = FieldOracle::table();
        table.insert(t.begin(), t.end());
        // The first frame is drawn already; the ones after it go into the fence.
        fence();
    }

    ~GuardedZorvel() override
    {
        // The image must not outlive the buffer it points into.
        target() = target().copy();
    }

    QWidget &widget() override { return *this; }

protected:
    void resized(int w, int h) override
    {
        ++resizes;
        const QSize expected(std::max(w, 0), std::max(h, 0));
        const QSize img = target().isNull() ? QSize(0, 0) : target().size();
        const QVector<QVector<double>> &heightField = ZorvelProbe::field(widget());
        const int fieldRows = heightField.size();
        const int fieldColumns = fieldRows ? heightField.first().size() : 0;
        const bool ragged = std::any_of(heightField.cbegin(), heightField.cend(),
                                        [&](const QVector<double> &row) { return row.size() != fieldColumns; });
        // A QImage has no empty shape other than the null one.
        const bool imageWrong = expected.isEmpty() ? !img.isEmpty() : img != expected;
        if (imageWrong || fieldRows != expected.height()
            || (fieldRows && fieldColumns != expected.width()) || ragged)
            fault(QString("resizeGL(%1, %2): image %3x%4, field %5 rows of %6%7")
                      .arg(w).arg(h).arg(img.width()).arg(img.height()).arg(fieldRows)
                      .arg(fieldColumns).arg(ragged ? ", ragged" : ""));
        // The resize drew into a fresh image: the same frame again, fenced this time.
        fence();
        ZorvelProbe::render(widget());
        inspect();
    }

    // Each tick presents the frame it has just drawn.
    void present() override
    {
        ++renders;
        inspect();
        if (afterRender)
            afterRender();
        Hooks::present();
    }

private:
    QImage &target() { return ZorvelProbe::image(widget()); }

    void fault(const QString &text)
    {
        if (faults.size() < 20)
            faults << QString("frame %1, widget %2x%3: %4")
                          .arg(frame()).arg(this->width()).arg(this->height()).arg(text);
    }

    // Moves the image into a fenced buffer of its own, unless it is already there.
    void fence()
    {
        if (target().isNull() || target().constBits() == pixels())
            return;
        const int w = target().width(), h = target().height();
        std::vector<quint32> fenced(size_t(fenceWords) * 2 + size_t(w + rowPadding) * h, canary);
        quint32 *first = fenced.data() + fenceWords;
        for (int y = 0; y < h; ++y)
            std::copy_n(reinterpret_cast<const quint32 *>(target().constScanLine(y)), w,
                        first + size_t(y) * (w + rowPadding));
        target() = QImage(reinterpret_cast<uchar *>(first), w, h, (w + rowPadding) * 4,
                        QImage::Format_RGB32);
        buffer.swap(fenced);
    }

    const uchar *pixels() const
    {
        return buffer.empty() ? nullptr : reinterpret_cast<const uchar *>(buffer.data() + fenceWords);
    }

    void inspect()
    {
        if (target().isNull())
            return;
        if (target().constBits() != pixels()) {
            fault("the frame was drawn into a copy of the image");
            return;
        }
        const int w = target().width(), h = target().height();
        const quint32 *first = buffer.data() + fenceWords;
        for (int k = 0; k < fenceWords; ++k) {
            if (buffer[size_t(k)] != canary || buffer[buffer.size() - 1 - size_t(k)] != canary) {
                fault("a canary word beside the image was overwritten");
                return;
            }
        }
        for (int y = 0; y < h; ++y) {
            const quint32 *row = first + size_t(y) * (w + rowPadding);
            for (int k = 0; k < rowPadding; ++k)
                if (row[w + k] != canary) {
                    fault(QString("row %1 was written past its end").arg(y));
                    return;
                }
            for (int x = 0; x < w; ++x)
                if (!table.count(row[x])) {
                    fault(QString("pixel (%1, %2) is %3, no table entry")
                              .arg(x).arg(y).arg(row[x], 8, 16, QChar('0')));
                    return;
                }
        }
    }

    const int rowPadding;
    std::unordered_set<quint32> table;
    std::vector<quint32> buffer;
};

QByteArray faultText(const Guarded &w)
{
    return w.faults.join('\n').toLocal8Bit();
}

std::unique_ptr<Guarded> guarded(Surface surface, int rowPadding = 0, QWidget *parent = nullptr)
{
    if (surface == Surface::Gl)
        return std::make_unique<GuardedZorvel<GlHooks>>(rowPadding, parent);
    return std::make_unique<GuardedZorvel<ImageHooks>>(rowPadding, parent);
}

} // namespace

class TestFieldExtremes : public QObject
{
    Q_OBJECT

private slots:
    void extremeSizes_data()
    {
        QTest::addColumn<Surface>("surface");
        QTest::addColumn<QSize>("size");
        const QSize sizes[] = {{0, 0}, {0, 50}, {50, 0}, {1, 1}, {1, 300}, {300, 1},
                               {9, 9}, {9, 40}, {40, 9}, {10, 10}, {19, 19}};
        for (Surface surface : allSurfaces())
            for (const QSize size : sizes)
                QTest::addRow("%s, %dx%d", surfaceName(surface), size.width(), size.height())
                    << surface << size;
    }
    // Resized to the size inside a shown window and given the resizeGL the toolkit
    // gives (or would give, for an empty size), ticked; then back to an ordinary size,
    // where the frame is exact again.
    void extremeSizes()
    {
        QFETCH(Surface, surface);
        QFETCH(QSize, size);
        QWidget window;
        window.resize(400, 400);
        const auto made = guarded(surface, 3, &window);
        Guarded &w = *made;
        QWidget &ww = w.widget();
        ww.setGeometry(5, 5, 64, 48);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(w.resizes > 0);
        FieldOracle::seedDraws(17);
        const int before = w.resizes;

        ww.resize(size);
        if (size.isEmpty())
            w.callResizeGL(ww.width(), ww.height());
        for (int i = 0; i < 5; ++i)
            w.tick();
        QVERIFY2(w.faults.isEmpty(), faultText(w));
        if (size.isEmpty())
            QVERIFY(w.frameImage().isNull());
        else
            QCOMPARE(w.frameImage().size(), size);
        // Below 19 pixels a draw can give a zero scale, where the formula has no value.
        const auto scales = FieldOracle::scalesOfField(17, w.resizes - before, size);
        if (scales.first > 0 && scales.second > 0) {
            QCOMPARE(FieldOracle::mismatches(w.frameImage(),
                                FieldOracle::frame(size.width(), size.height(), scales.first,
                                                   scales.second, w.frame())),
                     0);
        }

        const QSize ordinary(37, 23);
        ww.resize(ordinary);
        w.tick();
        QVERIFY2(w.faults.isEmpty(), faultText(w));
        QCOMPARE(w.frameImage().size(), ordinary);
        const auto last = FieldOracle::scalesOfField(17, w.resizes - before, ordinary);
        QCOMPARE(FieldOracle::mismatches(w.frameImage(), FieldOracle::frame(ordinary.width(), ordinary.height(),
                                                                last.first, last.second, w.frame())),
                 0);
    }

    void resizeStorm_data()
    {
        QTest::addColumn<Surface>("surface");
        QTest::addColumn<bool>("topLevel");
        QTest::addColumn<int>("rowPadding");
        for (Surface surface : allSurfaces()) {
            const char *on = surfaceName(surface);
            QTest::addRow("%s, window, fenced rows", on) << surface << true << 2;
            QTest::addRow("%s, window, screen checked", on) << surface << true << 0;
            QTest::addRow("%s, child widget, fenced rows", on) << surface << false << 2;
        }
    }
    // Hundreds of resizes between ticks, through empty and one-pixel sizes, some while
    // hidden; the window system answers them in its own time. Afterwards the frame is
    // the formula's, with the scales of the last field generated.
    void resizeStorm()
    {
        QFETCH(Surface, surface);
        QFETCH(bool, topLevel);
        QFETCH(int, rowPadding);
        QWidget window;
        window.resize(420, 320);
        const auto made = guarded(surface, rowPadding, topLevel ? nullptr : &window);
        Guarded &w = *made;
        QWidget &ww = w.widget();
        QWidget *shown = topLevel ? &ww : &window;
        ww.resize(120, 90);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QTRY_VERIFY(w.resizes > 0);
        FieldOracle::seedDraws(29);
        const int before = w.resizes;
        const int ticksBefore = w.renders;

        // Qt 6's GL widget, shown and resized again before the event loop has run,
        // now and then corrupts the heap inside the toolkit's framebuffer renewal (Qt
        // 6.8 with Mesa 25.0's llvmpipe, about one run in five beside busy loops; none in
        // 80 with the events run between, and no finding in a sanitized build). The
        // window system's resizes reach a window through the event loop in any case.
        const bool eventsBetween = surface == Surface::Gl && QT_VERSION_MAJOR >= 6;
        std::mt19937 random(5);
        const QSize extremes[] = {{0, 0}, {0, 77}, {77, 0}, {1, 1}, {1, 150}, {150, 1}, {9, 9}, {400, 300}};
        int requested = 0;
        for (int i = 0; i < 400; ++i) {
            ww.resize(i % 3 == 0 ? extremes[random() % 8]
                                : QSize(int(random() % 401), int(random() % 301)));
            ++requested;
            if (eventsBetween)
                QCoreApplication::processEvents();
            if (i % 37 == 0)
                w.tick(); // sizes may disagree here
            if (i % 50 == 0)
                QCoreApplication::processEvents();
            if (i % 97 == 0) {
                shown->hide();
                ww.resize(int(random() % 300) + 1, 50);
                w.tick();
                shown->show();
                requested += 1;
            }
        }
        const QSize last(173, 91);
        ww.resize(last);
        QTRY_COMPARE(w.frameImage().size(), last);
        QTest::qWait(500); // late answers of the window system
        QCOMPARE(ww.size(), last);
        QCOMPARE(w.frameImage().size(), last);
        QVERIFY2(w.faults.isEmpty(), faultText(w));

        w.tick();
        QVERIFY2(w.faults.isEmpty(), faultText(w));
        const auto scales = FieldOracle::scalesOfField(29, w.resizes - before, last);
        QCOMPARE(FieldOracle::mismatches(w.frameImage(), FieldOracle::frame(last.width(), last.height(),
                                                                scales.first, scales.second, w.frame())),
                 0);
        if (rowPadding == 0) // the upload takes rows without padding
            QCOMPARE(FieldOracle::mismatches(w.shown(), w.frameImage()), 0);
        qInfo("%d sizes requested, %d reached resizeGL, %d frames rendered", requested + 1,
              w.resizes - before, w.renders - ticksBefore);
    }

    void wrapsFollowTheFormula_data()
    {
        QTest::addColumn<Surface>("surface");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("start");
        for (Surface surface : allSurfaces()) {
            const char *on = surfaceName(surface);
            QTest::addRow("%s, counter wraps, 1 row per frame", on)
                << surface << QSize(99, 30) << INT_MAX - 3;
            QTest::addRow("%s, phase wraps, 2 rows per frame", on)
                << surface << QSize(150, 40) << (1 << 30) - 3;
            QTest::addRow("%s, phase wraps between frames, 20 rows", on)
                << surface << QSize(1920, 20) << 107374182 - 3;
            QTest::addRow("%s, counter wraps, 20 rows per frame", on)
                << surface << QSize(1920, 20) << INT_MAX - 3;
        }
    }
    // Years of ticks in a moment: the counter is set just before a 32-bit wrap of
    // itself or of the wave's phase, and the timer ticks on across it.
    void wrapsFollowTheFormula()
    {
        QFETCH(Surface, surface);
        QFETCH(QSize, size);
        QFETCH(int, start);
        const int d = size.width() / 100 + 1;
        const int frames = 8;
        const bool counterWraps = qint64(start) + frames > INT_MAX;
        const bool phaseWraps = qint64(d) * start <= INT_MAX && qint64(d) * (qint64(start) + frames) > INT_MAX;
        QVERIFY(counterWraps || phaseWraps);

        const auto made = guarded(surface);
        Guarded &w = *made;
        QWidget &ww = w.widget();
        ww.resize(size);
        ww.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ww));
        QTRY_COMPARE(w.frameImage().size(), size);
        FieldOracle::seedDraws(41);
        const int before = w.resizes;
        w.callResizeGL(size.width(), size.height());
        const auto scales = FieldOracle::scalesOfField(41, w.resizes - before, size);
        QVERIFY(scales.first > 0 && scales.second > 0);

        QVector<int> seen;
        int bad = 0;
        w.afterRender = [&] {
            seen << w.frame();
            bad += FieldOracle::mismatches(w.frameImage(), FieldOracle::frame(size.width(), size.height(),
                                                                  scales.first, scales.second, w.frame()));
        };
        w.setFrame(start);
        QTRY_VERIFY_WITH_TIMEOUT(seen.size() >= frames, 20000);
        w.afterRender = nullptr;
        QVERIFY2(w.faults.isEmpty(), faultText(w));
        QCOMPARE(bad, 0);
        for (int k = 1; k <= frames; ++k)
            QVERIFY2(seen.contains(int(uint(start) + uint(k))), qPrintable(QString::number(k)));
        QCOMPARE(FieldOracle::mismatches(w.shown(), w.frameImage()), 0);
    }
};

QTEST_MAIN(TestFieldExtremes)
#include "tst_fieldextremes.moc"
