// The real Zorvel.scr /s while the screens change under it, on Xorg's dummy
// driver: resolution changes, and a monitor switched off and on again. Every
// screen there is stays covered by a field, and the program ends as usual. And
// on a server of several X screens, each with its own root window.
#include "fieldonscreen.h"
#include "surfacecolumn.h"
#include "xserver.h"
#include "xwindows.h"
#include "zorvelprocess.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// Where each switched-on output sits on the root window.
QMap<QString, QRect> outputs(const XServer &x)
{
    QString text;
    x.run("xrandr", {"--query"}, &text);
    QMap<QString, QRect> areas;
    const QRegularExpression line(R"(^(\S+) connected (?:primary )?(\d+)x(\d+)\+(\d+)\+(\d+))",
                                  QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        areas.insert(m.captured(1), QRect(m.captured(4).toInt(), m.captured(5).toInt(),
                                          m.captured(2).toInt(), m.captured(3).toInt()));
    }
    return areas;
}

// Every switched-on output shows a field of its own size, in a window that has
// been placed over it: until then the window of the screen before may still show
// a frame that a smaller screen would crop into one of the formula's.
bool allCovered(const XServer &x, const QString &shotName, QByteArray *why)
{
    const QMap<QString, QRect> areas = outputs(x);
    if (areas.isEmpty()) {
        *why = "no output is on";
        return false;
    }
    for (auto it = areas.cbegin(); it != areas.cend(); ++it) {
        if (!QTest::qWaitFor([&] { return shownWindows(x).contains(it.value()); }, 20000)) {
            *why = it.key().toLatin1() + ": no window placed over it";
            return false;
        }
        FieldOracle::Match match;
        FieldSearch search;
        search.shotName = shotName + "-" + it.key();
        if (!waitForField(x, it.value(), &match, search)) {
            *why = it.key().toLatin1() + ": " + mismatchText(match);
            return false;
        }
    }
    return true;
}

bool endsOnAKey(const XServer &x, ZorvelProcess &zorvel)
{
    return x.run("xdotool", {"key", "space"}) == 0 && zorvel.waitForExit(5000) && !zorvel.crashed()
        && zorvel.exitCode() == 0;
}

} // namespace

class TestScreens : public QObject
{
    Q_OBJECT

private slots:
    void followsResolutionChanges()
    {
        XServer x;
        if (!x.startDummy(320, 240))
            QSKIP("Xorg with the dummy driver cannot start here");
        QVERIFY(x.addMode("DUMMY0", 400, 300));
        QVERIFY(x.addMode("DUMMY0", 256, 192));
        ZorvelProcess zorvel(x, {"/s"});
        QVERIFY(zorvel.started());
        QByteArray why;
        QVERIFY2(allCovered(x, "resolution-320x240", &why), why);
        for (const QSize size : {QSize(400, 300), QSize(256, 192), QSize(320, 240)}) {
            const QString mode = QString("%1x%2").arg(size.width()).arg(size.height());
            QCOMPARE(x.run("xrandr", {"--output", "DUMMY0", "--mode", mode}), 0);
            QCOMPARE(outputs(x).value("DUMMY0"), QRect(QPoint(0, 0), size));
            QVERIFY2(allCovered(x, "resolution-" + mode, &why), why);
            QVERIFY(zorvel.running());
        }
        QVERIFY2(endsOnAKey(x, zorvel), qPrintable(zorvel.errorOutput()));
    }

    // X screens each have their own root window and origin: a window only moved
    // to (0, 0) lands on screen 0, whichever screen it was meant for.
    void coversEveryXScreen_data()
    {
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("input");
        for (const SurfaceChoice::Surface surface : allSurfaces()) {
            for (int screen : {0, 1}) {
                for (const char *input : {"key", "click"})
                    QTest::addRow("%s, %s on screen %d", surfaceName(surface), input, screen)
                        << surface << screen << QString::fromLatin1(input);
            }
        }
    }
    void coversEveryXScreen()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        QFETCH(int, screen);
        QFETCH(QString, input);
        const QSize sizes[] = {QSize(320, 240), QSize(256, 192)};
        XServer x;
        QVERIFY(x.startXvfb(sizes[0].width(), sizes[0].height(), 96,
                            {"-screen", "1", QString("%1x%2x24").arg(sizes[1].width()).arg(sizes[1].height())}));
        ZorvelProcess zorvel(x, {"/s"}, surfaceVariables(surface));
        QVERIFY(zorvel.started());
        for (int s : {0, 1}) {
            FieldOracle::Match match;
            FieldSearch search;
            search.screen = s;
            search.shotName = QString("xscreens-%1").arg(s);
            QVERIFY2(waitForField(x, QRect(QPoint(0, 0), sizes[s]), &match, search),
                     QByteArray("screen ") + QByteArray::number(s) + ": " + mismatchText(match));
        }
        QVERIFY(zorvel.running());

        // The pointer goes to the screen first: the key goes where it is, and the
        // click lands on whatever covers that screen.
        QCOMPARE(x.run("xdotool", {"mousemove", "--screen", QString::number(screen), "30", "30"}), 0);
        QCOMPARE(x.run("xdotool", input == "key" ? QStringList{"key", "space"} : QStringList{"click", "1"}), 0);
        QVERIFY2(zorvel.waitForExit(5000), "still running after the input");
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
    }

    void monitorOffAndOn_data()
    {
        QTest::addColumn<QString>("output");
        QTest::newRow("second monitor") << "DUMMY1";
        QTest::newRow("primary monitor") << "DUMMY0";
    }
    // The field goes on on the monitor that stays; the one that comes back is covered again.
    void monitorOffAndOn()
    {
        QFETCH(QString, output);
        XServer x;
        if (!x.startDualHead(320, 240))
            QSKIP("Xorg with the dummy driver cannot start here");
        ZorvelProcess zorvel(x, {"/s"});
        QVERIFY(zorvel.started());
        QByteArray why;
        QVERIFY2(allCovered(x, "monitors-both", &why), why);

        for (int round = 0; round < 2; ++round) {
            QCOMPARE(x.run("xrandr", {"--output", output, "--off"}), 0);
            QCOMPARE(outputs(x).size(), 1);
            QVERIFY2(allCovered(x, "monitors-" + output + "-off", &why), why);
            QVERIFY(zorvel.running());

            QCOMPARE(x.run("xrandr", {"--output", "DUMMY0", "--mode", "320x240", "--pos", "0x0",
                                      "--output", "DUMMY1", "--mode", "320x240", "--pos", "320x0"}),
                     0);
            QCOMPARE(outputs(x).size(), 2);
            QVERIFY2(allCovered(x, "monitors-" + output + "-on", &why), why);
            QVERIFY(zorvel.running());
        }
        QVERIFY2(endsOnAKey(x, zorvel), qPrintable(zorvel.errorOutput()));
    }
};

QTEST_GUILESS_MAIN(TestScreens)
#include "tst_screens.moc"
