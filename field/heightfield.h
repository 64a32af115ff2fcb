#pragma once

#include <QVector>

class BandRunner;

// The height field of a width x height widget, built in `bandCount` bands: draws
// the field's two scales (the unseeded generator, so every run draws the same) and
// returns the radial one, which every frame needs.
double buildHeightField(BandRunner &bands, int bandCount, int width, int height,
                        QVector<QVector<double>> *field);

// The same for the scales given: the radial one `s` and `u`.
void buildHeightField(BandRunner &bands, int bandCount, int width, int height, double s, double u,
                      QVector<QVector<double>> *field);
