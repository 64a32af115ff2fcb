#include "fieldonscreen.h"

#include "fieldkernel.h"
#include "testshots.h"

#include <QElapsedTimer>
#include <QtTest>
#include <cmath>
#include <csignal>

namespace {

// The image pixel that the device pixel `d` shows, sampled at its centre.
int logicalOf(int d, qreal ratio)
{
    return int(std::floor((d + 0.5) / ratio));
}

// The device pixels of `area` read back at logical resolution, each image pixel from
// the device pixel nearest its centre; counts the device pixels that do not show the
// colour of the image pixel their centre falls in.
QImage logicalView(const QImage &shot, const QRect &area, qreal ratio, int *strayPixels)
{
    QImage view(int(area.width() / ratio), int(area.height() / ratio), QImage::Format_RGB32);
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x)
            view.setPixel(x, y, shot.pixel(area.x() + int((x + 0.5) * ratio),
                                           area.y() + int((y + 0.5) * ratio)));
    *strayPixels = 0;
    for (int dy = 0; dy < area.height(); ++dy)
        for (int dx = 0; dx < area.width(); ++dx) {
            const int x = logicalOf(dx, ratio), y = logicalOf(dy, ratio);
            if (x < view.width() && y < view.height()
                && shot.pixel(area.x() + dx, area.y() + dy) != view.pixel(x, y))
                ++*strayPixels;
        }
    return view;
}

bool covers(const QImage &shot, const QRect &area)
{
    return !shot.isNull() && QRect(QPoint(0, 0), shot.size()).contains(area);
}

// A phase that the calm pace reaches at some frame.
bool isCalmPhase(int phase, int d)
{
    const int k = FieldKernel::calmSlowdown;
    const qint64 frame = (qint64(phase) * k + d - 1) / d;
    return qint64(d) * frame / k == phase;
}

} // namespace

bool waitForPace(const XServer &x, const QRect &area, bool calm, QByteArray *why)
{
    return waitForPace([&x] { return x.screenshot(); }, area, calm, why);
}

bool waitForPace(const std::function<QImage()> &screenshot, const QRect &area, bool calm,
                 QByteArray *why)
{
    const int d = FieldKernel::waveStep(area.width());
    QVector<int> phases;
    bool between = false, wrong = false;
    QImage shot;
    const auto enough = [&] { return calm ? phases.size() >= 2 && between : phases.size() >= 5; };
    // The verdict is in `wrong` and the phases, whether the wait ends early or not.
    (void)QTest::qWaitFor(
        [&] {
            shot = screenshot();
            if (!covers(shot, area))
                return false;
            const FieldOracle::Match m = FieldOracle::findPhase(shot, area, 0, 20000);
            if (!m.found)
                return false;
            const int p = m.frame;
            wrong = (!phases.isEmpty() && p < phases.last())
                || (calm ? !isCalmPhase(p, d) : p % d != 0);
            if (!phases.contains(p))
                phases << p;
            between = between || p % d != 0;
            return wrong || enough();
        },
        40000);
    saveTestShot(shot);
    *why = QByteArray(wrong ? "a phase not of the " : "too few phases for the ")
        + (calm ? "calm" : "normal") + " pace: d " + QByteArray::number(d) + ", phases";
    for (int p : phases)
        *why += ' ' + QByteArray::number(p);
    return !wrong && enough();
}

bool waitForField(const XServer &x, const QRect &area, FieldOracle::Match *match,
                  const FieldSearch &search)
{
    return waitForField([&x, &search] { return x.screenshot(search.screen); }, area, match, search);
}

bool waitForField(const std::function<QImage()> &screenshot, const QRect &area,
                  FieldOracle::Match *match, const FieldSearch &search)
{
    QImage shot;
    const bool found = QTest::qWaitFor(
        [&] {
            shot = screenshot();
            if (!covers(shot, area))
                return false;
            *match = FieldOracle::findFrame(shot, area, search.minFrame, search.maxFrame,
                                            search.bits);
            return match->found;
        },
        search.timeoutMs);
    saveTestShot(shot, search.shotName);
    return found;
}

