#pragma once

#include "fieldoracle.h"
#include "xserver.h"

#include <QByteArray>
#include <QRect>

// Frames shown within the first seconds of a run have small counters.
constexpr int maxFieldFrame = 3000;

// Takes screenshots of `x` until one shows a frame of the colour field exactly
// inside `area` (a few seconds at most); the match, or the best candidate.
// With ZORVEL_TEST_SHOTS set to a directory, the last screenshot is saved there.
bool waitForField(const XServer &x, const QRect &area, FieldOracle::Match *match);

// For a failed match's message.
QByteArray mismatchText(const FieldOracle::Match &match);
