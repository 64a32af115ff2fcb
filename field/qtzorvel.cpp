#include "qtzorvel.h"

#include "fieldkernel.h"
#include "heightfield.h"
#include "motionsetting.h"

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
    frame.phase = FieldKernel::motionPhase(FieldKernel::waveStep(width()), frameCounter,
                                           MotionSetting::current());
    frame.pixels = image->bits();
    frame.stride = image->bytesPerLine();
    frame.radialScale = radialScale;
    frame.table = ramp->entries().constData();
    frame.field = heightField.constData();

    bands.run(threadCount, image->height(), [this](int first, int end) { renderRows(first, end); });
}

void QtZorvel::generateField()
{
    radialScale = buildHeightField(bands, threadCount, width(), height(), &heightField);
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
