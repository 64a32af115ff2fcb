#pragma once

#include "fieldview.h"

#include <QWidget>

// The colour field on the image surface: the same field view as QtZorvel, its
// image painted by a plain widget. Chosen where OpenGL is software or cannot
// compose the GL widget (SurfaceChoice), since there the GL widget's composition
// costs far more than the field itself (doc/performance.md).
class QtRasterZorvel : public QWidget, protected FieldView::Surface
{
    Q_OBJECT

public:
    explicit QtRasterZorvel(QWidget *parent);
    ~QtRasterZorvel() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void present() override;

private slots:
    void slotTimer();

private:
    FieldView view;
};
