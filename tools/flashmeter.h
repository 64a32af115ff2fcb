#pragma once

#include "fieldkernel.h"

#include <QSize>

// Draws frames of the colour field through the shipped animation and counts how often a grid
// of its pixels flashes (FlashCounter), for one size, one pair of scales and one pace.
namespace FlashMeter {

struct Setup
{
    QSize size;
    double s = 0.0; // radial scale
    double u = 0.0;
    FieldKernel::Motion motion = FieldKernel::Motion::Normal;
    int slowdown = 0; // when above 0, this slow-down (FieldAnimation::setSlowdown) instead of motion
    int frames = 150;
    int grid = 24; // every grid-th row and column is sampled
};

struct Result
{
    double mostGeneral = 0.0; // most general flashes in any one second, any pixel
    double mostRed = 0.0;
    double shareGeneral = 0.0; // share of the sampled pixels above three a second
    double shareRed = 0.0;
    int pixels = 0;
};

// The scales the start-up draw can pick for an extent: extent / 10 to extent / 19.
QVector<double> scalesFor(int extent);

Result measure(const Setup &setup);

} // namespace FlashMeter
