#include "zorvelprobe.h"

#include "qtzorvel.h"

#include <QMetaObject>

int ZorvelProbe::frame(const QtZorvel &w)
{
    return w.frameCounter;
}

void ZorvelProbe::setFrame(QtZorvel &w, int c)
{
    w.frameCounter = c;
}

QImage &ZorvelProbe::image(QtZorvel &w)
{
    return *w.image;
}

const QImage &ZorvelProbe::image(const QtZorvel &w)
{
    return *w.image;
}

double ZorvelProbe::scale(const QtZorvel &w)
{
    return w.radialScale;
}

const QVector<QVector<double>> &ZorvelProbe::field(const QtZorvel &w)
{
    return w.heightField;
}

void ZorvelProbe::setThreads(QtZorvel &w, int n)
{
    w.threadCount = n;
}

void ZorvelProbe::tick(QtZorvel &w)
{
    QMetaObject::invokeMethod(&w, "slotTimer", Qt::DirectConnection);
}

void ZorvelProbe::render(QtZorvel &w)
{
    w.renderImage();
}

void ZorvelProbe::regenerate(QtZorvel &w)
{
    w.generateField();
}

void ZorvelProbe::resizeGL(QtZorvel &w, int width, int height)
{
    w.makeCurrent();
    w.resizeGL(width, height);
    w.doneCurrent();
}
