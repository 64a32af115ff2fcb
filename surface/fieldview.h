#pragma once

#include "fieldanimation.h"
#include "framelog.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QTimer>

class QWidget;

// What a window showing the colour field is, whichever surface presents it: the
// display mode (FieldAnimation), the frame image it draws into, the 40 ms tick, the
// resize, the size hints, the settings file and the frame log. A surface adds only
// how a drawn frame reaches the screen.
class FieldView : public QObject
{
    Q_OBJECT

public:
    // The surface's side: showing the frame just drawn into image().
    class Surface
    {
    public:
        virtual void present() = 0;

    protected:
        ~Surface() = default;
    };

    // A child of `widget`, which is also the `surface` that presents it. Builds the
    // field and draws the first frame at the widget's size now; the tick starts at once.
    FieldView(QWidget *widget, Surface *surface);
    ~FieldView() override;

    FieldAnimation &animation() { return field; }
    const FieldAnimation &animation() const { return field; }
    QImage &image() { return frame; }
    const QImage &image() const { return frame; }
    FrameLog &log() { return frameLog; }
    // The frame timer; its timeout is the widget's to connect to its tick slot.
    QTimer &timer() { return ticks; }

    // One tick: the next frame drawn, presented and logged.
    void tick();
    // The widget has a new size: the image gets it (the old frame stretched over it
    // where the widget has another size and the new frame will not cover it),
    // the field is rebuilt for it and a frame drawn.
    void resize(QSize size);
    // The field rebuilt for the widget's present size.
    void reshape();
    // The current frame into image(), for the widget's present width.
    void draw();

    // One and a half logical inches by one, and twice that.
    QSize minimumSizeHint() const;
    QSize sizeHint() const;

private:
    void loadSettings();
    void saveSettings();

    QWidget *widget;
    Surface *surface;
    QImage frame;
    FieldAnimation field;
    FrameLog frameLog;
    QTimer ticks;
};
