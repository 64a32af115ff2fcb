#pragma once

#include "qtwidget.h"

// The animated colour field on the GL widget: a static height field plus a
// travelling wave, read through a colour table, computed in bands of rows by its
// view's field animation, as on the image surface (QtRasterZorvel).
class QtZorvel : public QtWidget
{
public:
    explicit QtZorvel(QWidget *parent);

private:
    // The one way tests look inside (tests/support/zorvelprobe.h).
    friend class ZorvelProbe;
};
