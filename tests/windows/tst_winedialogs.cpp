// The Windows Zorvel.scr in configuration mode under Wine: the settings dialog
// with its live preview at a fixed size, how it ends, and the About dialog's
// title for the program and for a renamed copy.
#include "fieldonscreen.h"
#include "wine.h"
#include "xwindows.h"

#include <QSet>
#include <QtTest>

namespace {

// The preview inside `window` of `shot`: the rectangle whose rows are the
// longest runs of the field's colours there (the dialog's own pixels are greys,
// and its black text never makes a long run).
QRect previewArea(const QImage &shot, const QRect &window)
{
    // Colours compared without alpha, as the oracle does.
    QSet<QRgb> colours;
    for (QRgb c : FieldOracle::table())
        colours.insert(c & 0xffffff);
    QRect area;
    for (int y = window.top(); y <= window.bottom() && y < shot.height(); ++y) {
        int bestStart = 0, bestLength = 0;
        for (int x = window.left(); x <= window.right() && x < shot.width();) {
            int start = x;
            while (x <= window.right() && x < shot.width() && colours.contains(shot.pixel(x, y) & 0xffffff))
                ++x;
            if (x - start > bestLength) {
                bestStart = start;
                bestLength = x - start;
            }
            ++x;
        }
        if (bestLength < 64)
            continue;
        area = area.isNull() ? QRect(bestStart, y, bestLength, 1) : area.united(QRect(bestStart, y, bestLength, 1));
    }
    return area;
}

// A program's first window under Wine can take a while on a loaded machine: a
// minute at most.
QString waitForWindow(const XServer &x, const QString &name)
{
    QString id;
    for (int attempt = 0; attempt < 3 && id.isEmpty(); ++attempt)
        id = findWindow(x, name);
    return id;
}

} // namespace

class TestWineDialogs : public WineTestCase
{
    Q_OBJECT

private:
    // The settings dialog on `x`: its window, and the preview checked against the formula.
    void checkSettings(const XServer &x, ZorvelProcess &zorvel, const QSize &previewSize, QString *window)
    {
        *window = waitForWindow(x, "^Settings$");
        QVERIFY2(!window->isEmpty(), qPrintable(zorvel.errorOutput()));
        const QRect frame = windowGeometry(x, *window);
        FieldOracle::Match match;
        QRect area;
        const bool found = QTest::qWaitFor(
            [&] {
                const QImage shot = x.screenshot();
                area = previewArea(shot, frame);
                if (area.size() == previewSize)
                    match = FieldOracle::findFrame(shot, area, maxFieldFrame);
                return match.found;
            },
            20000);
        QCOMPARE(area.size(), previewSize);
        QVERIFY2(found, mismatchText(match));
        QVERIFY(zorvel.running());
    }

private slots:
    void okAndEscapeEndTheProgram_data()
    {
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("key");
        // OK is the dialog's default button, so Return presses it.
        for (SurfaceChoice::Surface surface : allSurfaces()) {
            const char *on = surfaceName(surface);
            QTest::addRow("%s, no argument, OK", on) << surface << QStringList() << "Return";
            QTest::addRow("%s, /c, Escape", on) << surface << QStringList{"/c"} << "Escape";
            QTest::addRow("%s, /c:1234, OK", on) << surface << QStringList{"/c:1234"} << "Return";
        }
    }
    void okAndEscapeEndTheProgram()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        QFETCH(QStringList, arguments);
        QFETCH(QString, key);
        XServer x;
        QVERIFY(x.startXvfb(800, 600));
        ZorvelProcess zorvel(wine.environment(x, surface), Wine::loader(),
                             QStringList{Wine::zorvel()} + arguments);
        QVERIFY(zorvel.started());
        QString settings;
        checkSettings(x, zorvel, QSize(288, 192), &settings);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(pressKey(x, settings, key), 0);
        QVERIFY(zorvel.waitForExit(10000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
    }

    void oldOpenGLShowsThePreview()
    {
        OldOpenGL oldOpenGL;
        XServer x;
        QVERIFY(x.startXvfb(800, 600));
        ZorvelProcess zorvel(wine.environment(x), Wine::loader(), {Wine::zorvel(), "/c"});
        QVERIFY(zorvel.started());
        QString settings;
        checkSettings(x, zorvel, QSize(288, 192), &settings);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(pressKey(x, settings, "Escape"), 0);
        QVERIFY(zorvel.waitForExit(10000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
    }

    void previewGrowsWithDpi()
    {
        XServer x;
        QVERIFY(x.startXvfb(1024, 768));
        QVERIFY(wine.setDpi(x, 144));
        ZorvelProcess zorvel(wine.environment(x), Wine::loader(), {Wine::zorvel(), "/c"});
        QVERIFY(zorvel.started());
        QString settings;
        checkSettings(x, zorvel, QSize(432, 288), &settings);
        wine.setDpi(x, 96);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(pressKey(x, settings, "Escape"), 0);
        QVERIFY(zorvel.waitForExit(10000));
        QCOMPARE(zorvel.exitCode(), 0);
    }

    void aboutTitleFollowsTheExecutable_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("title");
        QTest::newRow("the build's own") << QString() << "About Zorvel";
        QTest::newRow("renamed copy") << "Sample.scr" << "About Sample";
    }
    void aboutTitleFollowsTheExecutable()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, title);
        QTemporaryDir dir;
        QString executable = Wine::zorvel();
        if (!fileName.isEmpty()) {
            QVERIFY(dir.isValid());
            executable = dir.filePath(fileName);
            QVERIFY(QFile::copy(Wine::zorvel(), executable));
        }
        XServer x;
        QVERIFY(x.startXvfb(800, 600));
        ZorvelProcess zorvel(wine.environment(x), Wine::loader(), {executable});
        QVERIFY(zorvel.started());
        const QString settings = waitForWindow(x, "^Settings$");
        QVERIFY2(!settings.isEmpty(), qPrintable(zorvel.errorOutput()));
        // From OK, the dialog's first button, to About...
        QCOMPARE(pressKey(x, settings, "Tab"), 0);
        QCOMPARE(x.run("xdotool", {"key", "Return"}), 0);
        const QString about = waitForWindow(x, "^About");
        QVERIFY(!about.isEmpty());
        QCOMPARE(windowName(x, about), title);
        // About closes back to the settings dialog, which keeps running.
        QCOMPARE(pressKey(x, about, "Escape"), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!windowExists(x, about) || windowName(x, about) != title, 10000);
        QVERIFY(zorvel.running());
        QCOMPARE(pressKey(x, settings, "Escape"), 0);
        QVERIFY(zorvel.waitForExit(10000));
        QCOMPARE(zorvel.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWineDialogs)
#include "tst_winedialogs.moc"
