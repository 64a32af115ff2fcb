// The Windows windows that draw the field rest while the console display is off.
// Wine never says so, so the check runs inside a Windows program of its own
// (inprocess/displaypowercheck.cpp), which builds the real window and sends it
// what Windows sends; this table runs it under Wine, a row at a time.
#include "programrun.h"
#include "surfacecolumn.h"
#include "wine.h"

#include <QFileInfo>
#include <QtTest>

class TestWinePower : public WineTestCase
{
    Q_OBJECT

private slots:
    void restsWhileTheDisplayIsOff_data()
    {
        QTest::addColumn<SurfaceChoice::Surface>("surface");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("check");
        // off: no frame computed; on: the next frame of the sequence, no catch-up;
        // dimmed: drawing goes on; other setting: a 0 about something else is no
        // word about the display; hidden: shown again it draws; key: full screen
        // still ends on input while the display is off.
        const QVector<QPair<QString, QStringList>> rows{
            {"fullscreen", {"off", "on", "dimmed", "other setting", "hidden", "key"}},
            {"preview", {"off", "on"}},
            {"dialog", {"off", "on"}},
        };
        for (SurfaceChoice::Surface surface : allSurfaces()) {
            for (const auto &row : rows) {
                for (const QString &check : row.second) {
                    QTest::addRow("%s, %s, %s", surfaceName(surface), qPrintable(row.first),
                                  qPrintable(check))
                        << surface << row.first << check;
                }
            }
        }
    }
    void restsWhileTheDisplayIsOff()
    {
        QFETCH(SurfaceChoice::Surface, surface);
        QFETCH(QString, window);
        QFETCH(QString, check);
        // Built with the Windows program, into the same folder.
        const QString checker = QFileInfo(Wine::zorvel()).absolutePath()
            + QStringLiteral("/zorvel_displaypowercheck.exe");
        QVERIFY2(QFileInfo::exists(checker), qPrintable(checker + " is missing: build the Windows "
                                                                  "program with scripts/windows.sh"));
        XServer x;
        QVERIFY(x.startXvfb(640, 480));
        const QString name = surface == SurfaceChoice::Surface::Gl ? "gl" : "raster";
        ProgramRun run;
        run.environment = wine.environment(x);
        run.mergeErrors = true;
        run.timeoutMs = 120000;
        const int code = run.run(Wine::loader(), {checker, name, window, check});
        QVERIFY2(code == 0, qPrintable(QStringLiteral("exit code %1: %2").arg(code).arg(run.text())));
    }
};

QTEST_GUILESS_MAIN(TestWinePower)
#include "tst_winepower.moc"
