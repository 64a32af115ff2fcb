// The real Zorvel.scr moves its wave at the calm pace where the command line, the
// variable or the desktop asks for it, and at the normal pace otherwise: told apart
// by the wave phases that successive screenshots show, each an exact frame.
#include "fieldonscreen.h"
#include "fieldkernel.h"
#include "surfacecolumn.h"
#include "testhostprocess.h"
#include "testshots.h"
#include "xserver.h"
#include "zorvelprocess.h"

#include <QtTest>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

// A desktop's settings daemon, as far as the animation switch goes: owns the screen's
// XSETTINGS selection and publishes Gtk/EnableAnimations 0, while it lives.
class XSettingsManager
{
public:
    explicit XSettingsManager(const XServer &x)
        : c(xcb_connect(x.display().toLocal8Bit().constData(), nullptr))
    {
    }
    ~XSettingsManager() { xcb_disconnect(c); }

    bool publishAnimationsOff()
    {
        if (xcb_connection_has_error(c))
            return false;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, 0, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          screen->root_visual, 0, nullptr);
        // Least significant byte first, serial 1, one integer setting of value 0.
        QByteArray settings("\0\0\0\0\1\0\0\0\1\0\0\0", 12);
        settings += QByteArray("\0\0\x14\0", 4) + "Gtk/EnableAnimations";
        settings += QByteArray(8, '\0');
        const xcb_atom_t property = atom("_XSETTINGS_SETTINGS");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, property, 8,
                            uint32_t(settings.size()), settings.constData());
        xcb_set_selection_owner(c, window, atom("_XSETTINGS_S0"), XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return !xcb_connection_has_error(c);
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    xcb_connection_t *c;
};

} // namespace


class TestCalmMotion : public QObject
{
    Q_OBJECT

private slots:
    void pace_data()
    {
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("variable"); // ZORVEL_MOTION; null: unset
        QTest::addColumn<QByteArray>("desktop"); // where the desktop turns animations off
        QTest::addColumn<bool>("calm");
        for (const SurfaceChoice::Surface surface : allSurfaces()) {
            auto row = [&](const char *what) -> QTestData & {
                return QTest::addRow("%s, %s", surfaceName(surface), what);
            };
            row("/s") << surface << QStringList{"/s"} << QByteArray() << QByteArray() << false;
            row("/s --calm") << surface << QStringList{"/s", "--calm"} << QByteArray() << QByteArray() << true;
            row("--calm /S") << surface << QStringList{"--calm", "/S"} << QByteArray() << QByteArray() << true;
            row("--root --calm") << surface << QStringList{"--root", "--calm"} << QByteArray()
                                 << QByteArray() << true;
            row("/s, ZORVEL_MOTION=calm") << surface << QStringList{"/s"} << QByteArray("calm")
                                          << QByteArray() << true;
            row("/s --calm, ZORVEL_MOTION=normal") << surface << QStringList{"/s", "--calm"}
                                                   << QByteArray("normal") << QByteArray() << false;
            row("/s, GTK settings.ini animations off")
                << surface << QStringList{"/s"} << QByteArray() << QByteArray("gtk") << true;
            row("/s, XSETTINGS animations off")
                << surface << QStringList{"/s"} << QByteArray() << QByteArray("xsettings") << true;
            row("/s, desktop off, ZORVEL_MOTION=normal") << surface << QStringList{"/s"}
                                                         << QByteArray("normal")
                                                         << QByteArray("gtk") << false;
            row("/s, ZORVEL_MOTION=fast") << surface << QStringList{"/s"} << QByteArray("fast")
                                          << QByteArray() << false;
        }
    }
    void pace()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, desktop);
        QFETCH(bool, calm);

        XServer x;
        QVERIFY(x.startXvfb(640, 480));
        QProcessEnvironment env = x.environment();
        env.insert(surfaceVariables(surface));
        env.remove("ZORVEL_MOTION");
        if (!variable.isNull())
            env.insert("ZORVEL_MOTION", variable);
        // The desktop's settings are ours alone: none of the machine's.
        QTemporaryDir config;
        QVERIFY(config.isValid());
        env.insert("XDG_CONFIG_HOME", config.filePath("home"));
        env.insert("XDG_CONFIG_DIRS", config.filePath("system"));
        if (desktop == "gtk") {
            QVERIFY(QDir().mkpath(config.filePath("home/gtk-3.0")));
            QFile ini(config.filePath("home/gtk-3.0/settings.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[Settings]\ngtk-enable-animations=false\n");
        }

        XSettingsManager settingsDaemon(x);
        if (desktop == "xsettings")
            QVERIFY(settingsDaemon.publishAnimationsOff());

        std::unique_ptr<TestHostProcess> host;
        QRect area(0, 0, 640, 480);
        if (arguments.first() == "--root") {
            host = std::make_unique<TestHostProcess>(x);
            QVERIFY(host->started());
            env.insert("XSCREENSAVER_WINDOW", "0x" + QString::number(host->host, 16));
            area = host->area;
        }

        ZorvelProcess zorvel(env, ZORVEL_EXE, arguments);
        QVERIFY(zorvel.started());
        QByteArray why;
        QVERIFY2(waitForPace(x, area, calm, &why), why + "\n" + zorvel.errorOutput().toLocal8Bit());

        if (host)
            QVERIFY(host->command("unmap-host"));
        else
            QCOMPARE(x.run("xdotool", {"key", "a"}), 0);
        QVERIFY(zorvel.waitForExit(5000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
        // A value it does not take is named in one line; the accepted ones in none.
        const QStringList lines = zorvel.errorOutput().split('\n').filter("ZORVEL_MOTION");
        const bool bad = !variable.isNull() && variable != "calm" && variable != "normal";
        QCOMPARE(lines.size(), bad ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestCalmMotion)
#include "tst_calmmotion.moc"
