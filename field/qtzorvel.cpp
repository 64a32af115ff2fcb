#include "qtzorvel.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

namespace {

QString settingsPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Zorvel.ini");
}

} // namespace

QtZorvel::QtZorvel(QWidget *parent)
    : QtWidget(parent)
    , animation(this)
{
    loadSettings();
    generateField();
    renderImage();
}

QtZorvel::~QtZorvel()
{
    saveSettings();
}

QSize QtZorvel::sizeHint() const
{
    return QtWidget::sizeHint();
}

QSize QtZorvel::minimumSizeHint() const
{
    return QtWidget::minimumSizeHint();
}

void QtZorvel::resizeGL(int w, int h)
{
    QtWidget::resizeGL(w, h);
    generateField();
    renderImage();
}

void QtZorvel::renderImage()
{
    animation.draw(*image, frameCounter, width());
}

void QtZorvel::generateField()
{
    animation.reshape(width(), height());
}

// The settings object is made and dropped on purpose: no setting exists, but the
// file is opened as the program always has, and an unchanged QSettings writes nothing.
void QtZorvel::loadSettings()
{
    const QString path = settingsPath();
    if (QFile::exists(path))
        QSettings settings(path, QSettings::IniFormat);
}

void QtZorvel::saveSettings()
{
    QSettings settings(settingsPath(), QSettings::IniFormat);
}
