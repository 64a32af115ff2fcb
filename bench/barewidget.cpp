// The floor for the whole process: a full-screen QOpenGLWidget drawing the same
// textured quad as Zorvel every 40 ms (FrameTexture::draw, the GL widget's own), with
// no computation and no upload. Prints the same frame log as Zorvel under
// ZORVEL_FRAME_LOG.
#include "framelog.h"
#include "frametexture.h"

#include <QApplication>
#include <QOpenGLWidget>
#include <QScreen>
#include <QTimer>

namespace {

class BareWidget : public QOpenGLWidget
{
public:
    BareWidget()
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            ++ticks;
            update();
            log.ticked(ticks);
        });
        timer->start(40);
    }
    ~BareWidget() override
    {
        makeCurrent();
        texture.destroy();
        doneCurrent();
    }

protected:
    void initializeGL() override { glEnable(GL_TEXTURE_2D); }
    void resizeGL(int w, int h) override
    {
        glViewport(0, 0, w, h);
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(0xff204080);
        texture.allocate(image);
    }
    void paintGL() override
    {
        log.painted();
        texture.draw();
    }

private:
    FrameTexture texture;
    FrameLog log;
    int ticks = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BareWidget widget;
    // Without a window manager nothing acts on the full-screen state: cover the
    // screen by hand, as Zorvel's own windows do.
    widget.setGeometry(QGuiApplication::primaryScreen()->geometry());
    widget.showFullScreen();
    return app.exec();
}
