// Long runs of the real Zorvel.scr: full screen through repeated resolution changes,
// and the settings dialog with the About dialog opened and closed again and again.
// The process's resident memory, open descriptors and threads are sampled from
// /proc all along; they must stay flat, and the last frame must still be the
// formula's. ZORVEL_SOAK_FRAMES sets the length (3000 frames, two minutes at 25 fps).
#include "dialogtwins.h"
#include "fieldonscreen.h"
#include "xserver.h"
#include "xwindows.h"
#include "zorvelprobe.h"
#include "zorvelprocess.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <dirent.h>

namespace {

struct Sample
{
    qint64 ms = 0;
    qint64 rssKb = -1;
    int fds = -1;
    int threads = -1;
};

int entries(const QByteArray &path)
{
    DIR *dir = opendir(path.constData());
    if (!dir)
        return -1;
    int n = 0;
    while (const dirent *e = readdir(dir))
        n += e->d_name[0] != '.';
    closedir(dir);
    return n;
}

Sample sample(qint64 pid, qint64 ms)
{
    Sample s;
    s.ms = ms;
    const QByteArray proc = "/proc/" + QByteArray::number(pid);
    QFile status(proc + "/status");
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                s.rssKb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    s.fds = entries(proc + "/fd");
    s.threads = entries(proc + "/task");
    return s;
}

// What the samples say, quarter by quarter: medians, since the toolkit and the GL
// driver start short-lived threads (and descriptors) now and then.
struct Summary
{
    qint64 startKb = 0, secondQuarterKb = 0, endKb = 0, peakKb = 0;
    int fdsStart = 0, fdsSecondQuarter = 0, fdsEnd = 0;
    int threadsStart = 0, threadsSecondQuarter = 0, threadsEnd = 0;
};

template<typename T, typename F>
T median(const QVector<Sample> &samples, F field)
{
    QVector<T> v;
    for (const Sample &s : samples)
        v << field(s);
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? T() : v.at(v.size() / 2);
}

template<typename T, typename F>
T highest(const QVector<Sample> &samples, F field)
{
    T m = T();
    for (const Sample &s : samples)
        m = std::max(m, field(s));
    return m;
}

Summary summarise(const QVector<Sample> &all)
{
    const qint64 span = all.last().ms - all.first().ms;
    QVector<Sample> second, last;
    for (const Sample &s : all) {
        const qint64 t = s.ms - all.first().ms;
        if (t >= span / 4 && t < span / 2)
            second << s;
        if (t >= span * 3 / 4)
            last << s;
    }
    const auto rss = [](const Sample &s) { return s.rssKb; };
    const auto fds = [](const Sample &s) { return s.fds; };
    const auto threads = [](const Sample &s) { return s.threads; };
    Summary m;
    m.startKb = all.first().rssKb;
    m.secondQuarterKb = median<qint64>(second, rss);
    m.endKb = median<qint64>(last, rss);
    m.peakKb = highest<qint64>(all, rss);
    m.fdsStart = all.first().fds;
    m.fdsSecondQuarter = median<int>(second, fds);
    m.fdsEnd = median<int>(last, fds);
    m.threadsStart = all.first().threads;
    m.threadsSecondQuarter = median<int>(second, threads);
    m.threadsEnd = median<int>(last, threads);
    return m;
}

void report(const char *what, int frames, qint64 ms, const Summary &m)
{
    qInfo("%s: %d frames in %.1f s; RSS %lld kB at start, %lld kB in the second quarter, %lld kB at "
          "the end (growth %lld kB), peak %lld kB; fds %d/%d/%d, threads %d/%d/%d (start/second "
          "quarter/last quarter)",
          what, frames, ms / 1000.0, m.startKb, m.secondQuarterKb, m.endKb,
          m.endKb - m.secondQuarterKb, m.peakKb, m.fdsStart, m.fdsSecondQuarter, m.fdsEnd,
          m.threadsStart, m.threadsSecondQuarter, m.threadsEnd);
}

int targetFrames()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("ZORVEL_SOAK_FRAMES", &ok);
    return ok && n > 0 ? n : 3000;
}

