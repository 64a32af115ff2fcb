#pragma once

#include <QDialog>

// The configuration window: a live colour field in a frame, OK and About...
class QtDialogSettings : public QDialog
{
    Q_OBJECT

public:
    explicit QtDialogSettings(QWidget *parent);
    ~QtDialogSettings() override;

private slots:
    void slotPushButtonAbout();

private:
    // A QtZorvel, or a QtRasterZorvel on the image surface. Owned by the
    // object tree (dialog, group box, preview).
    QWidget *preview;
};
