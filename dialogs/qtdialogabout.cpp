#include "qtdialogabout.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

namespace {

// The executable's file name up to its first dot: "Zorvel.scr" gives "Zorvel". Qt's
// default application name is that on Windows but keeps the suffix elsewhere.
QString executableBaseName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).baseName();
}

// The article ships beside the executable, so the link follows the program when it moves.
QString articleHref()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/colour-field.html");
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toHtmlEscaped();
}

} // namespace

QtDialogAbout::QtDialogAbout(QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setWindowTitle(tr("About ") + executableBaseName());

    auto *groupBox = new QGroupBox(this);

    auto *labelName = new QLabel(QStringLiteral("The Zorvel project"), groupBox);
    QFont font = labelName->font();
    font.setWeight(QFont::Bold);
    labelName->setFont(font);

    auto *labelPublication = new QLabel(QStringLiteral("<a href=\"") + articleHref()
                                            + QStringLiteral("\">")
                                            + tr("How the colour field is computed")
                                            + QStringLiteral("</a>"),
                                        groupBox);
    labelPublication->setTextInteractionFlags(Qt::TextBrowserInteraction);
    labelPublication->setOpenExternalLinks(true);

    // example.org is reserved for examples: the address reaches no one.
    auto *labelEmail = new QLabel(
        QStringLiteral("<a href=\"zorvel@example.org\">zorvel@example.org</a>"), groupBox);
    labelEmail->setTextInteractionFlags(Qt::TextBrowserInteraction);

    auto *groupLayout = new QGridLayout(groupBox);
    groupLayout->addWidget(labelName, 0, 0, Qt::AlignHCenter);
    groupLayout->addWidget(labelPublication, 1, 0, Qt::AlignHCenter);
    groupLayout->addWidget(labelEmail, 2, 0, Qt::AlignHCenter);

    auto *buttonBox = new QDialogButtonBox(this);
    buttonBox->addButton(QDialogButtonBox::Ok);
    QPushButton *pushButtonOk = buttonBox->button(QDialogButtonBox::Ok);
    pushButtonOk->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogOkButton));
    connect(pushButtonOk, SIGNAL(clicked()), this, SLOT(close()), Qt::AutoConnection);

    auto *layout = new QGridLayout(this);
    layout->addWidget(groupBox);
    layout->addWidget(buttonBox);

    adjustSize();
    setFixedSize(size());
}

QtDialogAbout::~QtDialogAbout() = default;
