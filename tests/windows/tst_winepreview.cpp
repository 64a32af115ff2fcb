// The Windows Zorvel.scr /p inside a window of another process, as the Screen Saver
// Settings' preview monitor hosts it: embedding, sizing and the end of the preview,
// seen through Win32 by our own host program (Wine does not show another process's
// child window on the screen, so the preview's pixels stay an X11 test).
#include "wine.h"

#include <QtTest>

namespace {

// tests/windows/winhost.c under Wine, driven a line at a time.
class WinHost
{
public:
    bool start(const Wine &wine, const XServer &x,
               SurfaceChoice::Surface surface = SurfaceChoice::Surface::Gl)
    {
        process.setProcessEnvironment(wine.environment(x, surface));
        process.start(Wine::loader(),
                      {QStringLiteral(WINHOST_EXE), Wine::windowsPath(Wine::zorvel())});
        child = readLine(60000).section(' ', 1);
        return !child.isEmpty();
    }
    ~WinHost()
    {
        if (process.state() != QProcess::NotRunning) {
            process.write("quit\n");
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }
    QString command(const QString &line, int ms = 20000)
    {
        process.write(line.toUtf8() + '\n');
        return readLine(ms);
    }
    // Polls until the screen saver ends (its exit code) or `ms` pass (-1).
    int waitForExit(int ms)
    {
        const QString answer = command(QStringLiteral("wait %1").arg(ms), ms + 20000);
        return answer.startsWith("exit ") ? answer.section(' ', 1).toInt() : -1;
    }
    // Waits for a shown window of the screen saver inside the child; its geometry
    // and visibility (the last seen, or nothing, when none is shown in time).
    QStringList waitForEmbedded(int ms)
    {
        QStringList seen;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                const QString answer = command(QStringLiteral("embedded"));
                if (answer.startsWith("window "))
                    seen = answer.split(' ').mid(1);
                return seen.value(4) == "1";
            },
            ms));
        return seen;
    }

    QString child;

private:
    QString readLine(int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!process.canReadLine() && !deadline.hasExpired())
            process.waitForReadyRead(100);
        last = QString::fromLocal8Bit(process.readLine()).trimmed();
        return last;
    }

    QProcess process;
    QString last;
};

} // namespace

class TestWinePreview : public WineTestCase
{
    Q_OBJECT

private slots:
    void fillsTheMonitorAndEndsWhenHidden_data() { addSurfaceColumn(); }
    void fillsTheMonitorAndEndsWhenHidden()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        XServer x;
        QVERIFY(x.startXvfb(640, 480));
        WinHost host;
        QVERIFY(host.start(wine, x, surface));
        QCOMPARE(host.command("start /p %child%"), QString("started"));
        // At the child's top-left, its client size, shown.
        QCOMPARE(host.waitForEmbedded(20000), QStringList({"0", "0", "152", "112", "1"}));
        // Still there after a few visibility checks.
        QCOMPARE(host.command("wait 2500", 30000), QString("running"));
        // A child of the monitor, as SetParent's contract asks (WS_CHILD, no
        // WS_POPUP): a click on it leaves the host's dialog in front.
        const QString style = host.command("style");
        QVERIFY2(style.startsWith("style 0x"), qPrintable(style));
        const quint32 bits = style.section(' ', 1).toUInt(nullptr, 16);
        const quint32 child = 0x40000000, popup = 0x80000000; // WS_CHILD, WS_POPUP
        QVERIFY2((bits & child) && !(bits & popup), qPrintable(style));
        QCOMPARE(host.command("click"), QString("foreground host"));
        QCOMPARE(host.command("embedded"), QString("window 0 0 152 112 1"));
        QCOMPARE(host.command("hide"), QString("ok"));
        QCOMPARE(host.waitForExit(5000), 0);
    }

    void oldOpenGLFillsTheMonitorAndEndsWhenHidden()
    {
        OldOpenGL oldOpenGL;
        XServer x;
        QVERIFY(x.startXvfb(640, 480));
        WinHost host;
        QVERIFY(host.start(wine, x));
        QCOMPARE(host.command("start /p %child%"), QString("started"));
        QCOMPARE(host.waitForEmbedded(20000), QStringList({"0", "0", "152", "112", "1"}));
        QCOMPARE(host.command("wait 2500", 30000), QString("running"));
        QCOMPARE(host.command("hide"), QString("ok"));
        QCOMPARE(host.waitForExit(5000), 0);
    }

    void destroyedWhileDrawingEndsCleanly()
    {
        XServer x;
        QVERIFY(x.startXvfb(640, 480));
        WinHost host;
        QVERIFY(host.start(wine, x));
        for (int round = 0; round < 3; ++round) {
            QCOMPARE(host.command("start /p %child%"), QString("started"));
            QVERIFY(!host.waitForEmbedded(20000).isEmpty());
            // A moment into the animation, a different one each round.
            QTest::qWait(150 + 300 * round);
            QCOMPARE(host.command("destroy"), QString("ok"));
            QCOMPARE(host.waitForExit(5000), 0);
            QVERIFY(host.command("recreate").startsWith("child "));
        }
    }

    void noWindowEndsAtTheFirstCheck_data()
    {
        QTest::addColumn<QString>("handle");
        QTest::newRow("not a number") << "notanumber";
        QTest::newRow("zero") << "0";
        QTest::newRow("destroyed window") << "dead";
    }
    void noWindowEndsAtTheFirstCheck()
    {
        QFETCH(QString, handle);
        XServer x;
        QVERIFY(x.startXvfb(640, 480));
        WinHost host;
        QVERIFY(host.start(wine, x));
        if (handle == "dead")
            handle = host.command("deadhandle").section(' ', 1);
        QCOMPARE(host.command("start /p " + handle), QString("started"));
        QCOMPARE(host.command("embedded"), QString("none"));
        QCOMPARE(host.waitForExit(8000), 0);
    }

    void noHandleOpensNoWindow()
    {
        XServer x;
        QVERIFY(x.startXvfb(640, 480));
        // Nothing but the root window to begin with.
        const auto visibleWindows = [&x] {
            QString out;
            x.run("xdotool", {"search", "--onlyvisible", "--name", ""}, &out);
            return out.trimmed();
        };
        const QString before = visibleWindows();
        ZorvelProcess zorvel(wine.environment(x), Wine::loader(), {Wine::zorvel(), "/p"});
        QVERIFY(zorvel.started());
        // No window reaches the screen while it runs; it ends with the usage code.
        QDeadlineTimer deadline(20000);
        while (!zorvel.waitForExit(200) && !deadline.hasExpired())
            QCOMPARE(visibleWindows(), before);
        QVERIFY(!zorvel.running());
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(TestWinePreview)
#include "tst_winepreview.moc"
