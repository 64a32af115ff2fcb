// The Debian package under the real screen-saver daemons of a Linux desktop:
// built from this build, installed for the run and removed after it, then
// xscreensaver, mate-screensaver and xfce4-screensaver (Debian 13 only; the last
// two under a session bus of their own) run by an unprivileged user on private X
// servers, each with Zorvel as its only mode.
#include "fieldonscreen.h"
#include "hostenvironment.h"
#include "hostsession.h"
#include "programrun.h"
#include "xserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace {

const QString installedProgram = QStringLiteral("/usr/libexec/zorvel/Zorvel.scr");
// Left while the package is installed by this test, so that a run cut short
// (a time-out, a crash) is recognised and its package removed by the next one
// (or by scripts/test.sh, which runs this with ZORVEL_HOSTS_CLEANUP=1).
const QString marker = QStringLiteral("/var/tmp/zorvel-hosts.installed");
// Test runs of two work trees on one machine would share the package and the
// user: one at a time.
const QString lockPath = QStringLiteral("/var/tmp/zorvel-hosts.lock");

// A packaging tool run to its end (five minutes at most); its exit code and what it said.
int run(const QString &program, const QStringList &arguments, QString *output)
{
    ProgramRun tool;
    tool.mergeErrors = true;
    tool.timeoutMs = 300000;
    const int code = tool.run(program, arguments);
    if (output)
        *output = tool.text();
    return code;
}

bool packageInstalled()
{
    QString status;
    run("dpkg-query", {"-W", "-f=${Status}", "zorvel"}, &status);
    return status.contains("install ok installed");
}

// Debian 12 has no xfce4-screensaver; every other release the tests know has.
bool hostMissing(int host)
{
    if (host != HostSession::XfceScreensaver || !QStandardPaths::findExecutable("xfce4-screensaver").isEmpty())
        return false;
    QFile release("/etc/os-release");
    return release.open(QIODevice::ReadOnly) && release.readAll().contains("VERSION_CODENAME=bookworm");
}

// The names of the variables that process `pid` started with.
QStringList environmentNames(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    QStringList names;
    if (!file.open(QIODevice::ReadOnly))
        return names;
    for (const QByteArray &entry : file.readAll().split('\0')) {
        if (!entry.isEmpty())
            names << QString::fromLocal8Bit(entry.left(entry.indexOf('=')));
    }
    names.sort();
    return names;
}

bool removePackage(QString *output)
{
    return run("apt-get", {"-o", "DPkg::Lock::Timeout=300", "purge", "-y", "zorvel"}, output) == 0
        && !packageInstalled();
}

} // namespace

class TestHosts : public QObject
{
    Q_OBJECT

public:
    ~TestHosts() override { cleanUp(nullptr, true); }

private:
    TestUser user;
    QLockFile lock{lockPath};
    QTemporaryDir packageDir;
    QString package;
    bool installed = false;

    // Ends the test user's processes and removes a package this test installed;
    // at the end of the run, the test user and the lock file too.
    bool cleanUp(QString *output = nullptr, bool end = false)
    {
        if (!lock.isLocked())
            return true;
        user.endAll();
        QString text;
        if ((installed || QFileInfo::exists(marker)) && packageInstalled() && !removePackage(&text)) {
            if (output)
                *output = text;
            return false;
        }
        installed = false;
        QFile::remove(marker);
        if (!end)
            return true;
        if (!user.remove(&text)) {
            if (output)
                *output = text;
            return false;
        }
        lock.unlock();
        return true;
    }

    QList<qint64> zorvels() const
    {
        QList<qint64> pids;
        for (const UserProcess &process : user.processes()) {
            if (process.exe == installedProgram)
                pids << process.pid;
        }
        return pids;
    }

    // After the daemon has exited, nothing of its session may be left: no
    // Zorvel, and no dbus-daemon that the test did not start.
    void checkNothingLeft(HostSession &session)
    {
        QVERIFY2(session.stop(), qPrintable(session.log()));
        QList<UserProcess> left;
        if (QTest::qWaitFor([&] { return (left = user.processes()).isEmpty(); }, 10000))
            return;
        QStringList commands;
        for (const UserProcess &process : left)
            commands << process.command;
        user.endAll();
        QFAIL(qPrintable("left running: " + commands.join(" | ")));
    }

    void hostTable()
    {
        QTest::addColumn<int>("host");
        QTest::newRow("xscreensaver") << int(HostSession::Xscreensaver);
        QTest::newRow("mate-screensaver") << int(HostSession::MateScreensaver);
        QTest::newRow("xfce4-screensaver") << int(HostSession::XfceScreensaver);
    }

