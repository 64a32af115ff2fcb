#pragma once

#include "qtzorvel.h"

class FullScreenInput;

// A full-screen colour field on one screen; the user's first input ends the program.
class Qt1 : public QtZorvel
{
    Q_OBJECT

public:
    explicit Qt1(QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The rules both full-screen surfaces share; a child of this window.
    FullScreenInput *input;
};
