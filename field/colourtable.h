#pragma once

// The colour table's size, which the row renderer's paths fold into and the ramp
// builds: a height sum in [0, 1] is scaled by twice the entries, then folded once.
// Nothing here needs the toolkit, so the paths of every instruction set include it.
namespace ColourTable {

constexpr int entries = 5000;
constexpr int sumScale = 2 * entries;

} // namespace ColourTable
