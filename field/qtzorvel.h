#pragma once

#include "bandrunner.h"
#include "fieldkernel.h"
#include "qtcolorramp.h"
#include "qtwidget.h"

#include <QVector>
#include <memory>

// The animated colour field: a static height field plus a travelling wave, read
// through a colour table, computed in bands of rows on the widget's own pool.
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
    void renderRows(int rowStart, int rowEnd);
    void loadSettings();
    void saveSettings();

    int threadCount;
    double radialScale;
    std::unique_ptr<QtColorRamp> ramp;
    // The height field and every frame are drawn in its bands.
    BandRunner bands;
    QVector<QVector<double>> heightField;
    // What the workers read, built on the GUI thread before the bands start.
    FieldKernel::Frame frame;
};
