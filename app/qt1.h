#pragma once

#include "qtzorvel.h"

// A full-screen colour field on one screen; the user's first input ends the program
// (FullScreenInput, the same on both surfaces).
class Qt1 : public QtZorvel
{
    Q_OBJECT

public:
    explicit Qt1(QWidget *parent);
};
