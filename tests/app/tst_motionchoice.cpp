// How the motion is chosen: --calm anywhere on the line, ZORVEL_MOTION over it,
// and the desktop's own reduce-motion settings.
#include "modetable.h"
#include "motionchoice.h"
#include "systemmotion_unix.h"

#include <QtTest>

using FieldKernel::Motion;
Q_DECLARE_METATYPE(FieldKernel::Motion)

namespace {

// Writes `text` into `folder`/`name`, making the folders it needs.
bool writeFile(const QString &folder, const QString &name, const QByteArray &text)
{
    const QString path = folder + '/' + name;
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// One XSETTINGS record: an integer (type 0), a string (1) or a colour (2).
struct XSetting
{
    int type;
    QByteArray name;
    qint64 number = 0;
    QByteArray text = {};
};

QByteArray card(quint32 v, int bytes, bool msb)
{
    QByteArray out;
    for (int k = 0; k < bytes; ++k) {
        const int shift = msb ? 8 * (bytes - 1 - k) : 8 * k;
        out += char((v >> shift) & 0xff);
    }
    return out;
}

QByteArray padded(const QByteArray &text)
{
    return text + QByteArray((4 - text.size() % 4) % 4, '\0');
}

// The property a settings daemon publishes, written out by hand.
QByteArray xsettingsProperty(bool msb, const QVector<XSetting> &settings, int count = -1)
{
    QByteArray out;
    out += char(msb ? 1 : 0);
    out += QByteArray(3, '\0');
    out += card(7, 4, msb);
    out += card(quint32(count < 0 ? settings.size() : count), 4, msb);
    for (const XSetting &s : settings) {
        out += char(s.type);
        out += '\0';
        out += card(quint32(s.name.size()), 2, msb);
        out += padded(s.name);
        out += card(3, 4, msb);
        if (s.type == 0)
            out += card(quint32(s.number), 4, msb);
        else if (s.type == 1)
            out += card(quint32(s.text.size()), 4, msb) + padded(s.text);
        else
            out += QByteArray(8, '\x7f');
    }
    return out;
}

} // namespace

class TestMotionChoice : public QObject
{
    Q_OBJECT

private slots:
    void calmIsTakenOut_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("rest");
        QTest::addColumn<bool>("calm");
        const QString exe = QStringLiteral("zorvel");
        QTest::newRow("/s --calm") << QStringList{exe, "/s", "--calm"} << QStringList{exe, "/s"} << true;
        QTest::newRow("--calm /s") << QStringList{exe, "--calm", "/s"} << QStringList{exe, "/s"} << true;
        QTest::newRow("--root --calm") << QStringList{exe, "--root", "--calm"} << QStringList{exe, "--root"} << true;
        QTest::newRow("/p 1234 --calm") << QStringList{exe, "/p", "1234", "--calm"}
                                        << QStringList{exe, "/p", "1234"} << true;
        QTest::newRow("/p --calm 1234") << QStringList{exe, "/p", "--calm", "1234"}
                                        << QStringList{exe, "/p", "1234"} << true;
        QTest::newRow("--calm alone") << QStringList{exe, "--calm"} << QStringList{exe} << true;
        QTest::newRow("twice") << QStringList{exe, "--calm", "/c", "--calm"} << QStringList{exe, "/c"} << true;
        QTest::newRow("/s") << QStringList{exe, "/s"} << QStringList{exe, "/s"} << false;
        QTest::newRow("no argument") << QStringList{exe} << QStringList{exe} << false;
        // Only the exact option: look-alikes stay for the mode table to judge.
        QTest::newRow("-calm") << QStringList{exe, "/s", "-calm"} << QStringList{exe, "/s", "-calm"} << false;
        QTest::newRow("--CALM") << QStringList{exe, "--CALM"} << QStringList{exe, "--CALM"} << false;
        QTest::newRow("--calm=1") << QStringList{exe, "/s", "--calm=1"} << QStringList{exe, "/s", "--calm=1"} << false;
        QTest::newRow("program named --calm") << QStringList{"--calm", "/s"} << QStringList{"--calm", "/s"} << false;
    }
    void calmIsTakenOut()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, rest);
        QFETCH(bool, calm);
        QStringList taken = arguments;
        QCOMPARE(MotionChoice::takeCalmArgument(&taken), calm);
        QCOMPARE(taken, rest);
        // The mode table sees what it would see without --calm.
        QCOMPARE(ModeTable::choose(taken).row, ModeTable::choose(rest).row);
        QCOMPARE(ModeTable::previewHandle(taken, nullptr), ModeTable::previewHandle(rest, nullptr));
    }

    void choice_data()
    {
        QTest::addColumn<bool>("argument");
        QTest::addColumn<bool>("variableSet");
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<bool>("system");
        QTest::addColumn<Motion>("motion");
        QTest::addColumn<bool>("warns");
        QTest::newRow("nothing") << false << false << QByteArray() << false << Motion::Normal << false;
        QTest::newRow("argument") << true << false << QByteArray() << false << Motion::Calm << false;
        QTest::newRow("system") << false << false << QByteArray() << true << Motion::Calm << false;
        QTest::newRow("both") << true << false << QByteArray() << true << Motion::Calm << false;
        QTest::newRow("calm") << false << true << QByteArray("calm") << false << Motion::Calm << false;
        QTest::newRow("normal over argument")
            << true << true << QByteArray("normal") << false << Motion::Normal << false;
        QTest::newRow("normal over system")
            << false << true << QByteArray("normal") << true << Motion::Normal << false;
        QTest::newRow("bad value, system calm")
            << false << true << QByteArray("slow") << true << Motion::Calm << true;
        QTest::newRow("bad value, nothing else")
            << false << true << QByteArray("slow") << false << Motion::Normal << true;
        QTest::newRow("bad value, argument")
            << true << true << QByteArray("1") << false << Motion::Calm << true;
        QTest::newRow("Calm in capitals") << false << true << QByteArray("Calm") << false << Motion::Normal << true;
        QTest::newRow("trailing space") << false << true << QByteArray("calm ") << false << Motion::Normal << true;
        QTest::newRow("long value") << false << true << QByteArray(5000, 'x') << false << Motion::Normal << true;
    }
    void choice()
    {
        QFETCH(bool, argument);
        QFETCH(bool, variableSet);
        QFETCH(QByteArray, variable);
        QFETCH(bool, system);
        QFETCH(Motion, motion);
        QFETCH(bool, warns);
        MotionChoice::Inputs inputs;
        inputs.calmArgument = argument;
        inputs.variableSet = variableSet;
        inputs.variable = variable;
        inputs.systemReduced = system;
        const MotionChoice::Choice choice = MotionChoice::choose(inputs);
        QCOMPARE(choice.motion, motion);
        QCOMPARE(!choice.warning.isEmpty(), warns);
        if (warns) {
            // One line, naming what is accepted.
            QCOMPARE(choice.warning.count('\n'), 1);
            QVERIFY(choice.warning.endsWith('\n'));
            QVERIFY(choice.warning.contains("calm"));
            QVERIFY(choice.warning.contains("normal"));
            QVERIFY(choice.warning.size() < 200);
        }
        // Where the variable decides, the system need not be asked.
        QCOMPARE(MotionChoice::variableDecides(inputs), variableSet && !warns);
    }

    void desktopSettings_data()
    {
        QTest::addColumn<QStringList>("files"); // folder index, name, contents: three each
        QTest::addColumn<bool>("reduced");
        QTest::newRow("nothing") << QStringList{} << false;
        QTest::newRow("GTK 3 off")
            << QStringList{"0", "gtk-3.0/settings.ini", "[Settings]\ngtk-enable-animations=false\n"} << true;
        QTest::newRow("GTK 3 off as 0, spaced")
            << QStringList{"0", "gtk-3.0/settings.ini", "[Settings]\ngtk-theme-name = Adwaita\ngtk-enable-animations = 0\n"}
            << true;
        QTest::newRow("GTK 4 off")
            << QStringList{"0", "gtk-4.0/settings.ini", "[Settings]\ngtk-enable-animations=false\n"} << true;
        QTest::newRow("GTK on")
            << QStringList{"0", "gtk-3.0/settings.ini", "[Settings]\ngtk-enable-animations=true\n"} << false;
        QTest::newRow("GTK other keys")
            << QStringList{"0", "gtk-3.0/settings.ini", "[Settings]\ngtk-theme-name=Adwaita\n"} << false;
        QTest::newRow("GTK off in another group")
            << QStringList{"0", "gtk-3.0/settings.ini", "[Other]\ngtk-enable-animations=false\n"} << false;
        QTest::newRow("system-wide GTK off")
            << QStringList{"1", "gtk-3.0/settings.ini", "[Settings]\ngtk-enable-animations=false\n"} << true;
        QTest::newRow("user's GTK on over system-wide off")
            << QStringList{"0", "gtk-3.0/settings.ini", "[Settings]\ngtk-enable-animations=true\n",
                           "1", "gtk-3.0/settings.ini", "[Settings]\ngtk-enable-animations=false\n"}
            << false;
        QTest::newRow("KDE instant")
            << QStringList{"0", "kdeglobals", "[KDE]\nAnimationDurationFactor=0\n"} << true;
        QTest::newRow("KDE slower")
            << QStringList{"0", "kdeglobals", "[KDE]\nAnimationDurationFactor=2\n"} << false;
        QTest::newRow("KDE faster")
            << QStringList{"0", "kdeglobals", "[KDE]\nAnimationDurationFactor=0.25\n"} << false;
        QTest::newRow("KDE not a number")
            << QStringList{"0", "kdeglobals", "[KDE]\nAnimationDurationFactor=fast\n"} << false;
        QTest::newRow("KDE other keys")
            << QStringList{"0", "kdeglobals", "[General]\nColorScheme=Breeze\n[KDE]\nSingleClick=false\n"}
            << false;
    }
    void desktopSettings()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, reduced);
        QTemporaryDir user, system;
        QVERIFY(user.isValid() && system.isValid());
        const QStringList folders{user.path(), system.path()};
        for (int k = 0; k + 2 < files.size(); k += 3)
            QVERIFY(writeFile(folders.at(files.at(k).toInt()), files.at(k + 1), files.at(k + 2).toUtf8()));
        QCOMPARE(SystemMotion::reducedIn(folders), reduced);
    }

    // GNOME's and Xfce's settings daemons publish GTK's animation switch there.
    void xsettingsAnimations_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<bool>("reduced");
        const XSetting off{0, "Gtk/EnableAnimations", 0};
        const XSetting on{0, "Gtk/EnableAnimations", 1};
        const XSetting theme{1, "Net/ThemeName", 0, "Adwaita-dark"};
        const XSetting colour{2, "Gtk/Colour"};
        const XSetting dpi{0, "Xft/DPI", 98304};
        QTest::newRow("empty property") << QByteArray() << false;
        QTest::newRow("no settings") << xsettingsProperty(false, {}) << false;
        QTest::newRow("off") << xsettingsProperty(false, {off}) << true;
        QTest::newRow("on") << xsettingsProperty(false, {on}) << false;
        QTest::newRow("off after others, LSB first")
            << xsettingsProperty(false, {theme, colour, dpi, off}) << true;
        QTest::newRow("off after others, MSB first")
            << xsettingsProperty(true, {theme, colour, dpi, off}) << true;
        QTest::newRow("on after others, MSB first") << xsettingsProperty(true, {theme, dpi, on}) << false;
        QTest::newRow("other settings only") << xsettingsProperty(false, {theme, colour, dpi}) << false;
        // A string of that name is not the switch, and an odd-length name is padded.
        QTest::newRow("string of that name")
            << xsettingsProperty(false, {{1, "Gtk/EnableAnimations", 0, "0"}}) << false;
        QTest::newRow("a name it begins") << xsettingsProperty(false, {{0, "Gtk/EnableAnimationsX", 0}})
                                          << false;
        QTest::newRow("odd name before off") << xsettingsProperty(false, {{0, "Abc", 5}, off}) << true;
        QByteArray cut = xsettingsProperty(false, {theme, off});
        cut.chop(3);
        QTest::newRow("cut short") << cut << false;
        QTest::newRow("more counted than there are")
            << xsettingsProperty(false, {theme, off}, 1000) << true;
        QByteArray badOrder = xsettingsProperty(false, {off});
        badOrder[0] = 2;
        QTest::newRow("unknown byte order") << badOrder << false;
        QTest::newRow("unknown type first")
            << xsettingsProperty(false, {{9, "Odd", 0}, off}) << false;
        XSetting longString = theme;
        longString.text = QByteArray(1 << 16, 'x');
        QTest::newRow("long string before off") << xsettingsProperty(false, {longString, off}) << true;
        QByteArray lyingLength = xsettingsProperty(false, {theme, off});
        lyingLength[12 + 2] = char(0xff); // the first name's length, far past the end
        lyingLength[12 + 3] = char(0x7f);
        QTest::newRow("name length past the end") << lyingLength << false;
    }
    void xsettingsAnimations()
    {
        QFETCH(QByteArray, property);
        QFETCH(bool, reduced);
        QCOMPARE(SystemMotion::reducedInXSettings(property), reduced);
    }

    // GNOME's and MATE's keys in the user's dconf database, compiled by dconf's own
    // tool from its key-file form (what dconf-service writes is the same format).
    void dconfSwitches_data()
    {
        QTest::addColumn<QByteArray>("keys"); // null: no database at all
        QTest::addColumn<bool>("reduced");
        QTest::newRow("no database") << QByteArray() << false;
        QTest::newRow("GNOME off") << QByteArray("[org/gnome/desktop/interface]\nenable-animations=false\n") << true;
        QTest::newRow("GNOME on") << QByteArray("[org/gnome/desktop/interface]\nenable-animations=true\n") << false;
        QTest::newRow("MATE off")
            << QByteArray("[org/mate/desktop/interface]\ngtk-enable-animations=false\n") << true;
        QTest::newRow("MATE on, GNOME off")
            << QByteArray("[org/mate/desktop/interface]\ngtk-enable-animations=true\n"
                          "[org/gnome/desktop/interface]\nenable-animations=false\n") << true;
        QTest::newRow("a string, not the switch")
            << QByteArray("[org/gnome/desktop/interface]\nenable-animations='false'\n") << false;
        QTest::newRow("GNOME's key elsewhere")
            << QByteArray("[org/gnome/desktop/wm/preferences]\nenable-animations=false\n") << false;
        QTest::newRow("other keys") << QByteArray("[org/gnome/desktop/interface]\ngtk-theme='Adwaita'\n")
                                    << false;
    }
    void dconfSwitches()
    {
        QFETCH(QByteArray, keys);
        QFETCH(bool, reduced);
        // The test's own home (testhome.cpp): GLib takes its folders once per process.
        const QString database = qEnvironmentVariable("XDG_CONFIG_HOME") + "/dconf/user";
        QFile::remove(database);
        if (!keys.isNull()) {
            QTemporaryDir source;
            QVERIFY(source.isValid());
            QVERIFY(writeFile(source.path(), "keys", keys));
            QVERIFY(QDir().mkpath(QFileInfo(database).path()));
            QProcess compile;
            compile.setProcessChannelMode(QProcess::MergedChannels);
            compile.start("dconf", {"compile", database, source.path()});
            QVERIFY2(compile.waitForFinished(10000) && compile.exitCode() == 0, compile.readAll());
        }
        QCOMPARE(SystemMotion::reducedInDconf(), reduced);
        QFile::remove(database);
    }
};

QTEST_GUILESS_MAIN(TestMotionChoice)
#include "tst_motionchoice.moc"
