#pragma once

#include "fieldkernel.h"
#include "qtcolorramp.h"

#include <QImage>
#include <QSemaphore>
#include <QVector>
#include <QWidget>
#include <memory>

class QThreadPool;

// The colour field for displays whose OpenGL cannot compose QtZorvel (see
// GlProbe): the same frames, computed the same way, painted as an image by a
// plain widget.
class QtRasterZorvel : public QWidget
{
    Q_OBJECT

public:
    explicit QtRasterZorvel(QWidget *parent);
    ~QtRasterZorvel() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void slotTimer();

private:
    void generateField();
    void renderImage();

    int frameCounter;
    int threadCount;
    double radialScale;
    QImage image;
    QtColorRamp ramp;
    QVector<QVector<double>> heightField;
    QSemaphore bandsDone;
    // Owned by this widget as its QObject child; waits for its bands when it goes.
    QThreadPool *pool;
};