// The frame shown in `area`, searched between the last one seen and what the
// timer can have ticked by now; -1 if none matches within a few seconds (a torn
// or stretched frame).
int shownFrame(const XServer &x, const QRect &area, int since, qint64 runningMs, const QString &shotName)
{
    FieldSearch search;
    search.minFrame = since;
    search.maxFrame = int(runningMs / 30) + 100;
    search.timeoutMs = 3000;
    search.shotName = shotName;
    FieldOracle::Match match;
    return waitForField(x, area, &match, search) ? match.frame : -1;
}

void verifyFlat(const Summary &m)
{
#ifndef ZORVEL_SANITIZED
    // Memory may settle during the first quarter of a run; after that a few MB of
    // allocator and driver noise is all we allow (a leaked frame image alone is 300 KB).
    constexpr qint64 rssGrowthBoundKb = 4 * 1024;
    QVERIFY2(m.endKb - m.secondQuarterKb < rssGrowthBoundKb,
             qPrintable(QString("resident memory grew by %1 kB").arg(m.endKb - m.secondQuarterKb)));
#else
    // AddressSanitizer keeps freed blocks in quarantine (256 MB) before reusing
    // them, so resident memory grows by design; in this build the leak check at
    // the program's exit judges memory instead.
#endif
    QVERIFY2(m.fdsEnd <= m.fdsSecondQuarter,
             qPrintable(QString("descriptors: %1, then %2").arg(m.fdsSecondQuarter).arg(m.fdsEnd)));
    QVERIFY2(m.threadsEnd <= m.threadsSecondQuarter,
             qPrintable(QString("threads: %1, then %2").arg(m.threadsSecondQuarter).arg(m.threadsEnd)));
}

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void fullScreenThroughResolutionChanges()
    {
        XServer x;
        if (!x.startDummy(320, 240))
            QSKIP("Xorg with the dummy driver cannot start here");
        const QList<QSize> modes{QSize(320, 240), QSize(400, 300), QSize(256, 192)};
        for (const QSize &m : modes)
            QVERIFY(x.addMode("DUMMY0", m.width(), m.height()));
        ZorvelProcess zorvel(x, {"/s"});
        QVERIFY(zorvel.started());
        QElapsedTimer clock;
        clock.start();
        QVector<Sample> samples;
        int frame = 0, changes = 0, nextMode = 1;
        qint64 lastChange = 0, lastLook = 0;
        const int target = targetFrames();
        // Long enough for the target at 20 fps, and then some.
        const qint64 limit = qint64(target) * 50 + 60000;
        // Resident memory moves by a few MB with the resolution and settles after a few
        // changes; frequent changes let the first quarter of the run reach that level.
        while (frame < target && clock.elapsed() < limit) {
            QTest::qWait(1000);
            QVERIFY2(zorvel.running(), qPrintable(zorvel.errorOutput()));
            samples << sample(zorvel.pid(), clock.elapsed());
            if (clock.elapsed() - lastChange >= 6000) {
                const QSize m = modes.at(nextMode);
                nextMode = (nextMode + 1) % modes.size();
                QCOMPARE(x.run("xrandr", {"--output", "DUMMY0", "--mode",
                                          QString("%1x%2").arg(m.width()).arg(m.height())}),
                         0);
                ++changes;
                lastChange = clock.elapsed();
            } else if (clock.elapsed() - lastLook >= 10000) {
                QImage shot = x.screenshot();
                const int seen = shownFrame(x, QRect(QPoint(0, 0), shot.size()), frame,
                                            clock.elapsed(), "soak-fullscreen");
                QVERIFY2(seen >= frame, qPrintable(QString("no frame of the formula after frame %1, "
                                                           "at %2x%3")
                                                       .arg(frame).arg(shot.width()).arg(shot.height())));
                frame = seen;
                lastLook = clock.elapsed();
            }
        }
        // The last look at the starting resolution, as it began.
        if (nextMode != 1) {
            QCOMPARE(x.run("xrandr", {"--output", "DUMMY0", "--mode", "320x240"}), 0);
            ++changes;
            QVERIFY(QTest::qWaitFor([&] { return shownWindows(x).contains(QRect(0, 0, 320, 240)); }, 20000));
        }
        const int last = shownFrame(x, QRect(0, 0, 320, 240), frame, clock.elapsed(), "soak-fullscreen-end");
        QVERIFY2(last >= frame, "the last frame is not the formula's");
        samples << sample(zorvel.pid(), clock.elapsed());
        const Summary m = summarise(samples);
        report("full screen", last, clock.elapsed(), m);
        qInfo("%d resolution changes, %d samples", changes, int(samples.size()));
        if (last < target)
            qWarning("only %d of %d frames within %lld s", last, target, limit / 1000);
        verifyFlat(m);

        QCOMPARE(x.run("xdotool", {"key", "space"}), 0);
        QVERIFY(zorvel.waitForExit(5000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
    }

    void settingsDialogWithAboutOpenedAgain()
    {
        // The same dialogs built here, under the same style and DPI, tell where the
        // real program's preview and About button are.
        DialogTwins twins;
        QVERIFY(twins.exposed);
        const QWidget *twinPreview = ZorvelProbe::fieldIn(twins.settings);
        QVERIFY(twinPreview);
        const QRect preview(twinPreview->mapTo(&twins.settings, QPoint(0, 0)), twinPreview->size());

        XServer x;
        QVERIFY(x.startXvfb(800, 600, twins.settings.logicalDpiX()));
        ZorvelProcess zorvel(x, {"/c"});
        QVERIFY(zorvel.started());
        const QString id = findWindow(x, "^Settings$");
        QVERIFY(!id.isEmpty());
        const QRect area = preview.translated(windowGeometry(x, id).topLeft());

        QElapsedTimer clock;
        clock.start();
        QVector<Sample> samples;
        int frame = 0, aboutOpened = 0;
        qint64 lastAbout = 0, lastLook = 0;
        const int target = targetFrames();
        const qint64 limit = qint64(target) * 50 + 60000;
        while (frame < target && clock.elapsed() < limit) {
            QTest::qWait(1000);
            QVERIFY2(zorvel.running(), qPrintable(zorvel.errorOutput()));
            samples << sample(zorvel.pid(), clock.elapsed());
            if (clock.elapsed() - lastAbout >= 12000) {
                QCOMPARE(click(x, id, twins.settingsAbout), 0);
                const QString about = findWindow(x, "^About");
                QVERIFY(!about.isEmpty());
                QCOMPARE(pressKey(x, about, "Escape"), 0);
                QTRY_VERIFY_WITH_TIMEOUT(!windowExists(x, about), 5000);
                ++aboutOpened;
                lastAbout = clock.elapsed();
            } else if (clock.elapsed() - lastLook >= 10000) {
                const int seen = shownFrame(x, area, frame, clock.elapsed(), "soak-settings");
                QVERIFY2(seen >= frame, qPrintable(QString("no frame of the formula after frame %1").arg(frame)));
                frame = seen;
                lastLook = clock.elapsed();
            }
        }
        const int last = shownFrame(x, area, frame, clock.elapsed(), "soak-settings-end");
        QVERIFY2(last >= frame, "the last frame is not the formula's");
        samples << sample(zorvel.pid(), clock.elapsed());
        const Summary m = summarise(samples);
        report("settings dialog", last, clock.elapsed(), m);
        qInfo("About dialog opened and closed %d times, %d samples", aboutOpened, int(samples.size()));
        if (last < target)
            qWarning("only %d of %d frames within %lld s", last, target, limit / 1000);
        verifyFlat(m);

        QCOMPARE(pressKey(x, id, "Escape"), 0);
        QVERIFY(zorvel.waitForExit(5000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
    }
};

int main(int argc, char *argv[])
{
    // QtTest stops a test function after five minutes; a long run needs longer.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(qint64(targetFrames()) * 50 + 180000));
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    TestSoak test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_soak.moc"
