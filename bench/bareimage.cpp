// The floor for the image surface: a full-screen plain QWidget painting one
// full-screen QImage every 40 ms, with no computation. Prints the same frame log as
// Zorvel under ZORVEL_FRAME_LOG, its first paint as "first frame 0 shown".
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>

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
            if (log && ticks % 25 == 0)
                std::fprintf(stderr, "frame %d paints %d\n", ticks, paints);
        });
        timer->start(40);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        image = QImage(size(), QImage::Format_RGB32);
        image.fill(0xff204080);
    }
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        {
            QPainter painter(this);
            painter.drawImage(rect(), image);
        }
        if (log && !shown) {
            shown = true;
            std::fprintf(stderr, "first frame 0 shown\n");
        }
    }

private:
    QImage image;
    bool log = qEnvironmentVariableIsSet("ZORVEL_FRAME_LOG");
    bool shown = false;
    int ticks = 0;
    int paints = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BareImage widget;
    // As bench_barewidget: cover the screen by hand.
    widget.setGeometry(QGuiApplication::primaryScreen()->geometry());
    widget.showFullScreen();
    return app.exec();
}
