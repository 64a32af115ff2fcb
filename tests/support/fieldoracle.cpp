#include "fieldoracle.h"

#include "heightfield.h"

#include <cmath>
#include <cstdint>

namespace FieldOracle {

namespace {

QRgb stopColor(int k)
{
    static const QRgb stops[] = {0xff000000, 0xffff0000, 0xffffa500, 0xff00ff00,
                                 0xff0000ff, 0xff000080, 0xffee82ee};
    return stops[k % 7];
}

QRgb mix(QRgb a, QRgb b, double f)
{
    const int r = int((1.0 - f) * qRed(a) + f * qRed(b)) & 0xff;
    const int g = int((1.0 - f) * qGreen(a) + f * qGreen(b)) & 0xff;
    const int bl = int((1.0 - f) * qBlue(a) + f * qBlue(b)) & 0xff;
    return QRgb(0xff000000u | r << 16 | g << 8 | bl);
}

double offsetAtPhase(int i, double s, int p)
{
    return std::sin((i + double(p)) / s) * 0.125 + 0.5;
}

double offset(int i, int w, double s, int c)
{
    const int d = w / 100 + 1;
    return offsetAtPhase(i, s, int(uint32_t(d) * uint32_t(c)));
}

QRgb colourOf(const QVector<QRgb> &t, double o, double f)
{
    const int v = int((o + f) * 10000);
    return t.at((v + 5000) % 5000);
}

} // namespace

QVector<QRgb> table()
{
    QVector<QRgb> t(5000);
    const double step = 1.0 / 7;
    t[0] = stopColor(0);
    for (int i = 1; i < 5000; ++i) {
        const double x = i / 5000.0;
        const int k = int(x / step);
        t[i] = mix(stopColor(k), stopColor(k + 1), (x - k * step) / ((k + 1) * step - k * step));
    }
    return t;
}

double height(int i, int j, double s, double u)
{
    const double di = i, dj = j;
    return 0.125 * (std::sin(std::sqrt(di * di + dj * dj) / s)
                    + (std::sin((di + dj) / u) + std::sin(dj / u)));
}

QImage frame(int w, int h, double s, double u, int c)
{
    const QVector<QRgb> t = table();
    QImage img(w, h, QImage::Format_RGB32);
    for (int i = 0; i < h; ++i) {
        const double o = offset(i, w, s, c);
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(i));
        for (int j = 0; j < w; ++j)
            row[j] = colourOf(t, o, height(i, j, s, u));
    }
    return img;
}

bool sameColour(QRgb a, QRgb b)
{
    return (a & 0xffffff) == (b & 0xffffff);
}

int mismatches(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int bad = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            bad += !sameColour(a.pixel(x, y), b.pixel(x, y));
    return bad;
}

void seedDraws(uint seed)
{
    seedScaleDraws(seed);
}

QPair<double, double> scalesOfField(uint seed, int n, QSize size)
{
    seedScaleDraws(seed);
    int a = 0, b = 0;
    for (int k = 0; k < n; ++k) {
        a = drawScaleNumber();
        b = drawScaleNumber();
    }
    return {double(size.height() / (a % 10 + 10)), double(size.width() / (b % 10 + 10))};
}

Match findFrame(const QImage &shot, const QRect &area, int maxFrame)
{
    return findFrame(shot, area, 0, maxFrame);
}

Match findFrame(const QImage &shot, const QRect &area, int minFrame, int maxFrame)
{
    return findFrame(shot, area, minFrame, maxFrame, 0xffffff);
}

namespace {

// Scales and a k in [minK, maxK] whose frame, the wave at phaseOf(k), equals `shot`
// inside `area`; the match's frame is k.
template <class PhaseOf>
Match search(const QImage &shot, const QRect &area, int minK, int maxK, QRgb bits, PhaseOf phaseOf)
{
    const auto sameColour = [bits](QRgb a, QRgb b) { return ((a ^ b) & bits) == 0; };
    const QVector<QRgb> t = table();
    const int w = area.width(), h = area.height();
    const int probeRows[] = {0, h / 2, h - 1};
    const int probeCols = std::min(w, 48);
    auto at = [&](int i, int j) { return shot.pixel(area.x() + j, area.y() + i); };

    Match best;
    best.mismatches = w * h + 1;
    for (int sd = 10; sd < 20; ++sd) {
        const double s = h / sd;
        for (int ud = 10; ud < 20; ++ud) {
            const double u = w / ud;
            for (int c = minK; c <= maxK; ++c) {
                const int p = phaseOf(c);
                bool probe = true;
                for (int i : probeRows) {
                    const double o = offsetAtPhase(i, s, p);
                    for (int j = 0; j < probeCols && probe; ++j)
                        probe = sameColour(at(i, j), colourOf(t, o, height(i, j, s, u)));
                    if (!probe)
                        break;
                }
                if (!probe)
                    continue;
                int bad = 0;
                for (int i = 0; i < h; ++i) {
                    const double o = offsetAtPhase(i, s, p);
                    for (int j = 0; j < w; ++j)
                        bad += !sameColour(at(i, j), colourOf(t, o, height(i, j, s, u)));
                }
                if (bad == 0)
                    return {true, s, u, c, 0};
                if (bad < best.mismatches)
                    best = {false, s, u, c, bad};
            }
        }
    }
    return best;
}

} // namespace

Match findFrame(const QImage &shot, const QRect &area, int minFrame, int maxFrame, QRgb bits)
{
    const uint32_t d = uint32_t(area.width() / 100 + 1);
    return search(shot, area, minFrame, maxFrame, bits,
                  [d](int c) { return int(d * uint32_t(c)); });
}

Match findPhase(const QImage &shot, const QRect &area, int minPhase, int maxPhase)
{
    return search(shot, area, minPhase, maxPhase, 0xffffff, [](int p) { return p; });
}

} // namespace FieldOracle