bool waitForScaledField(const XServer &x, const QRect &deviceArea, qreal ratio, QByteArray *why,
                        const QString &shotName)
{
    QImage shot;
    *why = "no screenshot";
    const bool found = QTest::qWaitFor(
        [&] {
            shot = x.screenshot();
            if (!covers(shot, deviceArea))
                return false;
            int stray = 0;
            const QImage view = logicalView(shot, deviceArea, ratio, &stray);
            const FieldOracle::Match match = FieldOracle::findFrame(view, view.rect(), maxFieldFrame);
            *why = QByteArray::number(stray) + " device pixels off their image pixel's colour; "
                + mismatchText(match);
            return match.found && stray == 0;
        },
        20000);
    saveTestShot(shot, shotName);
    return found;
}

int phaseShown(const XServer &x, const QRect &area, int from, int to, int timeoutMs)
{
    int phase = -1;
    // The verdict is in `phase`, whether the wait ends early or not.
    (void)QTest::qWaitFor(
        [&] {
            const FieldOracle::Match m = FieldOracle::findPhase(x.screenshot(), area, from, to);
            phase = m.found ? m.frame : -1;
            return m.found;
        },
        timeoutMs);
    return phase;
}

bool goesOnAfterAStop(const XServer &x, const QRect &area, qint64 pid, bool calm, QByteArray *why)
{
    const int first = phaseShown(x, area, 0, 20000);
    if (first < 0) {
        *why = "no frame before the stop";
        return false;
    }
    if (::kill(pid_t(pid), SIGSTOP) != 0) {
        *why = "SIGSTOP not sent";
        return false;
    }
    // What was drawn before the stop reaches the screen, however long the server
    // takes: the same phase twice, a moment apart. Then nothing moves.
    int stopped = -1;
    const bool settled = QTest::qWaitFor(
        [&] {
            QTest::qWait(300);
            const int now = phaseShown(x, area, first, first + 20000);
            const bool same = now >= 0 && now == stopped;
            stopped = now;
            return same;
        },
        30000);
    // 75 frames' time: a catch-up would show as that many frames at once.
    const int stopMs = 3000;
    QTest::qWait(stopMs);
    const int still = settled ? phaseShown(x, area, stopped, stopped) : -1;
    const bool continued = ::kill(pid_t(pid), SIGCONT) == 0;
    if (!settled || still != stopped || !continued) {
        *why = !settled ? "the wave did not stand still while stopped"
               : !continued ? "SIGCONT not sent"
                            : "the wave moved while stopped, from phase " + QByteArray::number(stopped);
        return false;
    }
    QElapsedTimer sinceContinued;
    sinceContinued.start();
    const int d = FieldKernel::waveStep(area.width());
    // The phase of one frame: calm moves a quarter as far.
    const double perFrame = calm ? double(d) / FieldKernel::calmSlowdown : d;
    const int next = phaseShown(x, area, stopped + 1, stopped + int(2000 * perFrame));
    const double frames = (next - stopped) / perFrame;
    // The frame timer ticks at most every 40 ms however busy the machine is, so
    // the frames since the stop are bounded by the time since, whenever the
    // screenshot came; a catch-up adds the stop's frames on top of that.
    const double bound = sinceContinued.elapsed() / 40.0 + 20;
    *why = QStringLiteral("phase %1 when stopped, %2 after (%3 frames on %4 ms, at most %5)")
               .arg(stopped).arg(next).arg(frames).arg(sinceContinued.elapsed()).arg(bound)
               .toLocal8Bit();
    if (next <= stopped)
        *why += ": none after";
    else if (frames > bound)
        *why += ": a catch-up";
    else if (!calm && (next - stopped) % d != 0)
        *why += ": not a step of the normal pace";
    else
        return true;
    return false;
}

QByteArray mismatchText(const FieldOracle::Match &match)
{
    return QByteArray("best candidate: ") + QByteArray::number(match.mismatches) + " pixels differ";
}
