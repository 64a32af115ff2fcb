#pragma once

#include "qtrasterzorvel.h"

// Qt1 for displays without a usable OpenGL: the same full-screen field, drawn by
// raster, ended by the same input.
class QtRaster1 : public QtRasterZorvel
{
    Q_OBJECT

public:
    explicit QtRaster1(QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    int mouseMoveCount;
};
