#pragma once

#include "qtrasterzorvel.h"

// Qt1 on the image surface: the same full-screen field, ended by the same input
// (FullScreenInput).
class QtRaster1 : public QtRasterZorvel
{
    Q_OBJECT

public:
    explicit QtRaster1(QWidget *parent);
};
