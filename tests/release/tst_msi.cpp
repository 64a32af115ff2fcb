// The release's MSI under Wine's msiexec, each case in a fresh prefix: what a
// Windows administrator and a user meet when installing, activating, upgrading
// and removing Zorvel.
#include "fieldonscreen.h"
#include "wine.h"

#include <QtTest>

namespace {

const QString dist = QStringLiteral(ZORVEL_DIST_DIR);
const QString version = QStringLiteral(ZORVEL_VERSION);
const QString msi = dist + "/Zorvel-" + version + "-x64.msi";
const QString zip = dist + "/Zorvel-" + version + "-windows-x64.zip";
const QString desktopKey = QStringLiteral("Control Panel\\\\Desktop");
const QString uninstallKey
    = QStringLiteral("Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One file out of the release's zip.
QByteArray fromZip(const QString &name)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, name});
    unzip.waitForFinished(30000);
    return unzip.readAllStandardOutput();
}

// A registry file of a prefix (system.reg, user.reg) as Wine writes it: key ->
// value name -> value as written there ("1", hex:..., dword:...).
using Registry = QMap<QString, QMap<QString, QString>>;
Registry readRegistry(const QString &path)
{
    Registry registry;
    QString key;
    for (const QString &line : QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('['))) {
            key = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
            registry[key];
        } else if (line.startsWith(QLatin1Char('"')) && !key.isEmpty()) {
            const int split = line.indexOf(QLatin1String("\"="));
            QString value = line.mid(split + 2);
            if (value.startsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2).replace(QLatin1String("\\\\"), QLatin1String("\\"));
            registry[key][line.mid(1, split - 1)] = value;
        }
    }
    return registry;
}

class Prefix
{
public:
    // Wine writes its registry files when the prefix's server ends.
    Registry machine() const { wine.stop(); return readRegistry(wine.prefix() + "/system.reg"); }
    Registry user() const { wine.stop(); return readRegistry(wine.prefix() + "/user.reg"); }
    QString system32() const { return wine.prefix() + "/drive_c/windows/system32"; }
    QString programFiles() const { return wine.prefix() + "/drive_c/Program Files/Zorvel"; }

    // The uninstall entries named Zorvel.
    QList<QMap<QString, QString>> entries() const
    {
        QList<QMap<QString, QString>> found;
        const Registry registry = machine();
        for (auto it = registry.begin(); it != registry.end(); ++it)
            if (it.key().startsWith(uninstallKey) && it.value().value("DisplayName") == "Zorvel")
                found << it.value();
        return found;
    }

    int msiexec(const QStringList &arguments)
    {
        return wine.run(x, QStringList{QStringLiteral("msiexec")} + arguments, 180000);
    }
    int reg(const QStringList &arguments) { return wine.run(x, QStringList{"reg"} + arguments); }

    // Every trace of Zorvel in the prefix's registry and files.
    QStringList traces() const
    {
        QStringList found;
        wine.stop();
        for (const char *name : {"system.reg", "user.reg", "userdef.reg"}) {
            const QByteArray text = readFile(wine.prefix() + "/" + QLatin1String(name)).toLower();
            if (text.contains("zorvel"))
                found << QLatin1String(name) + QLatin1String(" names Zorvel");
        }
        QDirIterator files(wine.prefix() + "/drive_c", QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (files.fileName().contains("zorvel", Qt::CaseInsensitive))
                found << path;
        }
        return found;
    }

    Wine wine;
    XServer x;
};

} // namespace

class TestMsi : public QObject
{
    Q_OBJECT

private:
    // A fresh prefix for every case: nothing carries over from one to the next.
    bool fresh(std::unique_ptr<Prefix> *prefix)
    {
        prefix->reset(new Prefix);
        QString error;
        if (!(*prefix)->wine.prepare(&error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return (*prefix)->x.startXvfb(320, 240);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(msi), qPrintable(msi + " is missing: run scripts/release.sh"));
        QVERIFY2(!fromZip("Zorvel.scr").isEmpty(), qPrintable(zip));
    }

    void installsSilentlyAndRuns()
    {
        std::unique_ptr<Prefix> p;
        QVERIFY(fresh(&p));
        QCOMPARE(p->msiexec({"/i", Wine::windowsPath(msi), "/qn"}), 0);

        // The program in the 64-bit system folder, where the Screen Saver Settings
        // look, the very file of the zip; the licence files under Program Files.
        const QByteArray scr = readFile(p->system32() + "/Zorvel.scr");
        QVERIFY(!scr.isEmpty());
        QVERIFY(scr == fromZip("Zorvel.scr"));
        QVERIFY(!QFile::exists(p->wine.prefix() + "/drive_c/windows/syswow64/Zorvel.scr"));
        QCOMPARE(readFile(p->programFiles() + "/LICENSE.txt"), fromZip("LICENSE.txt"));
        QCOMPARE(readFile(p->programFiles() + "/THIRD-PARTY-NOTICES.txt"),
                 fromZip("THIRD-PARTY-NOTICES.txt"));

        const auto entries = p->entries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].value("Publisher"), QStringLiteral("Zorvel developers"));
        QCOMPARE(entries[0].value("DisplayVersion"), version);
        // Without ACTIVATE=1 the user's screen saver stays as it was.
        QVERIFY(!p->user().value(desktopKey).contains("SCRNSAVE.EXE"));

