#include "modetable.h"

#include <QtTest>

using ModeTable::Mode;
Q_DECLARE_METATYPE(ModeTable::Mode)

class TestModeTable : public QObject
{
    Q_OBJECT

private slots:
    void rows_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("row");
        QTest::addColumn<Mode>("mode");
        const QString exe = QStringLiteral("Zorvel.scr");
        QTest::newRow("no argument") << QStringList{exe} << 1 << Mode::Configuration;
        QTest::newRow("empty list") << QStringList{} << 1 << Mode::Configuration;
        QTest::newRow("/s") << QStringList{exe, "/s"} << 2 << Mode::FullScreen;
        QTest::newRow("/S") << QStringList{exe, "/S"} << 2 << Mode::FullScreen;
        QTest::newRow("/s with a handle") << QStringList{exe, "/s", "123"} << 2 << Mode::FullScreen;
        QTest::newRow("/sc: second character s, not full screen") << QStringList{exe, "/sc"} << 4 << Mode::Preview;
        QTest::newRow("/s: is not /s") << QStringList{exe, "/s:"} << 4 << Mode::Preview;
        QTest::newRow("/c") << QStringList{exe, "/c"} << 3 << Mode::Configuration;
        QTest::newRow("/C") << QStringList{exe, "/C"} << 3 << Mode::Configuration;
        QTest::newRow("-c") << QStringList{exe, "-c"} << 3 << Mode::Configuration;
        QTest::newRow("/c:1234") << QStringList{exe, "/c:1234", "99"} << 3 << Mode::Configuration;
        QTest::newRow("xc") << QStringList{exe, "xcanything"} << 3 << Mode::Configuration;
        QTest::newRow("/p") << QStringList{exe, "/p", "1234"} << 4 << Mode::Preview;
        QTest::newRow("c alone is one character") << QStringList{exe, "c"} << 4 << Mode::Preview;
        QTest::newRow("empty first argument") << QStringList{exe, ""} << 4 << Mode::Preview;
        QTest::newRow("non-ASCII") << QStringList{exe, QString::fromUtf8("/ç")} << 4 << Mode::Preview;
        QTest::newRow("huge") << QStringList{exe, QString(100000, 'c')} << 3 << Mode::Configuration;
        QTest::newRow("-root") << QStringList{exe, "-root"} << 4 << Mode::Preview;
    }
    void rows()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, row);
        QFETCH(Mode, mode);
        const ModeTable::Choice choice = ModeTable::choose(arguments);
        QCOMPARE(choice.row, row);
        QCOMPARE(choice.mode, mode);
    }

    void handle_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("handle");
        const QString exe = QStringLiteral("Zorvel.scr");
        QTest::newRow("decimal") << QStringList{exe, "/p", "4194305"} << true << 4194305;
        QTest::newRow("negative") << QStringList{exe, "/p", "-12"} << true << -12;
        QTest::newRow("hex is not decimal") << QStringList{exe, "/p", "0x400001"} << true << 0;
        QTest::newRow("not a number") << QStringList{exe, "/p", "notanumber"} << true << 0;
        QTest::newRow("empty") << QStringList{exe, "/p", ""} << true << 0;
        QTest::newRow("above 32 bits") << QStringList{exe, "/p", "2147483648"} << true << 0;
        QTest::newRow("int max") << QStringList{exe, "/p", "2147483647"} << true << 2147483647;
        QTest::newRow("huge") << QStringList{exe, "/p", QString(5000, '9')} << true << 0;
        QTest::newRow("missing") << QStringList{exe, "/p"} << false << 0;
        QTest::newRow("later entries ignored") << QStringList{exe, "/p", "7", "8"} << true << 7;
    }
    void handle()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, present);
        QFETCH(int, handle);
        bool there = !present;
        QCOMPARE(ModeTable::previewHandle(arguments, &there), handle);
        QCOMPARE(there, present);
    }
};

QTEST_APPLESS_MAIN(TestModeTable)
#include "tst_modetable.moc"
