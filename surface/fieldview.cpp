#include "fieldview.h"

#include "displaypower.h"
#include "hugepages.h"
#include "motionsetting.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QWidget>

namespace {

QString settingsPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Zorvel.ini");
}

} // namespace

FieldView::FieldView(QWidget *widget, Surface *surface)
    : QObject(widget)
    , widget(widget)
    , surface(surface)
    , frame(widget->size(), QImage::Format_RGB32)
    , field(MotionSetting::current(), this)
{
    // Every pixel of the frame is drawn here.
    reshape();
    draw();
    loadSettings();
    ticks.start(40);
    DisplayPower::follow(widget, &ticks);
}

FieldView::~FieldView()
{
    saveSettings();
}

void FieldView::tick()
{
    field.advance();
    draw();
    surface->present();
    frameLog.ticked(field.frame());
}

void FieldView::resize(QSize size)
{
    if (size == widget->size()) {
        // The field is rebuilt for this size and every pixel drawn below: nothing of
        // the old frame would show, and at 4K stretching it cost a tenth of the start.
        // Fresh memory, written whole at once: as huge pages, 16 faults at 4K, not 8100.
        frame = QImage(size, QImage::Format_RGB32);
        HugePages::advise(frame.constBits(), frame.constBits() + frame.sizeInBytes());
    } else if (frame.isNull()) {
        // A resize to nothing left nothing to stretch: start from black.
        frame = QImage(size, QImage::Format_RGB32);
        frame.fill(Qt::black);
    } else {
        frame = frame.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    // The size the resize brings, as the frame's: a resize event that the window system
    // answered late may bring another size than the widget has by now, and the next
    // one brings the widget's own.
    field.reshape(size.width(), size.height());
    draw();
}

void FieldView::reshape()
{
    field.reshape(widget->width(), widget->height());
}

void FieldView::draw()
{
    field.draw(frame, widget->width());
    frameLog.drawn(frame.size() == widget->size() && field.fits(widget->width(), widget->height()));
}

QSize FieldView::minimumSizeHint() const
{
    return QSize(widget->logicalDpiX() * 15 / 10, widget->logicalDpiY());
}

QSize FieldView::sizeHint() const
{
    // The widget's own minimum, so that a subclass's carries over.
    const QSize minimum = widget->minimumSizeHint();
    return QSize(qRound(minimum.width() * 2.0), qRound(minimum.height() * 2.0));
}

// The settings object is made and dropped on purpose: no setting exists, but the
// file is opened as the program always has, and an unchanged QSettings writes nothing.
void FieldView::loadSettings()
{
    const QString path = settingsPath();
    if (QFile::exists(path))
        QSettings settings(path, QSettings::IniFormat);
}

void FieldView::saveSettings()
{
    QSettings settings(settingsPath(), QSettings::IniFormat);
}
