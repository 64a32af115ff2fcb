// The idle mode's command line, and what the program says where it cannot wait: a
// value it does not take, --help, and a session whose screen saver is another's.
#include "idlemode.h"
#include "programrun.h"

#include <QtTest>

class TestIdleMode : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<double>("minutes");
        QTest::addColumn<bool>("calm");
        QTest::addColumn<QString>("error"); // found in the error line; empty: none
        const QString exe = QStringLiteral("Zorvel.scr");
        QTest::newRow("not asked") << QStringList{exe, "/s"} << false << 3.0 << false << "";
        QTest::newRow("not asked, --calm") << QStringList{exe, "/s", "--calm"} << false << 3.0 << true << "";
        QTest::newRow("the default") << QStringList{exe, "--idle"} << true << 3.0 << false << "";
        QTest::newRow("MINUTES apart") << QStringList{exe, "--idle", "10"} << true << 10.0 << false << "";
        QTest::newRow("=MINUTES") << QStringList{exe, "--idle=0.5"} << true << 0.5 << false << "";
        QTest::newRow("leading point") << QStringList{exe, "--idle=.25"} << true << 0.25 << false << "";
        QTest::newRow("calm first") << QStringList{exe, "--calm", "--idle", "2"} << true << 2.0 << true << "";
        QTest::newRow("calm after") << QStringList{exe, "--idle", "--calm"} << true << 3.0 << true << "";
        QTest::newRow("the fewest") << QStringList{exe, "--idle=0.05"} << true << 0.05 << false << "";
        QTest::newRow("the most") << QStringList{exe, "--idle=1440"} << true << 1440.0 << false << "";
        QTest::newRow("too few") << QStringList{exe, "--idle=0.04"} << true << 3.0 << false << "not '0.04'";
        QTest::newRow("zero") << QStringList{exe, "--idle", "0"} << true << 3.0 << false << "not '0'";
        QTest::newRow("too many") << QStringList{exe, "--idle=1441"} << true << 3.0 << false << "not '1441'";
        QTest::newRow("a word") << QStringList{exe, "--idle=ten"} << true << 3.0 << false << "not 'ten'";
        QTest::newRow("empty") << QStringList{exe, "--idle="} << true << 3.0 << false << "not ''";
        QTest::newRow("two points") << QStringList{exe, "--idle", "1.2.3"} << true << 3.0 << false << "not '1.2.3'";
        QTest::newRow("negative") << QStringList{exe, "--idle=-3"} << true << 3.0 << false << "not '-3'";
        QTest::newRow("exponent") << QStringList{exe, "--idle=1e3"} << true << 3.0 << false << "not '1e3'";
        QTest::newRow("with a mode") << QStringList{exe, "--idle", "/s"} << true << 3.0 << false
                                     << "--idle goes with --calm only, not '/s'";
    }
    void read()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, asked);
        QFETCH(double, minutes);
        QFETCH(bool, calm);
        QFETCH(QString, error);
        const IdleMode::Request request = IdleMode::read(arguments);
        QCOMPARE(request.asked, asked);
        QCOMPARE(request.calm, calm);
        if (error.isEmpty()) {
            QVERIFY2(request.error.isEmpty(), qPrintable(request.error));
            QCOMPARE(request.minutes, minutes);
        } else {
            QVERIFY2(request.error.contains(error), qPrintable(request.error));
            QVERIFY(!request.error.contains('\n'));
        }
    }

    // The program itself: exit code, and what it printed (one line where it stops).
    void program_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("wayland"); // WAYLAND_DISPLAY names a socket (that is not there)
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said");
        QTest::newRow("--help") << QStringList{"--help"} << false << 0 << "--idle [MINUTES]";
        QTest::newRow("a bad value") << QStringList{"--idle=soon"} << false << 2
                                     << "Zorvel.scr: --idle takes minutes from 0.05 to 1440, such as 10 or 0.5, not 'soon'";
        QTest::newRow("an X11 session")
            << QStringList{"--idle"} << false << 0
            << "Zorvel: --idle: this is no Wayland session; under X11 the screen saver";
        QTest::newRow("no compositor, no GNOME") << QStringList{"--idle", "1"} << true << 1
                                                 << "this Wayland session offers no idle signal";
    }
    void program()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, wayland);
        QFETCH(int, code);
        QFETCH(QString, said);
        QTemporaryDir runtime;
        ProgramRun run;
        run.mergeErrors = true;
        run.timeoutMs = 20000;
        run.environment.remove("WAYLAND_DISPLAY");
        // No session bus either: no GNOME to ask.
        run.environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime.filePath("no-bus"));
        run.environment.insert("XDG_RUNTIME_DIR", runtime.path());
        if (wayland)
            run.environment.insert("WAYLAND_DISPLAY", runtime.filePath("wayland-none"));
        QCOMPARE(run.run(ZORVEL_EXE, arguments), code);
        QVERIFY2(run.text().contains(said), qPrintable(run.text()));
        if (code != 0 || arguments.first() != "--help")
            QCOMPARE(run.text().trimmed().count('\n'), 0);
    }
};

QTEST_MAIN(TestIdleMode)
#include "tst_idlemode.moc"
