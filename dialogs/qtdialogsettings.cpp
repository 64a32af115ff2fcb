#include "qtdialogsettings.h"

#include "qtdialogabout.h"
#include "qtrasterzorvel.h"
#include "qtzorvel.h"
#include "surfacechoice.h"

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
    // Owned from here on by the group box, its parent.
    preview = SurfaceChoice::make<QtZorvel, QtRasterZorvel>(groupBox).release();
    preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *groupLayout = new QGridLayout(groupBox);
    groupLayout->addWidget(preview);
    // A preview the OpenGL driver refuses shows nothing: the image surface takes its
    // place. Queued, as the refused one is inside its own OpenGL call then.
    if (auto *gl = qobject_cast<QtWidget *>(preview)) {
        connect(
            gl, &QtWidget::refused, this,
            [this, groupLayout] {
                auto *twin = new QtRasterZorvel(preview->parentWidget());
                twin->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
                delete groupLayout->replaceWidget(preview, twin);
                delete preview;
                preview = twin;
                twin->show();
            },
            Qt::QueuedConnection);
    }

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
