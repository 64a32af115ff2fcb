// The real Zorvel.scr in configuration mode on private X servers: the windows a user
// sees, what their buttons and keys do, and the exit code.
#include "dialogtwins.h"
#include "fakehandler.h"
#include "testshots.h"
#include "xserver.h"
#include "xwindows.h"
#include "zorvelprocess.h"

#include <QtTest>

class TestConfiguration : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DialogTwins> twins;
    int dpi = 96;

private slots:
    void initTestCase()
    {
        twins = std::make_unique<DialogTwins>();
        QVERIFY(twins->exposed);
        dpi = twins->settings.logicalDpiX();
    }

    void okAndEscapeEndTheProgram_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("escape");
        QTest::newRow("no argument, OK") << QStringList() << false;
        QTest::newRow("/c, Escape") << QStringList{"/c"} << true;
        QTest::newRow("-C:1234, OK") << QStringList{"-C:1234"} << false;
        QTest::newRow("no argument, Escape") << QStringList() << true;
        // Hostile first arguments whose second character is still a c.
        QTest::newRow("/c:-99999999999, Escape") << QStringList{"/c:-99999999999"} << true;
        QTest::newRow("/c and a combining accent, Escape")
            << QStringList{QString::fromUtf8("/c\u0301"), "-1"} << true;
        QTest::newRow("very long, Escape") << QStringList{"x" + QString(100000, 'c')} << true;
    }
    void okAndEscapeEndTheProgram()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, escape);
        XServer x;
        QVERIFY(x.startXvfb(800, 600, dpi));
        ZorvelProcess zorvel(x, arguments);
        QVERIFY(zorvel.started());
        const QString settings = findWindow(x, "^Settings$");
        QVERIFY2(!settings.isEmpty(), qPrintable(zorvel.errorOutput()));
        QCOMPARE(windowGeometry(x, settings).size(), twins->settings.size());
        QVERIFY(!zorvel.waitForExit(300));
        if (escape)
            QCOMPARE(pressKey(x, settings, "Escape"), 0);
        else
            QCOMPARE(click(x, settings, twins->settingsOk), 0);
        QVERIFY(zorvel.waitForExit(5000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
    }

    void fixedSizeGrowsWithDpi()
    {
        QMap<int, QSize> sizes;
        for (int serverDpi : {96, 144}) {
            XServer x;
            QVERIFY(x.startXvfb(1024, 768, serverDpi));
            ZorvelProcess zorvel(x, {});
            QVERIFY(zorvel.started());
            const QString settings = findWindow(x, "^Settings$");
            QVERIFY(!settings.isEmpty());
            const QSize size = windowGeometry(x, settings).size();
            // The window manager is told it cannot resize the window...
            const QString hints = windowProperty(x, settings, "WM_NORMAL_HINTS");
            const QString wh = QString("%1 by %2").arg(size.width()).arg(size.height());
            QVERIFY2(hints.contains("program specified minimum size: " + wh)
                         && hints.contains("program specified maximum size: " + wh),
                     qPrintable(hints));
            // ...and offers no close, minimise or maximise (Motif functions 32, 8, 16).
            const QString motif = windowProperty(x, settings, "_MOTIF_WM_HINTS").section('=', 1);
            const QStringList fields = motif.split(',');
            QVERIFY2(fields.size() >= 2, qPrintable(motif));
            bool ok = false;
            const uint functions = fields.at(1).trimmed().toUInt(&ok, 16);
            QVERIFY(ok);
            QCOMPARE(functions & (8u | 16u | 32u), 0u);
            sizes.insert(serverDpi, size);
            if (serverDpi == dpi)
                QCOMPARE(size, twins->settings.size());
        }
        // 1.5 times the DPI: the preview alone grows by 144 x 96.
        const QSize growth = sizes.value(144) - sizes.value(96);
        QVERIFY2(growth.width() >= 144 && growth.height() >= 96,
                 qPrintable(QString("%1x%2").arg(growth.width()).arg(growth.height())));
    }

    void aboutTitleFollowsTheExecutable_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("title");
        QTest::newRow("the build's own") << QString() << "About Zorvel";
        QTest::newRow("renamed copy") << "Sample.scr" << "About Sample";
        QTest::newRow("two dots") << "My.Saver.scr" << "About My";
    }
    void aboutTitleFollowsTheExecutable()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, title);
        QTemporaryDir dir;
        QString executable = QStringLiteral(ZORVEL_EXE);
        if (!fileName.isEmpty()) {
            QVERIFY(dir.isValid());
            const QString copy = dir.filePath(fileName);
            QVERIFY(QFile::copy(executable, copy));
            executable = copy;
        }
        XServer x;
        QVERIFY(x.startXvfb(800, 600, dpi));
        ZorvelProcess zorvel(x, {}, executable);
        QVERIFY(zorvel.started());
        const QString settings = findWindow(x, "^Settings$");
        QVERIFY(!settings.isEmpty());

        for (int opening = 0; opening < 2; ++opening) {
            QCOMPARE(click(x, settings, twins->settingsAbout), 0);
            const QString about = findWindow(x, "^About");
            QVERIFY(!about.isEmpty());
            QCOMPARE(windowName(x, about), title);
            QCOMPARE(windowGeometry(x, about).size(), twins->about.size());
            if (opening == 0 && fileName.isEmpty())
                saveTestShot(x.screenshot(), "about");
            // Escape closes the About dialog only.
            QCOMPARE(pressKey(x, about, "Escape"), 0);
            QTRY_VERIFY_WITH_TIMEOUT(!windowExists(x, about), 5000);
            QVERIFY(zorvel.running());
            QVERIFY(windowExists(x, settings));
        }
        if (fileName.isEmpty())
            saveTestShot(x.screenshot(), "settings");
        QCOMPARE(click(x, settings, twins->settingsOk), 0);
        QVERIFY(zorvel.waitForExit(5000));
        QCOMPARE(zorvel.exitCode(), 0);
    }

    void publicationLinkOpensTheArticle_data()
    {
        QTest::addColumn<bool>("withArticle");
        QTest::newRow("article beside the program") << true;
        QTest::newRow("the program alone") << false;
    }
    void publicationLinkOpensTheArticle()
    {
        QFETCH(bool, withArticle);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A directory name that needs escaping both in the URL and in the label's HTML.
        QVERIFY(QDir(dir.path()).mkpath("Saver & \"co\" 100%"));
        const QString executable = dir.filePath("Saver & \"co\" 100%/Zorvel.scr");
        QVERIFY(QFile::copy(QStringLiteral(ZORVEL_EXE), executable));
        const QString article = QFileInfo(executable).absolutePath() + "/colour-field.html";
        if (withArticle)
            QVERIFY(QFile::copy(ZORVEL_SOURCE_DIR "/doc/colour-field.html", article));

        FakeHandler handler;
        QVERIFY(handler.install());
        XServer x;
        QVERIFY(x.startXvfb(800, 600, dpi));
        ZorvelProcess zorvel(x, {}, handler.environment(), executable);
        QVERIFY(zorvel.started());
        const QString settings = findWindow(x, "^Settings$");
        QVERIFY(!settings.isEmpty());
        QCOMPARE(click(x, settings, twins->settingsAbout), 0);
        const QString about = findWindow(x, "^About");
        QVERIFY(!about.isEmpty());
        QCOMPARE(windowGeometry(x, about).size(), twins->about.size());

        QCOMPARE(click(x, about, twins->aboutLink), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!handler.opened().isEmpty(), 10000);
        const QStringList opened = handler.opened();
        QCOMPARE(opened.size(), 1);
        const QUrl url(opened.first());
        QVERIFY(url.isLocalFile());
        // The article beside the program, or the program's own copy written elsewhere.
        if (withArticle)
            QCOMPARE(url.toLocalFile(), article);
        else
            QVERIFY(!url.toLocalFile().startsWith(dir.path()));
        QFile file(url.toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("<title>How the colour field is computed</title>"));
        // The About dialog stays open over the settings dialog.
        QVERIFY(!zorvel.waitForExit(500));
        QVERIFY(windowExists(x, about));
        QCOMPARE(pressKey(x, about, "Escape"), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!windowExists(x, about), 5000);
        QCOMPARE(pressKey(x, settings, "Escape"), 0);
        QVERIFY(zorvel.waitForExit(5000));
        QCOMPARE(zorvel.exitCode(), 0);
    }
};

QTEST_MAIN(TestConfiguration)
#include "tst_configuration.moc"
