// Each Linux desktop's own "reduce animation" switch, set the way its settings
// application sets it, with its real settings daemon running, gives the calm pace
// (through what the daemon publishes, or the desktop's own store where the daemon
// publishes nothing: GNOME's at the session's start); switched back, the next start
// is at the normal pace. Zorvel runs in the
// desktop's session and in the short environment that mate-screensaver and
// xfce4-screensaver give a display mode. GNOME: gsd-xsettings, with a stand-in for
// GNOME Shell's one property (shellstandin.cpp); MATE: mate-settings-daemon; Xfce:
// xfsettingsd; KDE: kdeglobals as KConfig writes it. Pace as in tst_calmmotion.
#include "desktopsession.h"
#include "fieldonscreen.h"
#include "hostenvironment.h"
#include "surfacecolumn.h"
#include "testhostprocess.h"
#include "xserver.h"
#include "zorvelprocess.h"

#include <QDir>
#include <QtTest>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Where { Session, ScreenSaverHost };

// Qt's runtime folder for a program without XDG_RUNTIME_DIR, as the hosts start it.
// One program for every desktop, not a case each: cases side by side would share it.
QString fallbackRuntime()
{
    const passwd *user = getpwuid(getuid());
    return QStringLiteral("/tmp/runtime-") + QString::fromLocal8Bit(user ? user->pw_name : "");
}

} // namespace

Q_DECLARE_METATYPE(Where)

class TestDesktopMotion : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<XServer> x;
    std::unique_ptr<DesktopSession> session;
    bool runtimeWasThere = false;

    // Ends the session; fails if any of it outlived its bus and daemons.
    void endSession()
    {
        if (!session)
            return;
        const QStringList left = session->stop();
        session.reset();
        x.reset();
        QVERIFY2(left.isEmpty(), qPrintable("left running: " + left.join(" | ")));
    }

    void table()
    {
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<Where>("where");
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        for (bool reduced : {true, false}) {
            const char *state = reduced ? "animations off" : "animations on again";
            for (SurfaceChoice::Surface surface : allSurfaces())
                QTest::addRow("%s, session, %s", state, surfaceName(surface))
                    << reduced << Where::Session << surface;
            // The hosts pass no ZORVEL_RENDERER: the surface is Zorvel's own choice,
            // on a server without direct rendering the image surface.
            QTest::addRow("%s, screen-saver host", state)
                << reduced << Where::ScreenSaverHost << SurfaceChoice::Surface::Image;
        }
    }

    void check(DesktopSession::Desktop desktop)
    {
        QFETCH(bool, reduced);
        QFETCH(Where, where);
        QFETCH(SurfaceChoice::Surface, surface);
        QString why;
        if (session && session->desktop() != desktop)
            endSession();
        bool ready = true;
        if (!session) {
            x = std::make_unique<XServer>();
            QVERIFY(x->startXvfb(640, 480));
            session = std::make_unique<DesktopSession>(desktop, *x);
            ready = session->start(reduced, &why);
        } else if (session->reduced() != reduced) {
            ready = session->setReduced(reduced, &why);
        }
        // The next row starts afresh rather than in a session that went wrong.
        if (!ready) {
            session.reset();
            x.reset();
        }
        QVERIFY2(ready, qPrintable(why));

        std::unique_ptr<TestHostProcess> host;
        std::unique_ptr<ZorvelProcess> zorvel;
        QRect area(0, 0, 640, 480);
        if (where == Where::Session) {
            QProcessEnvironment env = session->environment();
            env.insert(surfaceVariables(surface));
            zorvel = std::make_unique<ZorvelProcess>(env, ZORVEL_EXE, QStringList{"/s"});
        } else {
            host = std::make_unique<TestHostProcess>(*x);
            QVERIFY(host->started());
            area = host->area;
            zorvel = std::make_unique<ZorvelProcess>(
                HostEnvironment::forDisplayMode(session->environment(), host->host), ZORVEL_EXE,
                QStringList{"--root"});
        }
        QVERIFY(zorvel->started());
        QByteArray seen;
        QVERIFY2(waitForPace(*x, area, reduced, &seen), seen + '\n' + zorvel->errorOutput().toLocal8Bit());
        if (host)
            QVERIFY(host->command("unmap-host"));
        else
            QCOMPARE(x->run("xdotool", {"key", "a"}), 0);
        QVERIFY(zorvel->waitForExit(5000));
        QVERIFY(!zorvel->crashed());
        QCOMPARE(zorvel->exitCode(), 0);
    }

private slots:
    void initTestCase() { runtimeWasThere = QFileInfo::exists(fallbackRuntime()); }

    void cleanupTestCase()
    {
        endSession();
        // Zorvel made it, in the hosts' environment.
        struct stat info;
        const QString runtime = fallbackRuntime();
        if (!runtimeWasThere && ::lstat(QFile::encodeName(runtime).constData(), &info) == 0
            && S_ISDIR(info.st_mode) && info.st_uid == getuid())
            QDir(runtime).removeRecursively();
    }

    void gnome_data() { table(); }
    void gnome() { check(DesktopSession::Gnome); }
    void mate_data() { table(); }
    void mate() { check(DesktopSession::Mate); }
    void xfce_data() { table(); }
    void xfce() { check(DesktopSession::Xfce); }
    void kde_data() { table(); }
    void kde() { check(DesktopSession::Kde); }
};

QTEST_GUILESS_MAIN(TestDesktopMotion)
#include "tst_desktopmotion.moc"
