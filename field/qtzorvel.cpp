#include "qtzorvel.h"

#include "fieldkernel.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QThread>
#include <QThreadPool>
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

// Rows of the height field, run once on a pool thread; the pool deletes it.
class FieldBand : public QRunnable
{
public:
    FieldBand(QVector<double> *rows, int width, int start, int end, double s, double u,
              QSemaphore *done)
        : rows(rows), width(width), start(start), end(end), s(s), u(u), done(done)
    {
    }
    void run() override
    {
        FieldKernel::generateHeightRows(rows, width, start, end, s, u);
        done->release();
    }

private:
    QVector<double> *rows;
    int width, start, end;
    double s, u;
    QSemaphore *done;
};

} // namespace

QtZorvel::QtZorvel(QWidget *parent)
    : QtWidget(parent)
    , threadCount(QThread::idealThreadCount())
    , radialScale(0.0)
{
    ramp = std::make_unique<QtColorRamp>();
    for (QRgb stop : QtColorRamp::fieldStops())
        ramp->addColor(stop);
    ramp->buildTable();
    pool = std::make_unique<QThreadPool>(this);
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

    // The last band is drawn here while the pool draws the others. Waiting on the
    // semaphore, not waitForDone(), keeps the pool's threads alive between frames.
    const int rows = image->height();
    const int count = std::max(threadCount, 1);
    while (int(bands.size()) < count - 1)
        bands.push_back(std::make_unique<QtRunnableZorvel>(this, &bandsDone));
    for (int k = 0; k < count - 1; ++k) {
        bands[size_t(k)]->setRows(FieldKernel::bandStart(k, rows, count),
                                  FieldKernel::bandStart(k + 1, rows, count));
        pool->start(bands[size_t(k)].get(), 0);
    }
    renderRows(FieldKernel::bandStart(count - 1, rows, count), rows);
    bandsDone.acquire(count - 1);
}

void QtZorvel::generateField()
{
    const int w = width();
    const int h = height();
    radialScale = FieldKernel::scaleFor(h, drawNumber());
    const double u = FieldKernel::scaleFor(w, drawNumber());
    // The costliest work of a start or a resize (a sine and a root per pixel), so
    // it is split into bands on the pool as a frame is, the last band drawn here.
    heightField.resize(h);
    QVector<double> *rows = heightField.data();
    const double s = radialScale;
    const int count = std::max(threadCount, 1);
    for (int k = 0; k < count - 1; ++k) {
        const int start = FieldKernel::bandStart(k, h, count);
        const int end = FieldKernel::bandStart(k + 1, h, count);
        pool->start(new FieldBand(rows, w, start, end, s, u, &bandsDone));
    }
    FieldKernel::generateHeightRows(rows, w, FieldKernel::bandStart(count - 1, h, count), h, s, u);
    bandsDone.acquire(count - 1);
    // A frame's bands follow at once, and a worker that has only just finished is
    // not idle yet: the pool would start a thread more for them. Once its workers
    // are idle, they take the frame's bands.
    while (pool->activeThreadCount() > 0)
        QThread::yieldCurrentThread();
}

void QtZorvel::renderRows(const int &rowStart, const int &rowEnd)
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

QtZorvel::QtRunnableZorvel::QtRunnableZorvel(QtZorvel *owner, QSemaphore *done)
    : owner(owner)
    , done(done)
{
    setAutoDelete(false);
}

void QtZorvel::QtRunnableZorvel::setRows(int start, int end)
{
    rowStart = start;
    rowEnd = end;
}

void QtZorvel::QtRunnableZorvel::run()
{
    owner->renderRows(rowStart, rowEnd);
    done->release();
}