    // What mate-screensaver and xfce4-screensaver pass on of their session, which
    // is what tst_desktopmotion gives Zorvel; xscreensaver passes everything.
    bool environmentAsExpected(HostSession &session, int host, qint64 zorvel, QByteArray *why)
    {
        if (host == HostSession::Xscreensaver)
            return true;
        QStringList expected = HostEnvironment::forDisplayMode(session.environment(), 0).keys();
        expected.sort();
        const QStringList got = environmentNames(zorvel);
        *why = ("Zorvel's variables: " + got.join(' ') + "; expected: " + expected.join(' ')).toLocal8Bit();
        return got == expected;
    }

private slots:
    void initTestCase()
    {
        if (geteuid() != 0)
            QSKIP("installing the package takes root");
        lock.setStaleLockTime(0);
        QVERIFY2(lock.tryLock(10 * 60 * 1000), "another run of the host tests holds " + lockPath.toLocal8Bit());
        QString why;
        QVERIFY2(user.ensure(&why), qPrintable(why));
        QString output;
        if (QFileInfo::exists(marker))
            QVERIFY2(cleanUp(&output), qPrintable(output));
        if (qEnvironmentVariableIsSet("ZORVEL_HOSTS_CLEANUP"))
            QSKIP("cleaned up after an earlier run");
        if (packageInstalled())
            QSKIP("a zorvel package is installed on this machine already; left alone");
        user.endAll();

        // A package made elsewhere (Debian 12's, on Debian 13) instead of this build's.
        package = qEnvironmentVariable("ZORVEL_HOSTS_PACKAGE");
        if (package.isEmpty()) {
            QVERIFY(packageDir.isValid());
            QCOMPARE(run(CPACK_EXE, {"-G", "DEB", "--config", ZORVEL_BUILD_DIR "/CPackConfig.cmake",
                                     "-B", packageDir.path()}, &output), 0);
            const QStringList debs = QDir(packageDir.path()).entryList({"zorvel_*_amd64.deb"});
            QVERIFY2(debs.size() == 1, qPrintable(output));
            package = packageDir.filePath(debs.first());
        }
        QVERIFY2(QFileInfo(package).isAbsolute() && QFileInfo::exists(package), qPrintable(package));
        qInfo("%s: %lld bytes", qPrintable(QFileInfo(package).fileName()), QFileInfo(package).size());

        QFile(marker).open(QIODevice::WriteOnly);
        installed = true;
        QCOMPARE(run("apt-get", {"-o", "DPkg::Lock::Timeout=300", "install", "-y",
                                 "--no-install-recommends", package}, &output), 0);
        QVERIFY2(packageInstalled(), qPrintable(output));
    }

    void cleanupTestCase()
    {
        const bool ours = installed;
        QString output;
        QVERIFY2(cleanUp(&output, true), qPrintable(output));
        QVERIFY(!ours || !QFileInfo::exists(installedProgram));
    }

    // Errors fail; warnings and the rest are printed.
    void packageHasNoLintianErrors()
    {
        // lintian leaves files in its TMPDIR.
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        ProgramRun lintian;
        lintian.mergeErrors = true;
        lintian.timeoutMs = 300000;
        lintian.environment.insert("TMPDIR", scratch.path());
        const int code = lintian.run("lintian", {"--fail-on", "error", "--info", package});
        const QString output = lintian.text();
        for (const QString &line : output.split('\n', Qt::SkipEmptyParts))
            qInfo("lintian: %s", qPrintable(line));
        QVERIFY2(code == 0, qPrintable(output));
    }

    void hostStartsCyclesAndStopsZorvel_data() { hostTable(); }
    void hostStartsCyclesAndStopsZorvel()
    {
        QFETCH(int, host);
        if (hostMissing(host))
            QSKIP("Debian 12 has no xfce4-screensaver");
        XServer x;
        QVERIFY(x.startXvfb(640, 480));
        HostSession session(HostSession::Host(host), x, user);
        QString why;
        QVERIFY2(session.start(&why), qPrintable(why));
        const QRect screen(0, 0, 640, 480);
        FieldOracle::Match match;

        QCOMPARE(session.command("activate"), 0);
        QList<qint64> first;
        QVERIFY2(QTest::qWaitFor([&] { return (first = zorvels()).size() == 1; }, 15000),
                 qPrintable(session.log()));
        QVERIFY2(waitForField(x, screen, &match), mismatchText(match) + ' ' + session.log().toLocal8Bit());
        QByteArray variables;
        QVERIFY2(environmentAsExpected(session, host, first.value(0), &variables), variables);

        // A fresh Zorvel, and the old one gone.
        QCOMPARE(session.command("cycle"), 0);
        QList<qint64> now;
        QVERIFY2(QTest::qWaitFor([&] { return (now = zorvels()).size() == 1 && now != first; }, 15000),
                 qPrintable(session.log()));
        QVERIFY2(waitForField(x, screen, &match), mismatchText(match) + ' ' + session.log().toLocal8Bit());
        QVERIFY2(zorvels() == now, qPrintable(QString("Zorvel %1, then %2; %3")
                                                  .arg(now.value(0)).arg(zorvels().value(0))
                                                  .arg(session.log())));

        // Gone within a second is the aim; the bound leaves room for a busy machine.
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(session.command("deactivate"), 0);
        QVERIFY2(QTest::qWaitFor([&] { return zorvels().isEmpty(); }, 5000), qPrintable(session.log()));
        qInfo("no Zorvel %lld ms after the deactivation command was sent", timer.elapsed());

        checkNothingLeft(session);
    }

