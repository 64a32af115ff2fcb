#include "fieldonscreen.h"

#include "fieldkernel.h"
#include "testshots.h"

#include <QtTest>
#include <cmath>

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

QByteArray mismatchText(const FieldOracle::Match &match)
{
    return QByteArray("best candidate: ") + QByteArray::number(match.mismatches) + " pixels differ";
}
