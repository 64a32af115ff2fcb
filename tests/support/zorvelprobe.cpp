#include "zorvelprobe.h"

#include "fieldview.h"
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

FieldView &view(const QWidget &w)
{
    auto *found = w.findChild<FieldView *>(QString(), Qt::FindDirectChildrenOnly);
    Q_ASSERT(found);
    return *found;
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
    // Through the view each field widget holds: QtZorvel has no meta-object of its
    // own, and Qt 6.8's findChild() refuses such a class.
    QList<QWidget *> found;
    for (FieldView *v : parent.findChildren<FieldView *>())
        found << qobject_cast<QWidget *>(v->parent());
    return found;
}

QWidget *ZorvelProbe::fieldIn(const QWidget &parent)
{
    const QList<QWidget *> fields = fieldsIn(parent);
    return fields.isEmpty() ? nullptr : fields.first();
}

SurfaceChoice::Surface ZorvelProbe::surfaceOf(const QWidget &w)
{
    return qobject_cast<const QtWidget *>(&w) ? SurfaceChoice::Surface::Gl
                                              : SurfaceChoice::Surface::Image;
}

FieldAnimation &ZorvelProbe::animation(QWidget &w)
{
    return view(w).animation();
}

const FieldAnimation &ZorvelProbe::animation(const QWidget &w)
{
    return view(w).animation();
}

int ZorvelProbe::frame(const QWidget &w)
{
    return animation(w).frame();
}

void ZorvelProbe::setFrame(QWidget &w, int c)
{
    animation(w).setFrame(c);
}

QImage &ZorvelProbe::image(QWidget &w)
{
    return view(w).image();
}

const QImage &ZorvelProbe::image(const QWidget &w)
{
    return view(w).image();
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
    view(w).draw();
}

void ZorvelProbe::regenerate(QWidget &w)
{
    view(w).reshape();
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