        // Started from there as the Screen Saver Settings start it.
        ZorvelProcess zorvel(p->wine.environment(p->x), Wine::loader(),
                             {"C:\\windows\\system32\\Zorvel.scr", "/s"});
        QVERIFY(zorvel.started());
        FieldOracle::Match match;
        QVERIFY2(waitForField(p->x, QRect(0, 0, 320, 240), &match), mismatchText(match));
        QCOMPARE(p->x.run("xdotool", {"key", "a"}), 0);
        QVERIFY(zorvel.waitForExit(10000));
        QCOMPARE(zorvel.exitCode(), 0);
    }

    // Activation, and removal putting back what the user had: a screen saver of
    // their own, or none at all.
    void activatesAndRemovalRestores_data()
    {
        QTest::addColumn<QString>("previousSaver");
        QTest::addColumn<QString>("previousActive");
        QTest::newRow("none before") << QString() << QString();
        QTest::newRow("another before") << "C:\\windows\\system32\\other.scr" << "0";
    }
    void activatesAndRemovalRestores()
    {
        QFETCH(QString, previousSaver);
        QFETCH(QString, previousActive);
        std::unique_ptr<Prefix> p;
        QVERIFY(fresh(&p));
        // A fresh prefix may hold either value; the case decides.
        p->reg({"delete", "HKCU\\Control Panel\\Desktop", "/v", "SCRNSAVE.EXE", "/f"});
        p->reg({"delete", "HKCU\\Control Panel\\Desktop", "/v", "ScreenSaveActive", "/f"});
        if (!previousSaver.isEmpty()) {
            QCOMPARE(p->reg({"add", "HKCU\\Control Panel\\Desktop", "/v", "SCRNSAVE.EXE", "/t",
                             "REG_SZ", "/d", previousSaver, "/f"}), 0);
            QCOMPARE(p->reg({"add", "HKCU\\Control Panel\\Desktop", "/v", "ScreenSaveActive", "/t",
                             "REG_SZ", "/d", previousActive, "/f"}), 0);
        }
        const auto before = p->user().value(desktopKey);

        QCOMPARE(p->msiexec({"/i", Wine::windowsPath(msi), "/qn", "ACTIVATE=1"}), 0);
        const auto active = p->user().value(desktopKey);
        QCOMPARE(active.value("SCRNSAVE.EXE"), QStringLiteral("C:\\windows\\system32\\Zorvel.scr"));
        QCOMPARE(active.value("ScreenSaveActive"), QStringLiteral("1"));

        QCOMPARE(p->msiexec({"/x", Wine::windowsPath(msi), "/qn"}), 0);
        QCOMPARE(p->user().value(desktopKey), before);
        QCOMPARE(p->traces(), QStringList());
    }

    void reinstallAndUpgradeKeepOneEntry()
    {
        std::unique_ptr<Prefix> p;
        QVERIFY(fresh(&p));
        QCOMPARE(p->msiexec({"/i", Wine::windowsPath(msi), "/qn"}), 0);
        // The same package again is a maintenance run of the installed product.
        QCOMPARE(p->msiexec({"/i", Wine::windowsPath(msi), "/qn"}), 0);
        QCOMPARE(p->entries().size(), 1);

        // A newer version, made from the same files, replaces the older one.
        QTemporaryDir dir;
        const QString newer = dir.filePath("newer.msi");
        QTemporaryDir unpacked;
        QProcess unzip;
        unzip.start("unzip", {"-q", zip, "-d", unpacked.path()});
        QVERIFY(unzip.waitForFinished(30000) && unzip.exitCode() == 0);
        QProcess build;
        build.setProcessChannelMode(QProcess::ForwardedChannels);
        build.start("bash", {ZORVEL_SOURCE_DIR "/packaging/msi.sh", newer, ZORVEL_NEWER_VERSION,
                             unpacked.filePath("Zorvel.scr"), unpacked.filePath("LICENSE.txt"),
                             unpacked.filePath("THIRD-PARTY-NOTICES.txt")});
        QVERIFY(build.waitForFinished(60000) && build.exitCode() == 0);
        QCOMPARE(p->msiexec({"/i", Wine::windowsPath(newer), "/qn"}), 0);
        const auto entries = p->entries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].value("DisplayVersion"), QStringLiteral(ZORVEL_NEWER_VERSION));
        QVERIFY(readFile(p->system32() + "/Zorvel.scr") == fromZip("Zorvel.scr"));
        QStringList scrs;
        QDirIterator files(p->wine.prefix() + "/drive_c", {"Zorvel.scr"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
            scrs << files.next();
        QCOMPARE(scrs, QStringList{p->system32() + "/Zorvel.scr"});

        // And the newer one's removal leaves nothing of either.
        QCOMPARE(p->msiexec({"/x", Wine::windowsPath(newer), "/qn"}), 0);
        QCOMPARE(p->traces(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestMsi)
#include "tst_msi.moc"
