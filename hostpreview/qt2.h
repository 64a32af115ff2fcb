#pragma once

#include "hostwindow.h"
#include "qtzorvel.h"

// The colour field drawn inside a window of the screen-saver host; it closes
// once that window is no longer shown, or at once if it could not get inside.
class Qt2 : public QtZorvel
{
    Q_OBJECT

public:
    // `handle` is the host's window handle as the command line gives it.
    Qt2(const int *handle, QWidget *parent);

    // From now on the field follows the host's size, as an X11 daemon's display
    // mode must; without this call it keeps the size it took at start.
    void followHost();

private slots:
    void slotTimer();

private:
    void fitHost(const HostWindow::Size &client);

    HostWindow hostWindow;
    bool embedded;
};
