#pragma once

#include "bandrunner.h"
#include "fieldkernel.h"
#include "qtcolorramp.h"

#include <QImage>
#include <QVector>
#include <QWidget>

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
    BandRunner bands;
};
