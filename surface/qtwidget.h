#pragma once

#include "fieldview.h"

#include <QOpenGLWidget>
#include <memory>

class FrameTexture;

// The GL surface: presents each frame as one texture on one quad. The rest of what
// a field window is lives in its FieldView.
class QtWidget : public QOpenGLWidget, protected FieldView::Surface
{
    Q_OBJECT

public:
    explicit QtWidget(QWidget *parent);
    ~QtWidget() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The driver refused this widget's framebuffer or texture, so it shows nothing;
    // its owner puts the image surface in its place. Said once on stderr as well.
    void refused();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void present() override;

    FieldView view;

private slots:
    void slotTimer();

private:
    // Makes the texture from the frame image where there is none of its size (a first
    // paint, a resize, a new context after a re-parent); false where that fails.
    bool makeTexture();
    bool framebufferComplete();
    // Refuses a size larger than the driver takes; true once refused.
    bool refusedAt(QSize size);
    void refuse(const char *what);
    void releaseTexture();

    std::unique_ptr<FrameTexture> texture;
    bool driverRefused;
};
