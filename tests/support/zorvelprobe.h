#pragma once

#include <QImage>
#include <QVector>

class QtZorvel;

// The one way tests look inside a colour-field widget: its counter, image, scale and
// height field, and the steps a tick or a resize would take, called directly.
class ZorvelProbe
{
public:
    static int frame(const QtZorvel &w);
    static void setFrame(QtZorvel &w, int c);
    // The widget's own image: a test may move it into a buffer of its choosing.
    static QImage &image(QtZorvel &w);
    static const QImage &image(const QtZorvel &w);
    static double scale(const QtZorvel &w);
    static const QVector<QVector<double>> &field(const QtZorvel &w);
    static void setThreads(QtZorvel &w, int n);
    // What the timer does: the next counter, a frame, the upload.
    static void tick(QtZorvel &w);
    static void render(QtZorvel &w);
    static void regenerate(QtZorvel &w);
    // The toolkit's resizeGL, with the widget's context current.
    static void resizeGL(QtZorvel &w, int width, int height);
};
