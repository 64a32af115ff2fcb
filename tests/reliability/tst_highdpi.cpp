// The real Zorvel.scr on a desktop scaled by two (QT_SCALE_FACTOR=2): full screen,
// preview in a host window and the settings dialog's preview, on either surface; full
// screen also scaled by 1.2. Each window must be filled by the field, every image pixel
// drawn sharp over the device pixels whose centres it holds (a 2x2 block at two): both
// surfaces show the same picture.
#include "fieldonscreen.h"
#include "qtdialogsettings.h"
#include "surfacecolumn.h"
#include "testhostprocess.h"
#include "xserver.h"
#include "xwindows.h"
#include "zorvelprobe.h"
#include "zorvelprocess.h"

#include <QtTest>

namespace {

constexpr int ratio = 2;

// What the programs started on the scaled desktop find in their environment.
QProcessEnvironment scaledDesktop(SurfaceChoice::Surface surface, qreal factor = ratio)
{
    QProcessEnvironment env = surfaceVariables(surface);
    env.insert("QT_SCALE_FACTOR", QString::number(factor));
    return env;
}

} // namespace

class TestHighDpi : public QObject
{
    Q_OBJECT

private slots:
    void fullScreen_data()
    {
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        QTest::addColumn<qreal>("factor");
        QTest::addColumn<QSize>("screen");
        for (SurfaceChoice::Surface surface : allSurfaces()) {
            const char *on = surfaceName(surface);
            QTest::addRow("%s, scaled by 2", on) << surface << qreal(ratio) << QSize(640, 480);
            // A screen whose logical size is whole, so the field's own size is known.
            // At 1.2 no device pixel's centre falls on an image pixel's edge, where
            // which side OpenGL takes is the rasteriser's rounding (at 1.5 every third).
            QTest::addRow("%s, scaled by 1.2", on) << surface << qreal(1.2) << QSize(648, 480);
        }
    }
    void fullScreen()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        QFETCH(qreal, factor);
        QFETCH(QSize, screen);
        XServer x;
        QVERIFY(x.startXvfb(screen.width(), screen.height()));
        ZorvelProcess zorvel(x, {"/s"}, scaledDesktop(surface, factor));
        QVERIFY(zorvel.started());
        QByteArray why;
        QVERIFY2(waitForScaledField(x, QRect(QPoint(0, 0), screen), factor, &why), why);
        QCOMPARE(x.run("xdotool", {"key", "space"}), 0);
        QVERIFY(zorvel.waitForExit(5000));
        QCOMPARE(zorvel.exitCode(), 0);
    }

    void preview_data() { addSurfaceColumn(); }
    void preview()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        XServer x;
        QVERIFY(x.startXvfb(320, 260));
        TestHostProcess host(x);
        QVERIFY(host.started());
        ZorvelProcess zorvel(x, {"/p", QString::number(host.host)}, scaledDesktop(surface));
        QVERIFY(zorvel.started());
        QByteArray why;
        QVERIFY2(waitForScaledField(x, host.area, ratio, &why), why);
        QVERIFY(zorvel.running());
    }

    void settingsDialog_data() { addSurfaceColumn(); }
    void settingsDialog()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        // The dialog built here, unscaled and at the same DPI, has the logical layout.
        SurfaceChoice::setChosen(surface);
        QtDialogSettings twin(nullptr);
        twin.show();
        QVERIFY(QTest::qWaitForWindowExposed(&twin));
        const QWidget *twinPreview = ZorvelProbe::fieldIn(twin);
        QVERIFY(twinPreview);
        const QRect logical(twinPreview->mapTo(&twin, QPoint(0, 0)), twinPreview->size());

        XServer x;
        QVERIFY(x.startXvfb(1280, 1024, twin.logicalDpiX()));
        ZorvelProcess zorvel(x, {"/c"}, scaledDesktop(surface));
        QVERIFY(zorvel.started());
        const QString id = findWindow(x, "^Settings$");
        QVERIFY(!id.isEmpty());
        const QRect frame = windowGeometry(x, id);
        QCOMPARE(frame.size(), twin.size() * ratio);
        const QRect device(frame.topLeft() + logical.topLeft() * ratio, logical.size() * ratio);
        QByteArray why;
        QVERIFY2(waitForScaledField(x, device, ratio, &why), why);
        QCOMPARE(pressKey(x, id, "Escape"), 0);
        QVERIFY(zorvel.waitForExit(5000));
        QCOMPARE(zorvel.exitCode(), 0);
    }
};

QTEST_MAIN(TestHighDpi)
#include "tst_highdpi.moc"
