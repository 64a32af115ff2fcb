#pragma once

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
    // Set by ZORVEL_FRAME_LOG: every 25th tick prints the counter and the paints so
    // far on stderr, for measuring frame rates from outside, and the first frame
    // computed at the widget's size that reaches the screen prints "first frame".
    bool logFrames;
    int paints;
    int uploads;
};
