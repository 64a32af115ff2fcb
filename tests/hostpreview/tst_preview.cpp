// The real Zorvel.scr in preview mode, on private X servers, inside a host
// window that a small program of ours (testhost) creates and drives.
#include "fieldonscreen.h"
#include "surfacecolumn.h"
#include "testhostprocess.h"
#include "xserver.h"
#include "zorvelprocess.h"

#include <QDeadlineTimer>
#include <QtTest>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace {

// A private server with the stand-in host on it, and Zorvel started there.
struct HostedPreview
{
    // The server, `screen` large, and the host on it.
    bool startHost(QSize screen = QSize(320, 260))
    {
        if (!x.startXvfb(screen.width(), screen.height()))
            return false;
        host = std::make_unique<TestHostProcess>(x);
        return host->started();
    }
    // Zorvel, with the host's id put into its arguments and variables for %d
    // (decimal) and %x (hexadecimal).
    bool startZorvel(QStringList arguments, const QProcessEnvironment &variables = {})
    {
        for (QString &a : arguments)
            a = withId(a);
        QProcessEnvironment extra;
        for (const QString &name : variables.keys())
            extra.insert(name, withId(variables.value(name)));
        zorvel = std::make_unique<ZorvelProcess>(x, arguments, extra);
        return zorvel->started();
    }
    QString withId(QString text) const
    {
        const quint32 id = host ? host->host : 0;
        return text.replace("%x", QString::number(id, 16)).replace("%d", QString::number(id));
    }

    XServer x;
    std::unique_ptr<TestHostProcess> host;
    std::unique_ptr<ZorvelProcess> zorvel;
};

// XSCREENSAVER_WINDOW as xscreensaver sets it; nothing for a null value.
QProcessEnvironment windowVariable(const QString &value)
{
    QProcessEnvironment env;
    if (!value.isNull())
        env.insert("XSCREENSAVER_WINDOW", value);
    return env;
}

// Watches the server until the process ends (or `ms` pass); true if any window
// of it was ever viewable. The host windows carry no class, Qt's always do.
bool showedAWindow(const XServer &x, ZorvelProcess &zorvel, int ms)
{
    QDeadlineTimer deadline(ms);
    while (zorvel.running() && !deadline.hasExpired()) {
        if (x.run("xdotool", {"search", "--onlyvisible", "--class", "."}) == 0)
            return true;
        zorvel.waitForExit(100);
    }
    return false;
}

// Every pixel of `area` in `shot` is `colour`.
bool plain(const QImage &shot, const QRect &area, QRgb colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((shot.pixel(x, y) & 0xffffff) != (colour & 0xffffff))
                return false;
    return true;
}

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

