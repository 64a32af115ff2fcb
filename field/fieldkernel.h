#pragma once

#include <QRgb>
#include <QVector>
#include <cmath>

// The colour field's arithmetic as plain functions: no widget, no shared state.
namespace FieldKernel {

// The first row of band k when `height` rows are split into `bands` bands.
int bandStart(int k, int height, int bands);

// A scale drawn for an extent: extent / (draw % 10 + 10), truncated; 0 below 10 pixels.
double scaleFor(int extent, int draw);

// The formula's parts, spelled once for every builder of the height field so that all
// round alike: the radial term of pixel (i, j), the wave sine of a whole number k (a
// diagonal's i + j or a column's j), and a height from its radial term and its waves.
inline double radialTerm(int i, int j, double s)
{
    const double di = i, dj = j;
    return s > 0.0 ? std::sin(std::sqrt(di * di + dj * dj) / s) : 0.0;
}
inline double waveTerm(int k, double u)
{
    return std::sin(double(k) / u);
}
inline double heightFrom(double radial, double waves)
{
    return 0.125 * (radial + waves);
}

// Fills rows [rowStart, rowEnd) of `rows` with height rows of `width` values for the
// radial scale s and the scale u; a zero scale drops the terms it divides, so tiny
// widgets still get finite values. Disjoint ranges of one field may be filled on
// different threads at once. A whole field is buildHeightField's (heightfield.h).
void generateHeightRows(QVector<double> *rows, int width, int rowStart, int rowEnd, double s,
                        double u);

// Rows the wave moves per frame for a widget `width` pixels wide.
int waveStep(int width);

// How fast the wave travels. Calm motion is the same field at a slower pace, for
// viewers who are sensitive to flashing (doc/flashes.md).
enum class Motion { Normal, Calm };

// Calm motion moves the wave this many times more slowly: the smallest whole slow-down
// that keeps every size and scale under three flashes a second (doc/flashes.md).
constexpr int calmSlowdown = 4;

// The slow-down of a motion: 1, or calmSlowdown.
int slowdownOf(Motion motion);

// The phase at `frame` when the wave moves step / slowdown rows a frame: step * frame
// divided by `slowdown`, truncated, so each frame is still a frame of the field at a
// whole phase. The product wraps to 32 bits instead of overflowing.
int slowedPhase(int step, int frame, int slowdown);

// The wave's offset for row i at phase p; 0.5 when the radial scale is zero.
double rowOffset(int row, int phase, double s);

// One image row: pixel j gets the table colour of (offset + field[j]) * 10000, clamped
// to [0, 10000], truncated and folded into the 5000 entries. Takes the widest path this
// CPU runs (chosenPath); `out` must not overlap `field` or `table`.
void renderRow(const double *field, QRgb *out, int width, double offset, const QRgb *table);

// The same row one pixel at a time, whatever the CPU: what every wide path must equal.
void renderRowReference(const double *field, QRgb *out, int width, double offset,
                        const QRgb *table);

// The row renderer's paths, one per instruction set, all giving the same pixels.
enum class RowPath { Plain, Sse2, Avx2, Avx512 };

// Whether this build has `path` and this CPU and system can run it.
bool runs(RowPath path);

// The widest path that runs here: the one renderRow takes.
RowPath chosenPath();

// "plain", "SSE2", "AVX2" or "AVX-512".
const char *pathName(RowPath path);

// renderRow on the given path, or on the plain one where that path does not run.
void renderRowOn(RowPath path, const double *field, QRgb *out, int width, double offset,
                 const QRgb *table);

// Everything one frame's rows are drawn from, as plain memory: taken once per frame on
// the GUI thread, then read by every band, so no worker touches a widget or a QImage.
struct Frame
{
    uchar *pixels = nullptr; // row 0 of the image; rows are `stride` bytes apart
    qsizetype stride = 0;
    int width = 0;  // pixels drawn per row: no more than the image or any field row has
    int height = 0; // rows drawn: no more than the image or the field has
    int phase = 0;
    double radialScale = 0.0;
    const QRgb *table = nullptr;     // the ramp's 5000 entries
    const QVector<double> *field = nullptr; // the height field's rows, `height` at least
};

// Draws rows [firstRow, endRow) of the frame, clipped to its height: the only row loop.
void renderBand(const Frame &frame, int firstRow, int endRow);

} // namespace FieldKernel
