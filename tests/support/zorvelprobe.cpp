#include "zorvelprobe.h"

#include "qtrasterzorvel.h"
#include "qtzorvel.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QResizeEvent>

namespace {

QtZorvel *gl(QWidget &w)
{
    return dynamic_cast<QtZorvel *>(&w);
}

const QtZorvel *gl(const QWidget &w)
{
    return dynamic_cast<const QtZorvel *>(&w);
}

QtRasterZorvel &raster(QWidget &w)
{
    return dynamic_cast<QtRasterZorvel &>(w);
}

const QtRasterZorvel &raster(const QWidget &w)
{
    return dynamic_cast<const QtRasterZorvel &>(w);
}

} // namespace

std::unique_ptr<QWidget> ZorvelProbe::make(SurfaceChoice::Surface surface)
{
    if (surface == SurfaceChoice::Surface::Gl)
        return std::make_unique<QtZorvel>(nullptr);
    return std::make_unique<QtRasterZorvel>(nullptr);
}

QImage ZorvelProbe::shown(QWidget &w)
{
    if (QtZorvel *z = gl(w))
        return z->grabFramebuffer();
    return w.grab().toImage();
}

QList<QWidget *> ZorvelProbe::fieldsIn(const QWidget &parent)
{
    // By C++ type: QtZorvel has no meta-object of its own, and Qt 6.8's findChild()
    // refuses such a class.
    QList<QWidget *> found;
    for (QWidget *w : parent.findChildren<QWidget *>()) {
        if (gl(*w) || dynamic_cast<QtRasterZorvel *>(w))
            found << w;
    }
    return found;
}

QWidget *ZorvelProbe::fieldIn(const QWidget &parent)
{
    const QList<QWidget *> fields = fieldsIn(parent);
    return fields.isEmpty() ? nullptr : fields.first();
}

SurfaceChoice::Surface ZorvelProbe::surfaceOf(const QWidget &w)
{
    return gl(w) ? SurfaceChoice::Surface::Gl : SurfaceChoice::Surface::Image;
}

FieldAnimation &ZorvelProbe::animation(QWidget &w)
{
    if (QtZorvel *z = gl(w))
        return z->animation;
    return raster(w).animation;
}

const FieldAnimation &ZorvelProbe::animation(const QWidget &w)
{
    if (const QtZorvel *z = gl(w))
        return z->animation;
    return raster(w).animation;
}

int ZorvelProbe::frame(const QWidget &w)
{
    if (const QtZorvel *z = gl(w))
        return z->frameCounter;
    return raster(w).frameCounter;
}

void ZorvelProbe::setFrame(QWidget &w, int c)
{
    if (QtZorvel *z = gl(w))
        z->frameCounter = c;
    else
        raster(w).frameCounter = c;
}

QImage &ZorvelProbe::image(QWidget &w)
{
    if (QtZorvel *z = gl(w))
        return *z->image;
    return raster(w).image;
}

const QImage &ZorvelProbe::image(const QWidget &w)
{
    if (const QtZorvel *z = gl(w))
        return *z->image;
    return raster(w).image;
}

double ZorvelProbe::scale(const QWidget &w)
{
    return animation(w).radialScale();
}

const QVector<QVector<double>> &ZorvelProbe::field(const QWidget &w)
{
    return animation(w).heightField();
}

void ZorvelProbe::setThreads(QWidget &w, int n)
{
    animation(w).setThreadCount(n);
}

void ZorvelProbe::tick(QWidget &w)
{
    QMetaObject::invokeMethod(&w, "slotTimer", Qt::DirectConnection);
}

void ZorvelProbe::render(QWidget &w)
{
    if (QtZorvel *z = gl(w))
        z->renderImage();
    else
        raster(w).renderImage();
}

void ZorvelProbe::regenerate(QWidget &w)
{
    if (QtZorvel *z = gl(w))
        z->generateField();
    else
        raster(w).generateField();
}

void ZorvelProbe::resizeGL(QWidget &w, int width, int height)
{
    if (QtZorvel *z = gl(w)) {
        z->makeCurrent();
        z->resizeGL(width, height);
        z->doneCurrent();
        return;
    }
    QResizeEvent event(QSize(width, height), w.size());
    QCoreApplication::sendEvent(&w, &event);
}
