#pragma once

#include "fieldanimation.h"
#include "framelog.h"

#include <QImage>
#include <QWidget>

// The colour field on the image surface: the same field animation as QtZorvel,
// painted as one image by a plain widget. Chosen where OpenGL is software or cannot
// compose the GL widget (SurfaceChoice), since there the GL widget's composition
// costs far more than the field itself (doc/performance.md).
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
    // Renders the frame for frameCounter into image, as QtWidget's subclasses do.
    virtual void renderImage();

private slots:
    void slotTimer();

private:
    // The one way tests look inside (tests/support/zorvelprobe.h).
    friend class ZorvelProbe;

    void generateField();

    int frameCounter;
    QImage image;
    FieldAnimation animation;
    FrameLog log;
};
