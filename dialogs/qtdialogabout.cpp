#include "qtdialogabout.h"

#include "filereplace.h"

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
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryFile>
#include <QUrl>
#include <cstdio>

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

// A regular file, no link, that holds `contents` already.
bool holds(const QString &path, const QByteArray &contents)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() != contents.size())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == contents;
}

// Puts `contents` at `path` in one step: written beside it under a name of its
// own, then renamed over it. A rename replaces a link there instead of writing
// through it, and another instance reading `path` meanwhile finds the old file
// or the new one (on Windows, whose rename cannot replace, none for a moment). On
// failure `why` says what went wrong.
bool replaceWith(const QString &path, const QByteArray &contents, QString *why)
{
    QTemporaryFile temporary(path + QStringLiteral(".XXXXXX"));
    if (!temporary.open() || temporary.write(contents) != contents.size() || !temporary.flush()) {
        *why = temporary.errorString();
        return false;
    }
    temporary.close();
    const bool renamed = replaceFile(temporary.fileName(), path, why);
    if (renamed) {
        temporary.setAutoRemove(false);
        return true;
    }
    // Another instance may have put the same copy there first.
    return holds(path, contents);
}

// The article ships beside the executable, so the link follows the program when it
// moves. A Zorvel.scr installed as a single file carries its own copy and writes it
// to the user's cache folder, where the desktop's browser can open it. Empty when
// there is neither: no link then, rather than one to a file that is not there.
QString articlePath()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/colour-field.html");
    if (QFileInfo::exists(beside))
        return beside;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString copy = folder + QStringLiteral("/colour-field.html");
    QFile embedded(QStringLiteral(":/zorvel/colour-field.html"));
    const QByteArray article = embedded.open(QIODevice::ReadOnly) ? embedded.readAll() : QByteArray();
    if (holds(copy, article))
        return copy;
    QString why = QStringLiteral("cannot make the folder");
    if (QDir().mkpath(folder) && replaceWith(copy, article, &why))
        return copy;
    // Once a run: the dialog may be opened many times.
    static bool told = false;
    if (!told) {
        told = true;
        std::fprintf(stderr, "Zorvel: cannot write the article to %s (%s); About shows no link to it\n",
                     qPrintable(QDir::toNativeSeparators(copy)), qPrintable(why));
    }
    return QString();
}

QString articleLink(const QString &text)
{
    const QString path = articlePath();
    if (path.isEmpty())
        return text;
    return QStringLiteral("<a href=\"")
        + QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toHtmlEscaped()
        + QStringLiteral("\">") + text.toHtmlEscaped() + QStringLiteral("</a>");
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

    auto *labelPublication =
        new QLabel(articleLink(tr("How the colour field is computed")), groupBox);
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
