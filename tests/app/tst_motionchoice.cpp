// How the motion is chosen: --calm anywhere on the line, ZORVEL_MOTION over it,
// and the desktop's own reduce-motion settings.
#include "modetable.h"
#include "motionchoice.h"
#include "systemmotion.h"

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
        QTest::newRow("calm over nothing") << false << true << QByteArray("calm") << false << Motion::Calm << false;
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
};

QTEST_GUILESS_MAIN(TestMotionChoice)
#include "tst_motionchoice.moc"
