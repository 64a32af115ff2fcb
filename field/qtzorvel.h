#pragma once

#include "fieldanimation.h"
#include "qtwidget.h"

// The animated colour field on the GL widget: a static height field plus a
// travelling wave, read through a colour table, computed in bands of rows by the
// field animation it shares with the image surface (QtRasterZorvel).
class QtZorvel : public QtWidget
{
public:
    explicit QtZorvel(QWidget *parent);
    ~QtZorvel() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeGL(int w, int h) override;
    void renderImage() override;

private:
    // The one way tests look inside (tests/support/zorvelprobe.h).
    friend class ZorvelProbe;

    void generateField();
    void loadSettings();
    void saveSettings();

    FieldAnimation animation;
};
