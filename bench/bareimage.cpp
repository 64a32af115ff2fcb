// The floor for the image surface: a full-screen plain QWidget painting one
// full-screen QImage every 40 ms, with no computation. Prints the same frame log as
// Zorvel under ZORVEL_FRAME_LOG, its first paint as "first frame N shown", and its
// start's steps as Zorvel names them.
#include "framelog.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

class BareImage : public QWidget
{
public:
    BareImage()
    {
        setAttribute(Qt::WA_OpaquePaintEvent, true);
        setAttribute(Qt::WA_NoSystemBackground, true);
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            ++ticks;
            update();
            log.ticked(ticks);
        });
        timer->start(40);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        image = QImage(size(), QImage::Format_RGB32);
        image.fill(0xff204080);
        log.drawn(true);
    }
    void paintEvent(QPaintEvent *) override
    {
        log.painted();
        {
            QPainter painter(this);
            painter.drawImage(rect(), image);
        }
        log.presented(ticks);
    }

private:
    QImage image;
    FrameLog log;
    int ticks = 0;
};

} // namespace

int main(int argc, char **argv)
{
    // Without it the toolkit loads the OpenGL driver with the first window, which an
    // image needs no more than Zorvel's image surface does: the floor would carry it.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    FrameLog::startStep("toolkit started");
    BareImage widget;
    // As bench_barewidget: cover the screen by hand.
    widget.setGeometry(QGuiApplication::primaryScreen()->geometry());
    widget.showFullScreen();
    FrameLog::startStep("windows shown");
    return app.exec();
}
