// The real Zorvel.scr in a Wayland session (a headless sway with two outputs of
// different sizes): full screen on every output, its endings, calm motion, the
// settings dialog, and the modes that need an X11 host window.
#include "dialogtwins.h"
#include "fieldonscreen.h"
#include "surfacecolumn.h"
#include "testshots.h"
#include "waylandsession.h"
#include "zorvelprobe.h"
#include "zorvelprocess.h"

#include <QtTest>

namespace {

const QVector<QSize> twoOutputs = {QSize(1280, 720), QSize(1024, 768)};

QProcessEnvironment onSurface(const WaylandSession &session, SurfaceChoice::Surface surface,
                              const QProcessEnvironment &extra = QProcessEnvironment())
{
    QProcessEnvironment env = session.environment();
    const QProcessEnvironment variables = surfaceVariables(surface);
    for (const QString &name : variables.keys())
        env.insert(name, variables.value(name));
    for (const QString &name : extra.keys())
        env.insert(name, extra.value(name));
    return env;
}

// Every output shows a frame of the field exactly, each as its own window's.
bool everyOutputShowsTheField(const WaylandSession &session, QByteArray *why)
{
    for (const WaylandSession::Output &output : session.outputs()) {
        FieldOracle::Match match;
        FieldSearch search;
        search.shotName = output.name;
        if (!waitForField([&] { return session.screenshot(output.name); },
                          QRect(QPoint(0, 0), output.geometry.size()), &match, search)) {
            *why = output.name.toUtf8() + ": " + mismatchText(match);
            return false;
        }
    }
    return true;
}

} // namespace

class TestWayland : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DialogTwins> twins;

    bool startSession(WaylandSession &session, const QVector<QSize> &outputs)
    {
        QString why;
        const bool started = session.start(outputs, &why);
        if (!started)
            qWarning("%s", qPrintable(why));
        return started;
    }

private slots:
    void initTestCase()
    {
        QString missing;
        if (!WaylandSession::available(&missing))
            QSKIP(qPrintable("no Wayland session here: " + missing + " (scripts/deps.sh wayland)"));
        twins = std::make_unique<DialogTwins>();
        QVERIFY(twins->exposed);
    }

    void coversEveryOutputAndEndsOnInput_data()
    {
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("action");
        for (const SurfaceChoice::Surface surface : allSurfaces()) {
            const char *on = surfaceName(surface);
            QTest::addRow("%s, key press", on) << surface << "wtype" << QStringList{"-k", "Escape"};
            QTest::addRow("%s, lone shift", on)
                << surface << "wtype" << QStringList{"-k", "Shift_L"};
            QTest::addRow("%s, button press", on)
                << surface << "swaymsg" << QStringList{"seat", "seat0", "cursor", "press", "button1"};
        }
    }
    void coversEveryOutputAndEndsOnInput()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        QFETCH(QString, program);
        QFETCH(QStringList, action);
        WaylandSession session;
        QVERIFY(startSession(session, twoOutputs));
        ZorvelProcess zorvel(onSurface(session, surface), ZORVEL_EXE, {"/s"});
        QVERIFY(zorvel.started());
        QByteArray why;
        QVERIFY2(everyOutputShowsTheField(session, &why), why + "\n" + zorvel.errorOutput().toUtf8());
        QVERIFY(zorvel.running());
        QCOMPARE(session.run(program, action), 0);
        QVERIFY2(zorvel.waitForExit(5000), qPrintable(zorvel.errorOutput()));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
        if (program == "swaymsg")
            session.swaymsg({"seat", "seat0", "cursor", "release", "button1"});
    }

    void twelfthPointerMoveEnds_data() { addSurfaceColumn(); }
    void twelfthPointerMoveEnds()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        WaylandSession session;
        QVERIFY(startSession(session, {QSize(640, 480)}));
        ZorvelProcess zorvel(onSurface(session, surface), ZORVEL_EXE, {"/s"});
        QVERIFY(zorvel.started());
        QByteArray why;
        QVERIFY2(everyOutputShowsTheField(session, &why), why);
        // Each command is one motion of the seat's pointer; eleven are tolerated.
        const QStringList move = {"seat", "seat0", "cursor", "move", "7", "3"};
        for (int i = 0; i < 11 && zorvel.running(); ++i) {
            QCOMPARE(session.swaymsg(move), 0);
            zorvel.waitForExit(60);
        }
        QVERIFY(zorvel.running());
        for (int i = 0; i < 30 && zorvel.running(); ++i) {
            session.swaymsg(move);
            zorvel.waitForExit(60);
        }
        QVERIFY(zorvel.waitForExit(5000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
    }

    void calmMotionIsHonoured_data() { addSurfaceColumn(); }
    void calmMotionIsHonoured()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        WaylandSession session;
        QVERIFY(startSession(session, {QSize(640, 480)}));
        ZorvelProcess zorvel(onSurface(session, surface), ZORVEL_EXE, {"/s", "--calm"});
        QVERIFY(zorvel.started());
        const WaylandSession::Output output = session.outputs().value(0);
        QByteArray why;
        QVERIFY2(waitForPace([&] { return session.screenshot(output.name); },
                             QRect(QPoint(0, 0), output.geometry.size()), true, &why),
                 why + "\n" + zorvel.errorOutput().toUtf8());
        QCOMPARE(session.run("wtype", {"-k", "space"}), 0);
        QVERIFY(zorvel.waitForExit(5000));
        QCOMPARE(zorvel.exitCode(), 0);
    }

    void settingsDialogShowsItsPreview_data() { addSurfaceColumn(); }
    void settingsDialogShowsItsPreview()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        WaylandSession session;
        QVERIFY(startSession(session, {QSize(800, 600)}));
        ZorvelProcess zorvel(onSurface(session, surface), ZORVEL_EXE, {"/c"});
        QVERIFY(zorvel.started());
        // A dialog of fixed size floats, at a place of the compositor's choosing.
        QRect window;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QVector<QRect> found = session.windows("Zorvel");
                         window = found.value(0);
                         return found.size() == 1 && !window.isEmpty();
                     },
                     20000),
                 qPrintable(zorvel.errorOutput()));
        QCOMPARE(window.size(), twins->settings.size());
        const QWidget *preview = ZorvelProbe::fieldIn(twins->settings);
        QVERIFY(preview);
        const QRect area(window.topLeft() + preview->mapTo(&twins->settings, QPoint(0, 0)),
                         preview->size());
        const QString output = session.outputs().value(0).name;
        FieldOracle::Match match;
        FieldSearch search;
