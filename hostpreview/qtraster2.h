#pragma once

#include "hostwindow.h"
#include "qtrasterzorvel.h"

// Qt2 for displays without a usable OpenGL: the same preview inside the host's
// window, drawn by raster, closing as Qt2 does.
class QtRaster2 : public QtRasterZorvel
{
    Q_OBJECT

public:
    QtRaster2(const int *handle, QWidget *parent);

    // As Qt2::followHost().
    void followHost();

private slots:
    void slotTimer();

private:
    void fitHost(const HostWindow::Size &client);

    HostWindow hostWindow;
    bool embedded;
};
