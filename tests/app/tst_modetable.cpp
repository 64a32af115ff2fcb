#include "modetable.h"

#include <QtTest>
#include <climits>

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
        // Hostile first arguments: each still ends in exactly one row.
        QTest::newRow("slash alone") << QStringList{exe, "/"} << 4 << Mode::Preview;
        QTest::newRow("s alone") << QStringList{exe, "s"} << 4 << Mode::Preview;
        QTest::newRow("/s with a trailing blank") << QStringList{exe, "/s "} << 4 << Mode::Preview;
        QTest::newRow("/s with a leading blank") << QStringList{exe, " /s"} << 4 << Mode::Preview;
        QTest::newRow("-s is not /s") << QStringList{exe, "-s"} << 4 << Mode::Preview;
        QTest::newRow("/c followed by a combining accent")
            << QStringList{exe, QString::fromUtf8("/c\u0301")} << 3 << Mode::Configuration;
        QTest::newRow("/c: with a negative number") << QStringList{exe, "/c:-99999999999"} << 3
                                                    << Mode::Configuration;
        // Letters that look like s or c, or lower-case to them in other scripts, are not them.
        QTest::newRow("long s") << QStringList{exe, QString::fromUtf8("/\u017f")} << 4 << Mode::Preview;
        QTest::newRow("Cyrillic es") << QStringList{exe, QString::fromUtf8("/\u0421")} << 4
                                     << Mode::Preview;
        QTest::newRow("full-width /s") << QStringList{exe, QString::fromUtf8("\uff0f\uff53")} << 4
                                       << Mode::Preview;
        // The second code unit is half of a surrogate pair, never c.
        QTest::newRow("mathematical c, outside the BMP")
            << QStringList{exe, QString::fromUtf8("/\U0001d41c")} << 4 << Mode::Preview;
        // A first character that lower-cases to two code units does not shift the second.
        QTest::newRow("dotted capital I, then c")
            << QStringList{exe, QString::fromUtf8("\u0130c")} << 3 << Mode::Configuration;
        QTest::newRow("huge, not c") << QStringList{exe, QString(100000, 'x')} << 4 << Mode::Preview;
        QTest::newRow("huge, starting /s") << QStringList{exe, "/s" + QString(100000, 's')} << 4
                                           << Mode::Preview;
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
        // Hostile handles: a decimal int or 0, never anything in between.
        QTest::newRow("one digit") << QStringList{exe, "/p", "7"} << true << 7;
        QTest::newRow("zero") << QStringList{exe, "/p", "0"} << true << 0;
        QTest::newRow("int min") << QStringList{exe, "/p", "-2147483648"} << true << int(INT_MIN);
        QTest::newRow("below int min") << QStringList{exe, "/p", "-2147483649"} << true << 0;
        QTest::newRow("unsigned max") << QStringList{exe, "/p", "4294967295"} << true << 0;
        QTest::newRow("above 64 bits") << QStringList{exe, "/p", "18446744073709551616"} << true << 0;
        QTest::newRow("sign alone") << QStringList{exe, "/p", "-"} << true << 0;
        QTest::newRow("plus sign") << QStringList{exe, "/p", "+42"} << true << 42;
        QTest::newRow("leading zeros, not octal") << QStringList{exe, "/p", "010"} << true << 10;
        QTest::newRow("blanks around") << QStringList{exe, "/p", " 42\t"} << true << 42;
        QTest::newRow("blank inside") << QStringList{exe, "/p", "4 2"} << true << 0;
        QTest::newRow("trailing letters") << QStringList{exe, "/p", "42abc"} << true << 0;
        QTest::newRow("decimal point") << QStringList{exe, "/p", "42.0"} << true << 0;
        QTest::newRow("exponent") << QStringList{exe, "/p", "4e2"} << true << 0;
        QTest::newRow("group separator") << QStringList{exe, "/p", "1,000"} << true << 0;
        QTest::newRow("Arabic-Indic digits") << QStringList{exe, "/p", QString::fromUtf8("\u0664\u0662")}
                                             << true << 0;
        QTest::newRow("full-width digits") << QStringList{exe, "/p", QString::fromUtf8("\uff14\uff12")}
                                           << true << 0;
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

    // Display modes follow their window; the Windows preview keeps its first size.
    void windowIdOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("names");
        const QString exe = QStringLiteral("Zorvel.scr");
        QTest::newRow("-window-id") << QStringList{exe, "-window-id", "42"} << true;
        QTest::newRow("--window-id") << QStringList{exe, "--window-id", "0x2a"} << true;
        QTest::newRow("upper case") << QStringList{exe, "-WINDOW-ID", "42"} << true;
        QTest::newRow("/p") << QStringList{exe, "/p", "42"} << false;
        QTest::newRow("-root, id in the environment") << QStringList{exe, "-root"} << false;
        QTest::newRow("-root -window-id") << QStringList{exe, "-root", "-window-id", "0x2a"} << true;
        QTest::newRow("--root --window-id") << QStringList{exe, "--root", "--window-id", "0x2a"} << true;
        QTest::newRow("-window-id before -root") << QStringList{exe, "-window-id", "0x2a", "-root"} << true;
        QTest::newRow("--root --window-id, no id after it") << QStringList{exe, "--root", "--window-id"} << false;
        QTest::newRow("no argument") << QStringList{exe} << false;
        QTest::newRow("prefix only") << QStringList{exe, "-window", "42"} << false;
        QTest::newRow("with a value attached") << QStringList{exe, "-window-id=42"} << false;
    }
    void windowIdOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, names);
        QCOMPARE(ModeTable::namesWindowId(arguments), names);
    }
    // The preview row's decision: which window wins, whether it is followed,
    // when there is none at all (usage, exit 2). `named` is the window the
    // desktop names in the environment, 0 for none.
    void previewDecision_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("named");
        QTest::addColumn<bool>("usage");
        QTest::addColumn<int>("handle");
        QTest::addColumn<bool>("follow");
        const QString exe = QStringLiteral("Zorvel.scr");
        QTest::newRow("/p") << QStringList{exe, "/p", "1234"} << 0 << false << 1234 << false;
        QTest::newRow("/p over a named window") << QStringList{exe, "/p", "1234"} << 77 << false << 1234 << false;
        QTest::newRow("/p without a handle") << QStringList{exe, "/p"} << 0 << true << 0 << false;
        QTest::newRow("/p without a handle, named") << QStringList{exe, "/p"} << 77 << false << 77 << true;
        QTest::newRow("/p bad handle: first check") << QStringList{exe, "/p", "x"} << 0 << false << 0 << false;
        QTest::newRow("/p handle 0, named") << QStringList{exe, "/p", "0"} << 77 << false << 77 << true;
        // Windows hands over decimal handles only.
        QTest::newRow("/p hexadecimal") << QStringList{exe, "/p", "0x2a"} << 0 << false << 0 << false;
        QTest::newRow("-root, named") << QStringList{exe, "-root"} << 0x400001 << false << 0x400001 << true;
        QTest::newRow("-root, none named") << QStringList{exe, "-root"} << 0 << true << 0 << false;
        QTest::newRow("no argument after a preview row") << QStringList{exe, "x"} << 0 << true << 0 << false;
        QTest::newRow("-window-id decimal") << QStringList{exe, "-window-id", "42"} << 0 << false << 42 << true;
        QTest::newRow("-window-id without an id") << QStringList{exe, "-window-id"} << 0 << true << 0 << false;
        QTest::newRow("-window-id without an id, named") << QStringList{exe, "-window-id"} << 77 << false << 77 << true;
        QTest::newRow("-window-id over a named window") << QStringList{exe, "-window-id", "42"} << 77 << false << 42 << true;
        // Launchers write the id in hexadecimal.
        QTest::newRow("-window-id 0x") << QStringList{exe, "-window-id", "0x2a"} << 0 << false << 42 << true;
        QTest::newRow("--window-id 0X, upper case") << QStringList{exe, "--window-id", "0X4000AB"} << 0 << false << 0x4000ab << true;
        QTest::newRow("-window-id 0x, blanks around") << QStringList{exe, "-window-id", " 0x2a\n"} << 0 << false << 42 << true;
        QTest::newRow("-window-id 0x over a named window") << QStringList{exe, "-window-id", "0x2a"} << 77 << false << 42 << true;
        QTest::newRow("-window-id int max") << QStringList{exe, "-window-id", "0x7fffffff"} << 0 << false << int(INT_MAX) << true;
        // Bad values: 0, which ends at the first check, or the named window.
        QTest::newRow("-window-id 0x alone") << QStringList{exe, "-window-id", "0x"} << 0 << false << 0 << true;
        QTest::newRow("-window-id 0x alone, named") << QStringList{exe, "-window-id", "0x"} << 77 << false << 77 << true;
        QTest::newRow("-window-id above int") << QStringList{exe, "-window-id", "0x80000000"} << 0 << false << 0 << true;
        QTest::newRow("-window-id above 32 bits") << QStringList{exe, "-window-id", "0x10000002a"} << 0 << false << 0 << true;
        QTest::newRow("-window-id leading zeros past 8 digits") << QStringList{exe, "-window-id", "0x00000002a"} << 0 << false << 0 << true;
        QTest::newRow("-window-id trailing letters") << QStringList{exe, "-window-id", "0x2az"} << 0 << false << 0 << true;
        QTest::newRow("-window-id signed") << QStringList{exe, "-window-id", "0x-2a"} << 0 << false << 0 << true;
        QTest::newRow("-window-id sign first") << QStringList{exe, "-window-id", "-0x2a"} << 0 << false << 0 << true;
        QTest::newRow("-window-id plus") << QStringList{exe, "-window-id", "0x+2a"} << 0 << false << 0 << true;
        QTest::newRow("-window-id blank inside") << QStringList{exe, "-window-id", "0x 2a"} << 0 << false << 0 << true;
        QTest::newRow("-window-id hexadecimal without 0x") << QStringList{exe, "-window-id", "2a"} << 0 << false << 0 << true;
        QTest::newRow("-window-id full-width digits")
            << QStringList{exe, "-window-id", QString::fromUtf8("0x\uff12\uff41")} << 0 << false << 0 << true;
        // xscreensaver's settings pane: the id comes after --root, named in the environment too.
        QTest::newRow("--root --window-id 0x, named") << QStringList{exe, "--root", "--window-id", "0x2a"} << 42 << false << 42 << true;
        // Programs that embed display modes put the option after -root, in either
        // spelling, and no desktop names the window in the environment.
        QTest::newRow("-root -window-id 0x") << QStringList{exe, "-root", "-window-id", "0x200000"} << 0 << false << 0x200000 << true;
        QTest::newRow("--root --window-id 0x") << QStringList{exe, "--root", "--window-id", "0x200000"} << 0 << false << 0x200000 << true;
        QTest::newRow("-root --window-id decimal") << QStringList{exe, "-root", "--window-id", "2097152"} << 0 << false << 0x200000 << true;
        QTest::newRow("--root -window-id 0x") << QStringList{exe, "--root", "-window-id", "0x200000"} << 0 << false << 0x200000 << true;
        QTest::newRow("-window-id 0x, then -root") << QStringList{exe, "-window-id", "0x200000", "-root"} << 0 << false << 0x200000 << true;
        QTest::newRow("--window-id 0x, then --root") << QStringList{exe, "--window-id", "0x200000", "--root"} << 0 << false << 0x200000 << true;
        QTest::newRow("-ROOT -WINDOW-ID, upper case") << QStringList{exe, "-ROOT", "-WINDOW-ID", "0x200000"} << 0 << false << 0x200000 << true;
        QTest::newRow("-root -window-id over a named window") << QStringList{exe, "-root", "-window-id", "0x2a"} << 77 << false << 42 << true;
        QTest::newRow("-root, other options, -window-id last") << QStringList{exe, "-root", "-fps", "-window-id", "0x2a"} << 0 << false << 42 << true;
        // An option with nothing after it names no window: usage, or the named one.
        QTest::newRow("-root -window-id, no id, none named") << QStringList{exe, "-root", "-window-id"} << 0 << true << 0 << false;
        QTest::newRow("--root --window-id, no id, none named") << QStringList{exe, "--root", "--window-id"} << 0 << true << 0 << false;
        QTest::newRow("--root --window-id, no id, named") << QStringList{exe, "--root", "--window-id"} << 77 << false << 77 << true;
    }
    void previewDecision()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, named);
        QFETCH(bool, usage);
        QFETCH(int, handle);
        QFETCH(bool, follow);
        const ModeTable::Preview choice = ModeTable::preview(arguments, named);
        QCOMPARE(choice.usage, usage);
        QCOMPARE(choice.handle, handle);
        QCOMPARE(choice.follow, follow);
    }
};

QTEST_APPLESS_MAIN(TestModeTable)
#include "tst_modetable.moc"