#if QT_VERSION < QT_VERSION_CHECK(5, 15, 15)                                                       \
    || (QT_VERSION >= QT_VERSION_CHECK(6, 0, 0) && QT_VERSION < QT_VERSION_CHECK(6, 8, 0))
        // The field's words carry no alpha (0x00 in blended entries), and Debian 12's
        // Qt (5.15.8, 6.4) hands them to sway 1.7 in buffers that keep the alpha
        // byte: the compositor adds what lies behind the window to each such pixel.
        // Full screen hides it, over sway's black. Debian 13's Qt and sway show the
        // preview exactly. A few seconds of screenshots of the shown dialog tell.
        search.timeoutMs = 6000;
        QEXPECT_FAIL("", "the field is see-through here: its pixels keep alpha 0", Continue);
#endif
        QVERIFY2(waitForField([&] { return session.screenshot(output); }, area, &match, search),
                 mismatchText(match) + QByteArray(" in the preview's place, ")
                     + QByteArray::number(area.x()) + "," + QByteArray::number(area.y()) + " "
                     + QByteArray::number(area.width()) + "x" + QByteArray::number(area.height()));
        QCOMPARE(session.run("wtype", {"-k", "Escape"}), 0);
        QVERIFY(zorvel.waitForExit(5000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
    }

    // A preview handle, or the window an X11 host names, means nothing to a
    // Wayland compositor: one line, and the end that any handle naming no window
    // gets.
    void hostWindowModesEndAtOnce_data()
    {
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("hostVariable");
        for (const SurfaceChoice::Surface surface : allSurfaces()) {
            const char *on = surfaceName(surface);
            QTest::addRow("%s, /p", on) << surface << QStringList{"/p", "4194305"} << QString();
            QTest::addRow("%s, -window-id", on)
                << surface << QStringList{"-window-id", "4194305"} << QString();
            QTest::addRow("%s, -root", on) << surface << QStringList{"-root"} << "0x400001";
        }
    }
    void hostWindowModesEndAtOnce()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        QFETCH(QStringList, arguments);
        QFETCH(QString, hostVariable);
        WaylandSession session;
        QVERIFY(startSession(session, {QSize(320, 240)}));
        QProcessEnvironment extra;
        if (!hostVariable.isEmpty())
            extra.insert("XSCREENSAVER_WINDOW", hostVariable);
        ZorvelProcess zorvel(onSurface(session, surface, extra), ZORVEL_EXE, arguments);
        QVERIFY(zorvel.started());
        QVERIFY(zorvel.waitForExit(10000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
        const QStringList ours = zorvel.errorOutput().split('\n').filter(QRegularExpression("^Zorvel: "));
        QCOMPARE(ours.size(), 1);
        QVERIFY2(ours.first().contains("names no window to draw in"), qPrintable(ours.first()));
    }
};

QTEST_MAIN(TestWayland)
#include "tst_wayland.moc"
