#include "qtzorvel.h"

#include "fieldkernel.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QThread>
#include <algorithm>

namespace {

QString settingsPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Zorvel.ini");
}

int drawNumber()
{
    // The unseeded generator is wanted: every run draws the same scales.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return qrand();
    QT_WARNING_POP
}

} // namespace

QtZorvel::QtZorvel(QWidget *parent)
    : QtWidget(parent)
    , threadCount(QThread::idealThreadCount())
    , radialScale(0.0)
    , ramp(std::make_unique<QtColorRamp>(QtColorRamp::fieldRamp()))
    , bands(this)
{
    loadSettings();
    generateField();
    renderImage();
}

QtZorvel::~QtZorvel()
{
    saveSettings();
}

QSize QtZorvel::sizeHint() const
{
    return QtWidget::sizeHint();
}

QSize QtZorvel::minimumSizeHint() const
{
    return QtWidget::minimumSizeHint();
}

void QtZorvel::resizeGL(int w, int h)
{
    QtWidget::resizeGL(w, h);
    generateField();
    renderImage();
}

void QtZorvel::renderImage()
{
    // A size change that has not reached resizeGL yet leaves widget, image and
    // height field disagreeing; draw only where all three have pixels.
    const int fieldWidth = heightField.isEmpty() ? 0 : heightField.first().size();
    frame.width = std::min({width(), image->width(), fieldWidth});
    frame.height = std::min(image->height(), int(heightField.size()));
    frame.phase = FieldKernel::wavePhase(FieldKernel::waveStep(width()), frameCounter);
    frame.pixels = image->bits();
    frame.stride = image->bytesPerLine();
    frame.radialScale = radialScale;
    frame.table = ramp->entries().constData();
    frame.field = heightField.constData();

    bands.run(threadCount, image->height(), [this](int first, int end) { renderRows(first, end); });
}

void QtZorvel::generateField()
{
    const int w = width();
    const int h = height();
    radialScale = FieldKernel::scaleFor(h, drawNumber());
    const double u = FieldKernel::scaleFor(w, drawNumber());
    // The costliest work of a start or a resize (a sine and a root per pixel), so
    // it is split into bands as a frame is.
    heightField.resize(h);
    QVector<double> *rows = heightField.data();
    const double s = radialScale;
    bands.run(threadCount, h, [rows, w, s, u](int first, int end) {
        FieldKernel::generateHeightRows(rows, w, first, end, s, u);
    });
}

void QtZorvel::renderRows(int rowStart, int rowEnd)
{
    FieldKernel::renderBand(frame, rowStart, rowEnd);
}

// The settings object is made and dropped on purpose: no setting exists, but the
// file is opened as the program always has, and an unchanged QSettings writes nothing.
void QtZorvel::loadSettings()
{
    const QString path = settingsPath();
    if (QFile::exists(path))
        QSettings settings(path, QSettings::IniFormat);
}

void QtZorvel::saveSettings()
{
    QSettings settings(settingsPath(), QSettings::IniFormat);
}
