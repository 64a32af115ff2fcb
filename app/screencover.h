#pragma once

#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QVector>

class QScreen;
class QWidget;

// Full-screen mode's windows: one Qt1 on every screen (a QtRaster1 on the image
// surface), kept covering it while screens change size, go away and come back.
class ScreenCover : public QObject
{
    Q_OBJECT

public:
    // Creates and shows one window per screen, in screen order.
    ScreenCover();
    ~ScreenCover() override;

private slots:
    void slotScreensChanged();

private:
    // A new window for `screen` (none: the only window, where there is no screen),
    // shown on it; an image twin replaces one the driver refuses.
    void cover(QScreen *screen);
    void watch(QScreen *screen);

    QVector<QSharedPointer<QWidget>> windows;
    // The screen each window covers, index for index.
    QVector<QPointer<QScreen>> covered;
};
