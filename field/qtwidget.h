#pragma once

#include "framelog.h"

#include <QImage>
#include <QOpenGLWidget>
#include <memory>

class FrameTexture;

// Abstract animated view: owns the frame image, its texture and the 40 ms frame timer.
class QtWidget : public QOpenGLWidget
{
    Q_OBJECT

public:
    explicit QtWidget(QWidget *parent);
    ~QtWidget() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    // Renders the frame for frameCounter into image; returns when the frame is complete.
    virtual void renderImage() = 0;

    int frameCounter;
    std::unique_ptr<QImage> image;

private slots:
    void slotTimer();

private:
    void releaseTexture();
    void uploadImage();

    std::unique_ptr<FrameTexture> texture;
    FrameLog log;
};