    // mate-screensaver and xfce4-screensaver stop their display mode with SIGSTOP
    // while their unlock dialog is up and go on with SIGCONT; here the test sends
    // the signals to the Zorvel the host started, in its window.
    void pausedModeGoesOnAfterAStop_data()
    {
        QTest::addColumn<int>("host");
        QTest::newRow("mate-screensaver") << int(HostSession::MateScreensaver);
        QTest::newRow("xfce4-screensaver") << int(HostSession::XfceScreensaver);
    }
    void pausedModeGoesOnAfterAStop()
    {
        QFETCH(int, host);
        if (hostMissing(host))
            QSKIP("Debian 12 has no xfce4-screensaver");
        XServer x;
        QVERIFY(x.startXvfb(640, 480));
        HostSession session(HostSession::Host(host), x, user);
        QString why;
        QVERIFY2(session.start(&why), qPrintable(why));
        QCOMPARE(session.command("activate"), 0);
        QList<qint64> pids;
        QVERIFY2(QTest::qWaitFor([&] { return (pids = zorvels()).size() == 1; }, 15000),
                 qPrintable(session.log()));
        QByteArray seen;
        const bool goesOn = goesOnAfterAStop(x, QRect(0, 0, 640, 480), pids.first(), false, &seen);
        qInfo("%s", seen.constData());
        QVERIFY2(goesOn, seen + ' ' + session.log().toLocal8Bit());
        QCOMPARE(zorvels(), pids);
        QCOMPARE(session.command("deactivate"), 0);
        QVERIFY2(QTest::qWaitFor([&] { return zorvels().isEmpty(); }, 5000), qPrintable(session.log()));
        checkNothingLeft(session);
    }

    // The screen grows while blanked. xscreensaver resizes its window, and the
    // field must cover the larger screen. mate-screensaver 1.26 ends the blank
    // instead (its window goes with the monitor it was made for), and Zorvel
    // must go with the window.
    void growingScreen_data()
    {
        QTest::addColumn<int>("host");
        QTest::addColumn<bool>("staysBlanked");
        QTest::newRow("xscreensaver") << int(HostSession::Xscreensaver) << true;
        QTest::newRow("mate-screensaver") << int(HostSession::MateScreensaver) << false;
    }
    void growingScreen()
    {
        QFETCH(int, host);
        QFETCH(bool, staysBlanked);
        XServer x;
        QVERIFY(x.startDummy(640, 480));
        QVERIFY(x.addMode("DUMMY0", 800, 600));
        HostSession session(HostSession::Host(host), x, user);
        QString why;
        QVERIFY2(session.start(&why), qPrintable(why));
        FieldOracle::Match match;

        QCOMPARE(session.command("activate"), 0);
        QVERIFY2(QTest::qWaitFor([&] { return zorvels().size() == 1; }, 15000), qPrintable(session.log()));
        QVERIFY2(waitForField(x, QRect(0, 0, 640, 480), &match),
                 mismatchText(match) + ' ' + session.log().toLocal8Bit());
        QVERIFY(session.blanked());

        QCOMPARE(x.run("xrandr", {"--output", "DUMMY0", "--mode", "800x600"}), 0);
        QCOMPARE(x.screenshot().size(), QSize(800, 600));
        if (!staysBlanked) {
            QVERIFY(QTest::qWaitFor([&] { return !session.blanked(); }, 10000));
            QVERIFY2(QTest::qWaitFor([&] { return zorvels().isEmpty(); }, 5000), qPrintable(session.log()));
            checkNothingLeft(session);
            return;
        }
        if (!waitForField(x, QRect(0, 0, 800, 600), &match)) {
            const QByteArray text = mismatchText(match);
            QString tree;
            x.run("xwininfo", {"-root", "-tree"}, &tree);
            QFAIL(text + "\nZorvel: " + QByteArray::number(zorvels().size()) + "\nwindows:\n"
                  + tree.toLocal8Bit() + "\nhost:\n" + session.log().toLocal8Bit());
        }
        QVERIFY(session.blanked());
        QCOMPARE(session.command("deactivate"), 0);
        QVERIFY2(QTest::qWaitFor([&] { return zorvels().isEmpty(); }, 5000), qPrintable(session.log()));
        checkNothingLeft(session);
    }
};

QTEST_MAIN(TestHosts)
#include "tst_hosts.moc"
