#pragma once

#include "fieldkernel.h"
#include "qtcolorramp.h"
#include "qtwidget.h"

#include <QRunnable>
#include <QSemaphore>
#include <QVector>
#include <memory>
#include <vector>

class QThreadPool;

// The animated colour field: a static height field plus a travelling wave, read
// through a colour table, computed in bands of rows on the widget's own pool.
class QtZorvel : public QtWidget
{
public:
    explicit QtZorvel(QWidget *parent);
    ~QtZorvel() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeGL(int w, int h) override;
    void renderImage() override;

private:
    // The one way tests look inside (tests/support/zorvelprobe.h).
    friend class ZorvelProbe;

    void generateField();
    void renderRows(const int &rowStart, const int &rowEnd);
    void loadSettings();
    void saveSettings();

    // One band of rows of the current frame, run on a pool thread. Kept from frame
    // to frame (not auto-deleted); `done` is released when the band is drawn.
    class QtRunnableZorvel : public QRunnable
    {
    public:
        QtRunnableZorvel(QtZorvel *owner, QSemaphore *done);
        void setRows(int start, int end);
        void run() override;

    private:
        QtZorvel *owner;
        QSemaphore *done;
        int rowStart = 0;
        int rowEnd = 0;
    };

    int threadCount;
    double radialScale;
    std::unique_ptr<QtColorRamp> ramp;
    QSemaphore bandsDone;
    std::vector<std::unique_ptr<QtRunnableZorvel>> bands;
    // Declared after the bands: its destructor waits for them before they go.
    std::unique_ptr<QThreadPool> pool;
    QVector<QVector<double>> heightField;
    // What the workers read, built on the GUI thread before the bands start.
    FieldKernel::Frame frame;
};
