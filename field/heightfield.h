#pragma once

#include <QVector>

class BandRunner;

// The generator the field's scales are drawn from: Qt 5's qrand(), and under Qt 6
// the very sequence it gives. The program never seeds it, so every run draws the
// same scales; per thread, as qrand() is.
int drawScaleNumber();

// Starts the calling thread's sequence again from `seed`, as qsrand() does.
void seedScaleDraws(unsigned seed);

// The height field of a width x height widget, built in `bandCount` bands: draws
// the field's two scales (the unseeded generator, so every run draws the same) and
// returns the radial one, which every frame needs.
double buildHeightField(BandRunner &bands, int bandCount, int width, int height,
                        QVector<QVector<double>> *field);

// The same for the scales given: the radial one `s` and `u`.
void buildHeightField(BandRunner &bands, int bandCount, int width, int height, double s, double u,
                      QVector<QVector<double>> *field);
