#pragma once

#include "surfacecolumn.h"

#include <QImage>
#include <QList>
#include <QVector>
#include <memory>

class FieldAnimation;
class QWidget;

// The one way tests look inside a colour-field widget of either surface (a QtZorvel
// or a QtRasterZorvel, or a subclass): its counter, image, scale and height field,
// and the steps a tick or a resize would take, called directly.
class ZorvelProbe
{
public:
    // A new colour-field widget on `surface`, without a parent.
    static std::unique_ptr<QWidget> make(SurfaceChoice::Surface surface);
    static SurfaceChoice::Surface surfaceOf(const QWidget &w);
    // The colour-field widgets inside `parent`, of either surface.
    static QList<QWidget *> fieldsIn(const QWidget &parent);
    // The first of them; null if none.
    static QWidget *fieldIn(const QWidget &parent);
    // What the surface shows, read back from it: the GL widget's framebuffer, the
    // image widget's paint.
    static QImage shown(QWidget &w);

    static int frame(const QWidget &w);
    static void setFrame(QWidget &w, int c);
    // The widget's own image: a test may move it into a buffer of its choosing.
    static QImage &image(QWidget &w);
    static const QImage &image(const QWidget &w);
    static double scale(const QWidget &w);
    static const QVector<QVector<double>> &field(const QWidget &w);
    static void setThreads(QWidget &w, int n);
    // What the timer does: the next counter, a frame, the upload.
    static void tick(QWidget &w);
    static void render(QWidget &w);
    static void regenerate(QWidget &w);
    // What the surface does when the window system gives it a new size: the GL
    // widget's resizeGL with its context current, the image widget's resize event.
    static void resizeGL(QWidget &w, int width, int height);

private:
    static FieldAnimation &animation(QWidget &w);
    static const FieldAnimation &animation(const QWidget &w);
};

