#pragma once

#include "fieldoracle.h"
#include "xserver.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <functional>

// Frames shown within the first seconds of a run have small counters.
constexpr int maxFieldFrame = 3000;

// What waitForField looks for, and for how long.
struct FieldSearch
{
    int minFrame = 0;
    int maxFrame = maxFieldFrame;
    // A window may show no frame yet, or a stretched one, for a while; a settled
    // frame matches exactly.
    int timeoutMs = 20000;
    // The colour bits the screen keeps (0xf8fcf8 at depth 16, 5-6-5).
    QRgb bits = 0xffffff;
    // For the last screenshot's name (saveTestShot).
    QString shotName;
    // The X screen whose root window is looked at.
    int screen = 0;
};

// Takes screenshots of `x` until one shows a frame of the colour field exactly
// inside `area`; the match, or the best candidate of the last screenshot.
bool waitForField(const XServer &x, const QRect &area, FieldOracle::Match *match,
                  const FieldSearch &search = FieldSearch());
// The same with screenshots from elsewhere (a Wayland output's); search.screen unused.
bool waitForField(const std::function<QImage()> &screenshot, const QRect &area,
                  FieldOracle::Match *match, const FieldSearch &search = FieldSearch());

// The same on a desktop scaled by `ratio`: `deviceArea` must show a whole frame of
// a widget of its logical size, each image pixel drawn sharp over the device pixels
// whose centres fall inside it (a ratio x ratio block where the ratio is whole).
// `why` tells what the last screenshot showed.
bool waitForScaledField(const XServer &x, const QRect &deviceArea, qreal ratio, QByteArray *why,
                        const QString &shotName = QString());

// Takes screenshots of `x` until the wave phases that `area` shows, each an exact
// frame, tell its pace: the normal pace shows only multiples of its step d, the calm
// pace phases of its own between them. False, with what was seen in `why`, when a
// phase does not fit the pace expected or the pace does not show in time.
bool waitForPace(const XServer &x, const QRect &area, bool calm, QByteArray *why);
bool waitForPace(const std::function<QImage()> &screenshot, const QRect &area, bool calm,
                 QByteArray *why);

// The phase of the wave that `area` shows, once a screenshot shows an exact frame
// with a phase in [from, to]; -1 if none does in time.
int phaseShown(const XServer &x, const QRect &area, int from, int to, int timeoutMs = 20000);

// A daemon's pause of the display mode `pid` that draws `area`: stopped with SIGSTOP,
// the wave stands still; continued with SIGCONT 3 s (75 frames) later, it goes on from
// where it stood by the steps of its pace, with no catch-up for the time stopped.
// False where it does not; `why` tells the phases seen, either way.
bool goesOnAfterAStop(const XServer &x, const QRect &area, qint64 pid, bool calm, QByteArray *why);

// For a failed match's message.
QByteArray mismatchText(const FieldOracle::Match &match);
