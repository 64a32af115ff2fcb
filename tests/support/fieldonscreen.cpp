#include "fieldonscreen.h"

#include "fieldkernel.h"
#include "testshots.h"

#include <QtTest>

namespace {

// The device pixels of `area` read back at logical resolution; counts the blocks
// whose device pixels are not all one colour.
QImage logicalView(const QImage &shot, const QRect &area, int ratio, int *mixedBlocks)
{
    QImage view(area.width() / ratio, area.height() / ratio, QImage::Format_RGB32);
    *mixedBlocks = 0;
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x) {
            const QRgb c = shot.pixel(area.x() + ratio * x, area.y() + ratio * y);
            for (int dy = 0; dy < ratio; ++dy)
                for (int dx = 0; dx < ratio; ++dx)
                    if (shot.pixel(area.x() + ratio * x + dx, area.y() + ratio * y + dy) != c) {
                        ++*mixedBlocks;
                        dx = dy = ratio;
                    }
            view.setPixel(x, y, c);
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
    const int d = FieldKernel::waveStep(area.width());
    QVector<int> phases;
    bool between = false, wrong = false;
    QImage shot;
    const auto enough = [&] { return calm ? phases.size() >= 2 && between : phases.size() >= 5; };
    // The verdict is in `wrong` and the phases, whether the wait ends early or not.
    (void)QTest::qWaitFor(
        [&] {
            shot = x.screenshot();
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
    QImage shot;
    const bool found = QTest::qWaitFor(
        [&] {
            shot = x.screenshot();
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

bool waitForScaledField(const XServer &x, const QRect &deviceArea, int ratio, QByteArray *why,
                        const QString &shotName)
{
    QImage shot;
    *why = "no screenshot";
    const bool found = QTest::qWaitFor(
        [&] {
            shot = x.screenshot();
            if (!covers(shot, deviceArea))
                return false;
            int mixed = 0;
            const QImage view = logicalView(shot, deviceArea, ratio, &mixed);
            const FieldOracle::Match match = FieldOracle::findFrame(view, view.rect(), maxFieldFrame);
            *why = QByteArray::number(mixed) + " blocks of mixed colours; " + mismatchText(match);
            return match.found && mixed == 0;
        },
        20000);
    saveTestShot(shot, shotName);
    return found;
}

QByteArray mismatchText(const FieldOracle::Match &match)
{
    return QByteArray("best candidate: ") + QByteArray::number(match.mismatches) + " pixels differ";
}
