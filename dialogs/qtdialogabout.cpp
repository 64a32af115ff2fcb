#include "qtdialogabout.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStyle>
#include <QUrl>

// The resource lives in a static library, which the linker would drop unasked.
static void initArticleResource()
{
    Q_INIT_RESOURCE(article);
}

namespace {

// The executable's file name up to its first dot: "Zorvel.scr" gives "Zorvel". Qt's
// default application name is that on Windows but keeps the suffix elsewhere.
QString executableBaseName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).baseName();
}

// The article ships beside the executable, so the link follows the program when it
// moves. A Zorvel.scr installed as a single file carries its own copy and writes it
// to the user's cache folder, where the desktop's browser can open it.
QString articlePath()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/colour-field.html");
    if (QFileInfo::exists(beside))
        return beside;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString copy = folder + QStringLiteral("/colour-field.html");
    QFile embedded(QStringLiteral(":/zorvel/colour-field.html"));
    // QSaveFile writes through a link; whatever sits there goes first.
    QFile::remove(copy);
    QSaveFile out(copy);
    if (QDir().mkpath(folder) && embedded.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)
        && out.write(embedded.readAll()) == embedded.size() && out.commit())
        return copy;
    return beside;
}

QString articleHref()
{
    return QUrl::fromLocalFile(articlePath()).toString(QUrl::FullyEncoded).toHtmlEscaped();
}

} // namespace

QtDialogAbout::QtDialogAbout(QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    initArticleResource();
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