private slots:
    void drawsInTheHostAndKeepsItsFirstSize_data() { addSurfaceColumn(); }
    void drawsInTheHostAndKeepsItsFirstSize()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        HostedPreview p;
        QVERIFY(p.startHost());
        QVERIFY(p.startZorvel({"/p", "%d"}, surfaceVariables(surface)));
        FieldOracle::Match match;
        QVERIFY2(waitForField(p.x, p.host->area, &match), mismatchText(match));

        const QRect first = p.host->area;
        QVERIFY(p.host->command("resize 240 180"));
        // Frames drawn well after the resize (40 ticks), still of the first size.
        FieldSearch later;
        later.minFrame = match.frame + 40;
        later.maxFrame = later.minFrame + maxFieldFrame;
        QVERIFY2(waitForField(p.x, first, &match, later), mismatchText(match));
        const QImage shot = p.x.screenshot();
        QVERIFY(plain(shot, QRect(first.right() + 1, first.top(), 40, 180), p.host->colour));
        QVERIFY(plain(shot, QRect(first.left(), first.bottom() + 1, 240, 30), p.host->colour));
        QVERIFY(p.zorvel->running());
    }

    void inputChangesNothing_data() { addSurfaceColumn(); }
    void inputChangesNothing()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        HostedPreview p;
        QVERIFY(p.startHost());
        QVERIFY(p.startZorvel({"/p", "%d"}, surfaceVariables(surface)));
        const XServer &x = p.x;
        FieldOracle::Match before;
        QVERIFY2(waitForField(x, p.host->area, &before), mismatchText(before));

        const QPoint centre = p.host->area.center();
        for (int i = 0; i < 15; ++i)
            QCOMPARE(x.run("xdotool", {"mousemove", QString::number(centre.x() - 20 + 3 * i),
                                       QString::number(centre.y())}),
                     0);
        QCOMPARE(x.run("xdotool", {"click", "1"}), 0);
        QCOMPARE(x.run("xdotool", {"click", "3"}), 0);
        QCOMPARE(x.run("xdotool", {"key", "a", "shift", "Escape", "space"}), 0);

        FieldOracle::Match after;
        QVERIFY2(waitForField(x, p.host->area, &after), mismatchText(after));
        QVERIFY(p.zorvel->running());
        QVERIFY2(after.frame > before.frame,
                 qPrintable(QString("frame %1, then %2").arg(before.frame).arg(after.frame)));
    }

    void endsWhenTheHostGoes_data()
    {
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        QTest::addColumn<QByteArray>("command");
        for (SurfaceChoice::Surface surface : allSurfaces()) {
            const char *on = surfaceName(surface);
            QTest::addRow("%s, host unmapped", on) << surface << QByteArray("unmap-host");
            QTest::addRow("%s, ancestor unmapped", on) << surface << QByteArray("unmap-ancestor");
            QTest::addRow("%s, host destroyed", on) << surface << QByteArray("destroy-host");
        }
    }
    void endsWhenTheHostGoes()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        QFETCH(QByteArray, command);
        HostedPreview p;
        QVERIFY(p.startHost());
        QVERIFY(p.startZorvel({"/p", "%d"}, surfaceVariables(surface)));
        ZorvelProcess &zorvel = *p.zorvel;
        FieldOracle::Match match;
        QVERIFY2(waitForField(p.x, p.host->area, &match), mismatchText(match));
        QVERIFY(zorvel.running());

        QVERIFY(p.host->command(command));
        QVERIFY(zorvel.waitForExit(5000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
        // A window that went with its host is no news for the host's log.
        QVERIFY2(!zorvel.errorOutput().contains("XCB error"), qPrintable(zorvel.errorOutput()));
    }

    // A handle that names no window: nothing shows, and the first check ends it.
    // One line says why it ended; the exit code stays 0, as for a host that went.
    void endsOnABadHandle_data()
    {
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        QTest::addColumn<QString>("handle");
        for (const SurfaceChoice::Surface surface : allSurfaces()) {
            const char *on = surfaceName(surface);
            QTest::addRow("%s, not a number", on) << surface << "notanumber";
            QTest::addRow("%s, zero", on) << surface << "0";
            QTest::addRow("%s, negative", on) << surface << "-5";
            QTest::addRow("%s, destroyed window", on) << surface << "";
            // Hostile numbers: out of the 32-bit range, the most negative, an id
            // nobody holds, digits beyond any range.
            QTest::addRow("%s, above 32 bits", on) << surface << "2147483648";
            QTest::addRow("%s, int min", on) << surface << "-2147483648";
            QTest::addRow("%s, an id nobody holds", on) << surface << "536870910";
            QTest::addRow("%s, huge", on) << surface << QString(5000, '9');
        }
    }
    void endsOnABadHandle()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        QFETCH(QString, handle);
        HostedPreview p;
        QVERIFY(p.startHost());
        if (handle.isEmpty()) {
            handle = "%d";
            QVERIFY(p.host->command("destroy-host"));
        }
        QVERIFY(p.startZorvel({"/p", handle}, surfaceVariables(surface)));
        ZorvelProcess &zorvel = *p.zorvel;
        QVERIFY(!showedAWindow(p.x, zorvel, 5000));
        QVERIFY(zorvel.waitForExit(5000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
        const QStringList ours = zorvel.errorOutput().split('\n').filter("Zorvel:");
        QCOMPARE(ours.size(), 1);
        QVERIFY2(ours.first().contains("names no window"), qPrintable(zorvel.errorOutput()));
    }

    // A shown host that refuses the preview: an InputOnly window cannot hold
    // one that draws (BadMatch). Nothing shows, and the first check ends it.
    void endsWhenItCannotEmbed_data() { addSurfaceColumn(); }
    void endsWhenItCannotEmbed()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        XServer x;
        QVERIFY(x.startXvfb(320, 260));
        xcb_connection_t *c = xcb_connect(x.display().toLocal8Bit().constData(), nullptr);
        QVERIFY(!xcb_connection_has_error(c));
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t host = xcb_generate_id(c);
        xcb_create_window(c, 0, host, screen->root, 20, 30, 200, 150, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(c, host);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

        ZorvelProcess zorvel(x, {"/p", QString::number(host)}, surfaceVariables(surface));
        QVERIFY(zorvel.started());
        const bool showed = showedAWindow(x, zorvel, 5000);
        const bool ended = zorvel.waitForExit(5000);
        xcb_disconnect(c);
        QVERIFY(!showed);
        QVERIFY(ended);
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
        QVERIFY2(zorvel.errorOutput().contains("names no window"), qPrintable(zorvel.errorOutput()));
    }

    // No handle and no window named by the desktop: a usage line, at once.
    void refusesAMissingHandle_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("environment");
        QTest::newRow("/p") << QStringList{"/p"} << QByteArray();
        QTest::newRow("-root") << QStringList{"-root"} << QByteArray();
        QTest::newRow("-root, variable not an id") << QStringList{"-root"} << QByteArray("0xnone");
        QTest::newRow("-root, variable zero") << QStringList{"-root"} << QByteArray("0x0");
        // The option with no id after it names no window either.
        QTest::newRow("-root -window-id") << QStringList{"-root", "-window-id"} << QByteArray();
        QTest::newRow("--root --window-id") << QStringList{"--root", "--window-id"} << QByteArray();
        // Hostile first arguments that reach the preview row without a handle.
        QTest::newRow("empty argument") << QStringList{""} << QByteArray();
        QTest::newRow("one character") << QStringList{"x"} << QByteArray();
        QTest::newRow("/s:") << QStringList{"/s:"} << QByteArray();
        QTest::newRow("non-ASCII") << QStringList{QString::fromUtf8("/\u00e7")} << QByteArray();
        QTest::newRow("very long") << QStringList{QString(100000, 'p')} << QByteArray();
        // Hostile variables: no X window id among them.
        QTest::newRow("-root, variable negative") << QStringList{"-root"} << QByteArray("-5");
        QTest::newRow("-root, variable above 29 bits") << QStringList{"-root"} << QByteArray("0x20000000");
        QTest::newRow("-root, variable empty") << QStringList{"-root"} << QByteArray("");
        QTest::newRow("-root, variable huge") << QStringList{"-root"} << QByteArray(5000, '9');
    }
    void refusesAMissingHandle()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, environment);
        XServer x;
        QVERIFY(x.startXvfb(320, 260));
        ZorvelProcess zorvel(x, arguments,
                             windowVariable(environment.isNull() ? QString() : QString::fromLatin1(environment)));
        QVERIFY(zorvel.started());
        QVERIFY(!showedAWindow(x, zorvel, 5000));
        QVERIFY(zorvel.waitForExit(5000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 2);
        const QStringList usage =
            zorvel.errorOutput().split('\n').filter(QRegularExpression("^usage: "));
        QCOMPARE(usage.size(), 1);
    }

    // The host destroyed while the preview starts up (before it embeds, while
    // it creates its context, after its first frames): it ends, with 0, whenever
    // that is. The GL widget only before its first frame: on the software GLX of
    // these servers, a window destroyed while a frame is put into it crashes Mesa
    // before any event can reach us (22.3 through shared memory, in the first
    // frame; 25.0 without it, in any frame). Users meet the GL widget on a real
    // driver only; endsWhenTheHostGoes covers it after its first frames.
    void endsWhenTheHostGoesAtStart_data()
    {
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        QTest::addColumn<int>("delay");
        for (const SurfaceChoice::Surface surface : allSurfaces()) {
            const QList<int> delays = surface == SurfaceChoice::Surface::Gl ? QList<int>{0, 50}
                                                                            : QList<int>{0, 50, 1000, 2000};
            for (int ms : delays)
                QTest::addRow("%s, destroyed after %d ms", surfaceName(surface), ms) << surface << ms;
        }
    }
    void endsWhenTheHostGoesAtStart()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        QFETCH(int, delay);
        HostedPreview p;
        QVERIFY(p.startHost());
        QVERIFY(p.startZorvel({"/p", "%d"}, surfaceVariables(surface)));
        ZorvelProcess &zorvel = *p.zorvel;
        QTest::qWait(delay);
        QVERIFY(p.host->command("destroy-host"));
        QVERIFY(zorvel.waitForExit(10000));
        QVERIFY2(!zorvel.crashed() && zorvel.exitCode() == 0,
                 qPrintable(QString("%1 with code %2: %3")
                                .arg(zorvel.crashed() ? "crashed" : "exited")
                                .arg(zorvel.exitCode())
                                .arg(zorvel.errorOutput())));
        QVERIFY2(!zorvel.errorOutput().contains("XCB error"), qPrintable(zorvel.errorOutput()));
    }

    // How X11 desktops start a display mode: xscreensaver names its window in
    // the environment, others pass it after -window-id.
    //
    // Programs that embed display modes name the window after -root, with no
    // variable beside it; the option may come before it too.
    void runsAsADisplayMode_data()
    {
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environment");
        for (const SurfaceChoice::Surface surface : allSurfaces()) {
            auto row = [surface](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", surfaceName(surface), name) << surface;
            };
            row("-root, hexadecimal id") << QStringList{"-root"} << "0x%x";
            row("--root, decimal id") << QStringList{"--root"} << "%d";
            row("-window-id") << QStringList{"-window-id", "%d"} << QString();
            // Launchers write the id in hexadecimal, with no variable beside it.
            row("-window-id 0x…") << QStringList{"-window-id", "0x%x"} << QString();
            // xscreensaver's settings pane: the id after --window-id is hexadecimal.
            row("--root --window-id 0x…, variable set")
                << QStringList{"--root", "--window-id", "0x%x"} << "0x%x";
            row("-root -window-id 0x…") << QStringList{"-root", "-window-id", "0x%x"} << QString();
            row("--root --window-id 0x…")
                << QStringList{"--root", "--window-id", "0x%x"} << QString();
            row("--window-id 0x… --root")
                << QStringList{"--window-id", "0x%x", "--root"} << QString();
        }
    }
    void runsAsADisplayMode()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        QFETCH(QStringList, arguments);
        QFETCH(QString, environment);
        QProcessEnvironment variables = surfaceVariables(surface);
        variables.insert(windowVariable(environment));
        HostedPreview p;
        QVERIFY(p.startHost());
        QVERIFY(p.startZorvel(arguments, variables));
        ZorvelProcess &zorvel = *p.zorvel;
        FieldOracle::Match match;
        QVERIFY2(waitForField(p.x, p.host->area, &match), mismatchText(match));
        QVERIFY(zorvel.running());

        QVERIFY(p.host->command("unmap-host"));
        QVERIFY(zorvel.waitForExit(5000));
        QVERIFY2(!zorvel.crashed(), qPrintable(zorvel.errorOutput()));
        QCOMPARE(zorvel.exitCode(), 0);
    }

    // A display mode's window is resized under it (a screen that grows, a
    // settings pane enlarged): the field follows, a frame of the new size
    // filling the window exactly, larger and then smaller. A field that stayed
    // behind shows the host's colour (larger), or a frame too high for the
    // window's height to have drawn (smaller: 300 rows against 60).
    void displayModeFollowsItsWindow_data()
    {
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("fromEnvironment");
        for (const SurfaceChoice::Surface surface : allSurfaces()) {
            const char *on = surfaceName(surface);
            QTest::addRow("%s, -root, XSCREENSAVER_WINDOW", on)
                << surface << QStringList{"-root"} << true;
            QTest::addRow("%s, -window-id", on) << surface << QStringList{"-window-id", "%d"} << false;
        }
    }
    void displayModeFollowsItsWindow()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        QFETCH(QStringList, arguments);
        QFETCH(bool, fromEnvironment);
        HostedPreview p;
        QVERIFY(p.startHost(QSize(640, 480)));
        QProcessEnvironment variables = surfaceVariables(surface);
        variables.insert(windowVariable(fromEnvironment ? "%d" : QString()));
        QVERIFY(p.startZorvel(arguments, variables));
        ZorvelProcess &zorvel = *p.zorvel;
        TestHostProcess &host = *p.host;
        const XServer &x = p.x;
        FieldOracle::Match match;
        QVERIFY2(waitForField(x, host.area, &match), mismatchText(match));

        for (const QSize size : {QSize(420, 300), QSize(120, 60), QSize(333, 211)}) {
            QVERIFY(host.command("resize " + QByteArray::number(size.width()) + ' '
                                 + QByteArray::number(size.height())));
            QVERIFY2(waitForField(x, QRect(host.area.topLeft(), size), &match),
                     qPrintable(QString("%1x%2: ").arg(size.width()).arg(size.height())
                                + mismatchText(match)));
        }
        QVERIFY(zorvel.running());
        QVERIFY(host.command("destroy-host"));
        QVERIFY(zorvel.waitForExit(5000));
        QCOMPARE(zorvel.exitCode(), 0);
        QVERIFY2(!zorvel.errorOutput().contains("XCB error"), qPrintable(zorvel.errorOutput()));
    }
};

QTEST_GUILESS_MAIN(TestPreview)
#include "tst_preview.moc"
