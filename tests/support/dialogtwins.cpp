#include "dialogtwins.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

QPoint centreIn(const QWidget *window, const QWidget *child)
{
    return child->mapTo(window, child->rect().center());
}

} // namespace

DialogTwins::DialogTwins()
    : settings(nullptr)
    , about(nullptr)
{
    settings.show();
    about.show();
    exposed = QTest::qWaitForWindowExposed(&settings) && QTest::qWaitForWindowExposed(&about);
    auto *box = settings.findChild<QDialogButtonBox *>();
    for (QAbstractButton *b : box->buttons()) {
        if (b == box->button(QDialogButtonBox::Ok))
            settingsOk = centreIn(&settings, b);
        else
            settingsAbout = centreIn(&settings, b);
    }
    const auto labels = about.findChild<QGroupBox *>()->findChildren<QLabel *>();
    aboutLink = centreIn(&about, labels.at(1));
}
