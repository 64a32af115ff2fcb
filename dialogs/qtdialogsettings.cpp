#include "qtdialogsettings.h"

#include "qtdialogabout.h"
#include "qtrasterzorvel.h"
#include "qtzorvel.h"
#include "surfacefactory.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QStyle>
#include <memory>

QtDialogSettings::QtDialogSettings(QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::CustomizeWindowHint)
    , preview(nullptr)
{
    setWindowTitle(tr("Settings"));

    auto *groupBox = new QGroupBox(this);
    auto *groupLayout = new QGridLayout(groupBox);
    SurfaceChoice::make<QtZorvel, QtRasterZorvel>(
        this,
        [this, groupLayout](auto made, QWidget *replaced) {
            made->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            if (replaced) {
                delete groupLayout->replaceWidget(replaced, made.get());
                delete replaced;
                made->show();
            } else {
                groupLayout->addWidget(made.get());
            }
            // Owned from here on by the group box, its parent.
            preview = made.release();
        },
        groupBox);

    auto *buttonBox = new QDialogButtonBox(this);
    buttonBox->addButton(QDialogButtonBox::Ok);

    // Icons are set by hand: many styles show none on dialog buttons by default.
    auto *pushButtonAbout = new QPushButton(tr("About..."), buttonBox);
    pushButtonAbout->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogInfoView));
    connect(pushButtonAbout, SIGNAL(clicked()), this, SLOT(slotPushButtonAbout()),
            Qt::AutoConnection);
    buttonBox->addButton(pushButtonAbout, QDialogButtonBox::ActionRole);

    QPushButton *pushButtonOk = buttonBox->button(QDialogButtonBox::Ok);
    pushButtonOk->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogOkButton));
    connect(pushButtonOk, SIGNAL(clicked()), this, SLOT(close()), Qt::AutoConnection);

    auto *layout = new QGridLayout(this);
    layout->addWidget(groupBox);
    layout->addWidget(buttonBox);

    adjustSize();
    setFixedSize(size());
}

QtDialogSettings::~QtDialogSettings() = default;

void QtDialogSettings::slotPushButtonAbout()
{
    // A fresh dialog per click; its own event loop keeps the preview animating.
    auto about = std::make_unique<QtDialogAbout>(this);
    about->exec();
}
