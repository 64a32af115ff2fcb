// The About dialog built in this process: its widgets, its texts and its links.
#include "fakehandler.h"
#include "qtdialogabout.h"
#include "scopedenv.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>
#include <memory>

namespace {

QLabel *labelInRow(QGridLayout *grid, int row)
{
    QLayoutItem *item = grid->itemAtPosition(row, 0);
    return item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
}

// What the label shows, tags and entities resolved.
QString shownText(const QLabel *label)
{
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// Where the label's one link goes.
QUrl linkTarget(const QLabel *label)
{
    const QRegularExpressionMatch m = QRegularExpression("href=\"([^\"]*)\"").match(label->text());
    return QUrl(m.captured(1).replace("&amp;", "&"), QUrl::StrictMode);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestQtDialogAbout : public QObject
{
    Q_OBJECT

private:
    // The dialog opens its links through this process's PATH.
    FakeHandler handler;
    std::unique_ptr<ScopedEnv> path;

private slots:
    void initTestCase()
    {
        QVERIFY(handler.install());
        path = std::make_unique<ScopedEnv>("PATH", handler.searchPath());
    }

    void widgetTree()
    {
        QtDialogAbout dialog(nullptr);
        QCOMPARE(dialog.metaObject()->className(), "QtDialogAbout");
        QCOMPARE(dialog.metaObject()->methodCount(), QDialog::staticMetaObject.methodCount());
        // The file name of this test program has no dot; see tst_configuration for names with one.
        QCOMPARE(dialog.windowTitle(), QString("About tst_qtdialogabout"));
        QCOMPARE(dialog.windowFlags(), Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);

        auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
        QVERIFY(grid);
        QCOMPARE(grid->count(), 2);
        auto *group = qobject_cast<QGroupBox *>(grid->itemAtPosition(0, 0)->widget());
        auto *box = qobject_cast<QDialogButtonBox *>(grid->itemAtPosition(1, 0)->widget());
        QVERIFY(group && box);
        QVERIFY(group->title().isEmpty());

        auto *lines = qobject_cast<QGridLayout *>(group->layout());
        QVERIFY(lines);
        QCOMPARE(lines->count(), 3);
        QCOMPARE(lines->columnCount(), 1);
        for (int row = 0; row < 3; ++row) {
            QLabel *label = labelInRow(lines, row);
            QVERIFY(label);
            QCOMPARE(label->parentWidget(), group);
            QCOMPARE(lines->itemAtPosition(row, 0)->alignment(), Qt::AlignHCenter);
            QCOMPARE(label->textFormat(), Qt::AutoText);
        }
        QLabel *name = labelInRow(lines, 0);
        QLabel *publication = labelInRow(lines, 1);
        QLabel *email = labelInRow(lines, 2);

        QCOMPARE(name->text(), QString("The Zorvel project"));
        QVERIFY(!Qt::mightBeRichText(name->text()));
        QCOMPARE(name->font().weight(), int(QFont::Bold));
        QCOMPARE(publication->font().weight(), int(QFont::Normal));

        // The link goes to the article (where it is: articleLink below).
        QCOMPARE(publication->text(),
                 QString("<a href=\"%1\">How the colour field is computed</a>")
                     .arg(linkTarget(publication).toString(QUrl::FullyEncoded)));
        QVERIFY(linkTarget(publication).isLocalFile());
        QCOMPARE(shownText(publication), QString("How the colour field is computed"));
        QCOMPARE(publication->textInteractionFlags(), Qt::TextBrowserInteraction);
        QVERIFY(publication->openExternalLinks());

        // example.org is reserved for documentation, so the address reaches no one.
        QCOMPARE(email->text(), QString("<a href=\"zorvel@example.org\">zorvel@example.org</a>"));
        QCOMPARE(email->textInteractionFlags(), Qt::TextBrowserInteraction);
        QVERIFY(!email->openExternalLinks());

        QCOMPARE(box->orientation(), Qt::Horizontal);
        QCOMPARE(box->buttons().size(), 1);
        QPushButton *ok = box->button(QDialogButtonBox::Ok);
        QVERIFY(ok);
        QCOMPARE(ok->icon().pixmap(16, 16).toImage(),
                 QApplication::style()->standardIcon(QStyle::SP_DialogOkButton).pixmap(16, 16).toImage());
    }

    // The article beside the program when it is there (an installed tree); a program
    // copied alone (how Windows installs a screen saver) writes its own copy out.
    void articleLink_data()
    {
        QTest::addColumn<bool>("beside");
        QTest::newRow("beside the program") << true;
        QTest::newRow("the program alone") << false;
    }
    void articleLink()
    {
        QFETCH(bool, beside);
        const QByteArray article = readFile(ZORVEL_SOURCE_DIR "/doc/colour-field.html");
        QVERIFY(!article.isEmpty());
        const QString besidePath = QCoreApplication::applicationDirPath() + "/colour-field.html";
        QFile::remove(besidePath);
        if (beside)
            QVERIFY(QFile::copy(ZORVEL_SOURCE_DIR "/doc/colour-field.html", besidePath));
        // Whatever sat at the copy's place before, a link to another file included,
        // is replaced, not written through.
        QTemporaryDir victimDir;
        const QString victim = victimDir.filePath("victim");
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        const QString copy = folder + "/colour-field.html";
        if (!beside) {
            QVERIFY(QDir().mkpath(folder));
            QFile v(victim);
            QVERIFY(v.open(QIODevice::WriteOnly) && v.write("keep") == 4);
            v.close();
            QFile::remove(copy);
            QVERIFY(QFile::link(victim, copy));
        }

        QtDialogAbout dialog(nullptr);
        QLabel *publication = dialog.findChild<QGroupBox *>()->findChildren<QLabel *>().at(1);
        const QString target = linkTarget(publication).toLocalFile();
        const QByteArray linked = readFile(target);
        QFile::remove(besidePath);
        QCOMPARE(linked, article);
        if (beside) {
            QCOMPARE(target, besidePath);
        } else {
            QCOMPARE(target, copy);
            QVERIFY(!QFileInfo(copy).isSymLink());
            QCOMPARE(readFile(victim), QByteArray("keep"));
        }
    }

    void fixedSizeShowsAllLines()
    {
        QtDialogAbout dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QSize size = dialog.size();
        QCOMPARE(dialog.minimumSize(), size);
        QCOMPARE(dialog.maximumSize(), size);
        dialog.resize(size * 2);
        QCoreApplication::processEvents();
        QCOMPARE(dialog.size(), size);
        // Each line whole and centred in the frame.
        auto *group = dialog.findChild<QGroupBox *>();
        for (QLabel *label : group->findChildren<QLabel *>()) {
            QVERIFY(label->isVisible());
            QVERIFY(label->width() >= label->sizeHint().width());
            const int left = label->x(), right = group->width() - label->geometry().right() - 1;
            QVERIFY2(qAbs(left - right) <= 1, qPrintable(label->text()));
        }
    }

    void closesWithOkAndEscape_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("OK") << false;
        QTest::newRow("Escape") << true;
    }
    void closesWithOkAndEscape()
    {
        QFETCH(bool, escape);
        QtDialogAbout dialog(nullptr);
        QTimer::singleShot(0, &dialog, [&] {
            if (escape)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                                  Qt::LeftButton);
        });
        QTimer::singleShot(10000, &dialog, [&] { dialog.done(7); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }

    void linksOnClick()
    {
        QtDialogAbout dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const auto labels = dialog.findChild<QGroupBox *>()->findChildren<QLabel *>();
        QLabel *publication = labels.at(1);
        QLabel *email = labels.at(2);
        QVERIFY(publication->text().contains("colour-field.html"));

        // The handler is asked to open the link, and the dialog stays.
        QTest::mouseClick(publication, Qt::LeftButton, Qt::NoModifier, publication->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!handler.opened().isEmpty(), 10000);
        const QStringList link{linkTarget(publication).toString(QUrl::FullyEncoded)};
        QCOMPARE(handler.opened(), link);
        QVERIFY(dialog.isVisible());

        // The address is shown as a link but opens nothing.
        QTest::mouseClick(email, Qt::LeftButton, Qt::NoModifier, email->rect().center());
        QTest::qWait(1500);
        QCOMPARE(handler.opened(), link);
        QVERIFY(dialog.isVisible());
    }
};

QTEST_MAIN(TestQtDialogAbout)
#include "tst_qtdialogabout.moc"
