#include "qt1.h"
#include "qtraster1.h"
#include "zorvelprobe.h"

#include <QtTest>
#include <memory>

using SurfaceChoice::Surface;

// One user action sent to a full-screen window.
enum class Input { Move, Press, Release, Wheel, Key, KeyRelease, Shift };
Q_DECLARE_METATYPE(QVector<Input>)

namespace {

void send(QWidget *w, Input input)
{
    const QPointF at(10, 10);
    switch (input) {
    case Input::Move: {
        QMouseEvent e(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        break;
    }
    case Input::Press:
    case Input::Release: {
        QMouseEvent e(input == Input::Press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease,
                      at, at, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        break;
    }
    case Input::Wheel: {
        QWheelEvent e(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
        break;
    }
    case Input::Key:
    case Input::KeyRelease: {
        QKeyEvent e(input == Input::Key ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_A,
                    Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(w, &e);
        break;
    }
    case Input::Shift: {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        QApplication::sendEvent(w, &e);
        break;
    }
    }
}

// The full-screen window of a surface: Qt1 on the GL widget, QtRaster1 on the image one.
std::unique_ptr<QWidget> fullScreenWindow(Surface surface)
{
    if (surface == Surface::Gl)
        return std::make_unique<Qt1>(nullptr);
    return std::make_unique<QtRaster1>(nullptr);
}

} // namespace

class TestQt1 : public QObject
{
    Q_OBJECT

private slots:
    void window_data() { addSurfaceColumn(); }
    void window()
    {
        QFETCH(Surface, surface);
        // A field window of its surface that animates by itself, pointer hidden.
        const auto made = fullScreenWindow(surface);
        QWidget &w = *made;
        QCOMPARE(ZorvelProbe::surfaceOf(w), surface);
        QTRY_VERIFY(ZorvelProbe::frame(w) >= 2);
        QCOMPARE(w.cursor().shape(), Qt::BlankCursor);
        QVERIFY(w.hasMouseTracking());
        QVERIFY(w.isWindow());
    }

    void input_data()
    {
        QTest::addColumn<Surface>("surface");
        QTest::addColumn<QVector<Input>>("inputs");
        QTest::addColumn<bool>("closes");
        for (Surface surface : allSurfaces()) {
            const char *on = surfaceName(surface);
            QTest::addRow("%s, eleven moves", on) << surface << QVector<Input>(11, Input::Move) << false;
            QTest::addRow("%s, twelfth move", on) << surface << QVector<Input>(12, Input::Move) << true;
            QTest::addRow("%s, button press", on) << surface << QVector<Input>{Input::Press} << true;
            QTest::addRow("%s, key press", on) << surface << QVector<Input>{Input::Key} << true;
            QTest::addRow("%s, lone shift", on) << surface << QVector<Input>{Input::Shift} << true;
            QTest::addRow("%s, wheel, release, key release", on)
                << surface
                << QVector<Input>{Input::Wheel, Input::Release, Input::KeyRelease, Input::Wheel}
                << false;
        }
    }
    void input()
    {
        QFETCH(Surface, surface);
        QFETCH(QVector<Input>, inputs);
        QFETCH(bool, closes);
        const auto made = fullScreenWindow(surface);
        QWidget &w = *made;
        w.resize(160, 100);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The inputs arrive inside the application's loop; a close must end that loop.
        QTimer::singleShot(0, &w, [&] {
            for (Input i : inputs)
                send(&w, i);
            if (!closes)
                QTimer::singleShot(300, &w, [] { QCoreApplication::exit(7); });
        });
        // Tied to the window, so that it goes with this row and never ends a later one.
        QTimer::singleShot(10000, &w, [] { QCoreApplication::exit(9); });
        const int result = QCoreApplication::exec();
        QCOMPARE(result, closes ? 0 : 7);
        QCOMPARE(w.isVisible(), !closes);
    }
};

QTEST_MAIN(TestQt1)
#include "tst_qt1.moc"
