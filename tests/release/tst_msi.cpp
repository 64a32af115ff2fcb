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
    // A failed case prints what each msiexec decided and what it kept, so that a
    // failure seen once (in CI) can be read without running it again.
    ~Prefix()
    {
        if (QTest::currentTestFailed()) {
            for (const QString &line : std::as_const(history))
                qInfo("%s", qPrintable(line));
        }
    }

    // Wine writes its registry files when the prefix's server ends.
    Registry machine() const { wine.stop(); return readRegistry(wine.prefix() + "/system.reg"); }
    Registry user() const
    {
        wine.stop();
        const Registry registry = readRegistry(wine.prefix() + "/user.reg");
        QStringList kept;
        const auto previous = registry.value(QStringLiteral("Software\\\\Zorvel\\\\Previous"));
        for (auto it = previous.begin(); it != previous.end(); ++it)
            kept << it.key() + "=" + it.value();
        const auto desktop = registry.value(desktopKey);
        history << QStringLiteral("  user.reg: SCRNSAVE.EXE=%1 ScreenSaveActive=%2; kept: %3")
                       .arg(desktop.value("SCRNSAVE.EXE"), desktop.value("ScreenSaveActive"),
                            kept.isEmpty() ? QStringLiteral("nothing") : kept.join(' '));
        return registry;
    }
    QString system32() const { return wine.prefix() + "/drive_c/windows/system32"; }
    QString programFiles() const { return wine.prefix() + "/drive_c/Program Files/Zorvel"; }

    // The uninstall entries of Zorvel (a build with a version suffix names it).
    QList<QMap<QString, QString>> entries() const
    {
        QList<QMap<QString, QString>> found;
        const Registry registry = machine();
        for (auto it = registry.begin(); it != registry.end(); ++it) {
            const QString name = it.value().value("DisplayName");
            if (it.key().startsWith(uninstallKey)
                && (name == "Zorvel" || name.startsWith(QLatin1String("Zorvel ("))))
                found << it.value();
        }
        return found;
    }

    int msiexec(const QStringList &arguments)
    {
        const QString log = QStringLiteral("msiexec-%1.log").arg(++runs);
        const int code = wine.run(x, QStringList{QStringLiteral("msiexec")} + arguments
                                         + QStringList{QStringLiteral("/l*v"), "C:\\" + log},
                                  180000);
        history << QStringLiteral("msiexec %1: %2").arg(arguments.join(' ')).arg(code);
        // Its properties of ours, and the actions of ours that ran.
        static const QRegularExpression decisions(QStringLiteral(
            "^(Property\\(S\\): (CURRENT|KEPT|ZORVEL|ACTIVAT|RESTORING|FORGETTING|STAYING|"
            "WIX_UPGRADE_DETECTED|UPGRADINGPRODUCTCODE|REMOVE)|Action ended .*: (Note|Drop|Keep|"
            "Restore|Forget|Clear|Mark|WriteSaver|WriteActive|RemoveExistingProducts))"));
        const QString text = QString::fromUtf8(readFile(wine.prefix() + "/drive_c/" + log));
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            if (decisions.match(line).hasMatch())
                history << "  " + line.trimmed();
        }
        return code;
    }
    int reg(const QStringList &arguments) { return wine.run(x, QStringList{"reg"} + arguments); }

    // The user's screen saver as a case wants it: each value with its type
    // (REG_SZ, REG_EXPAND_SZ, REG_DWORD), or absent where the data is null.
    bool setDesktop(const QString &name, const QString &type, const QString &data)
    {
        if (data.isNull()) {
            reg({"delete", "HKCU\\Control Panel\\Desktop", "/v", name, "/f"});
            return !user().value(desktopKey).contains(name);
        }
        return reg({"add", "HKCU\\Control Panel\\Desktop", "/v", name, "/t", type, "/d", data, "/f"}) == 0;
    }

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

private:
    int runs = 0;
    mutable QStringList history;
};

// Values as user.reg writes them: the type is part of the text.
const QString zorvelSaver = QStringLiteral("C:\\windows\\system32\\Zorvel.scr");

// An MSI made by packaging/msi.sh from the release's files, as another build
// makes one: another version, or the same version with other notices.
QString buildMsi(const QTemporaryDir &dir, const QString &version, const QByteArray &moreNotices = {})
{
    const QString files = dir.filePath("files-" + version);
    QProcess unzip;
    unzip.start("unzip", {"-q", "-o", zip, "-d", files});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return QString();
    if (!moreNotices.isEmpty()) {
        QFile notices(files + "/THIRD-PARTY-NOTICES.txt");
        if (!notices.open(QIODevice::Append) || notices.write(moreNotices) != moreNotices.size())
            return QString();
    }
    const QString out = dir.filePath("Zorvel-" + version + ".msi");
    QProcess build;
    build.setProcessChannelMode(QProcess::ForwardedChannels);
    build.start("bash", {ZORVEL_SOURCE_DIR "/packaging/msi.sh", out, version, files + "/Zorvel.scr",
                         files + "/LICENSE.txt", files + "/THIRD-PARTY-NOTICES.txt"});
    if (!build.waitForFinished(120000) || build.exitCode() != 0)
        return QString();
    return out;
}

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
    // their own, or none at all, each value with its type and its very text
    // (REG_EXPAND_SZ not expanded, a DWORD still a DWORD).
    void activatesAndRemovalRestores_data()
    {
        QTest::addColumn<QString>("saverType");
        QTest::addColumn<QString>("previousSaver");
        QTest::addColumn<QString>("activeType");
        QTest::addColumn<QString>("previousActive");
        QTest::newRow("none before") << "REG_SZ" << QString() << "REG_SZ" << QString();
        QTest::newRow("another before")
            << "REG_SZ" << "C:\\windows\\system32\\other.scr" << "REG_SZ" << "0";
        QTest::newRow("expandable saver, DWORD switch")
            << "REG_EXPAND_SZ" << "%SystemRoot%\\system32\\Other.scr" << "REG_DWORD" << "0";
    }
    void activatesAndRemovalRestores()
    {
        QFETCH(QString, saverType);
        QFETCH(QString, previousSaver);
        QFETCH(QString, activeType);
        QFETCH(QString, previousActive);
        std::unique_ptr<Prefix> p;
        QVERIFY(fresh(&p));
        // A fresh prefix may hold either value; the case decides.
        QVERIFY(p->setDesktop("SCRNSAVE.EXE", saverType, previousSaver));
        QVERIFY(p->setDesktop("ScreenSaveActive", activeType, previousActive));
        const auto before = p->user().value(desktopKey);
        if (saverType == "REG_EXPAND_SZ")
            QCOMPARE(before.value("SCRNSAVE.EXE"), QStringLiteral("str(2):\"%SystemRoot%\\\\system32\\\\Other.scr\""));

        QCOMPARE(p->msiexec({"/i", Wine::windowsPath(msi), "/qn", "ACTIVATE=1"}), 0);
        const auto active = p->user().value(desktopKey);
        QCOMPARE(active.value("SCRNSAVE.EXE"), zorvelSaver);
        QCOMPARE(active.value("ScreenSaveActive"), QStringLiteral("1"));

        QCOMPARE(p->msiexec({"/x", Wine::windowsPath(msi), "/qn"}), 0);
        QCOMPARE(p->user().value(desktopKey), before);
        QCOMPARE(p->traces(), QStringList());
    }

    // What the user chose after the activation stays theirs through a removal
    // or an upgrade; what is still Zorvel's own is put back, or stays activated.
    void laterChoiceSurvives_data()
    {
        QTest::addColumn<QString>("change"); // after the activation
        QTest::addColumn<QString>("then");   // removal or upgrade
        QTest::addColumn<QString>("saver");  // afterwards; "zorvel" for its path
        QTest::addColumn<QString>("active");
        const QString mine = "C:\\windows\\system32\\mine.scr";
        const QString chosen = "C:\\windows\\system32\\chosen.scr";
        QTest::newRow("another saver, removal") << "saver" << "removal" << chosen << "1";
        QTest::newRow("another saver, upgrade") << "saver" << "upgrade" << chosen << "1";
        QTest::newRow("saving off, removal") << "off" << "removal" << mine << "0";
        QTest::newRow("saving off, upgrade") << "off" << "upgrade" << "zorvel" << "0";
        QTest::newRow("unchanged, upgrade") << "none" << "upgrade" << "zorvel" << "1";
    }
    void laterChoiceSurvives()
    {
        QFETCH(QString, change);
        QFETCH(QString, then);
        QFETCH(QString, saver);
        QFETCH(QString, active);
        std::unique_ptr<Prefix> p;
        QVERIFY(fresh(&p));
        const QString mine = "C:\\windows\\system32\\mine.scr";
        QVERIFY(p->setDesktop("SCRNSAVE.EXE", "REG_SZ", mine));
        QVERIFY(p->setDesktop("ScreenSaveActive", "REG_SZ", "1"));
        QCOMPARE(p->msiexec({"/i", Wine::windowsPath(msi), "/qn", "ACTIVATE=1"}), 0);
        QCOMPARE(p->user().value(desktopKey).value("SCRNSAVE.EXE"), zorvelSaver);

        if (change == "saver")
            QVERIFY(p->setDesktop("SCRNSAVE.EXE", "REG_SZ", "C:\\windows\\system32\\chosen.scr"));
        else if (change == "off")
            QVERIFY(p->setDesktop("ScreenSaveActive", "REG_SZ", "0"));

        QTemporaryDir dir;
        QString installed = msi;
        if (then == "upgrade") {
            installed = buildMsi(dir, ZORVEL_NEWER_VERSION);
            QVERIFY(!installed.isEmpty());
            QCOMPARE(p->msiexec({"/i", Wine::windowsPath(installed), "/qn"}), 0);
            QCOMPARE(p->entries().size(), 1);
        } else {
            QCOMPARE(p->msiexec({"/x", Wine::windowsPath(msi), "/qn"}), 0);
        }
        auto desktop = p->user().value(desktopKey);
        QCOMPARE(desktop.value("SCRNSAVE.EXE"), saver == "zorvel" ? zorvelSaver : saver);
        QCOMPARE(desktop.value("ScreenSaveActive"), active);

        if (then == "upgrade") {
            // The newer one's removal: the same rule once more, and no traces.
            QCOMPARE(p->msiexec({"/x", Wine::windowsPath(installed), "/qn"}), 0);
            desktop = p->user().value(desktopKey);
            QCOMPARE(desktop.value("SCRNSAVE.EXE"), saver == "zorvel" ? mine : saver);
            QCOMPARE(desktop.value("ScreenSaveActive"), active);
        }
        QCOMPARE(p->traces(), QStringList());
    }

    // ACTIVATE=1 on an installed Zorvel (a maintenance run) activates, and
    // removal puts back what it kept: for the user who installed it plainly, and
    // for another user of the machine after the first one activated it at
    // install. Wine has one user, so the second one's HKCU is made here as theirs
    // would be: no trace of Zorvel, a screen saver of their own.
    void activatesWhenInstalled_data()
    {
        QTest::addColumn<bool>("firstActivates");
        QTest::newRow("installed plainly") << false;
        QTest::newRow("another user") << true;
    }
    void activatesWhenInstalled()
    {
        QFETCH(bool, firstActivates);
        std::unique_ptr<Prefix> p;
        QVERIFY(fresh(&p));
        QVERIFY(p->setDesktop("SCRNSAVE.EXE", "REG_SZ", "C:\\windows\\system32\\first.scr"));
        QVERIFY(p->setDesktop("ScreenSaveActive", "REG_SZ", "1"));
        QStringList install{"/i", Wine::windowsPath(msi), "/qn"};
        if (firstActivates)
            install << "ACTIVATE=1";
        QCOMPARE(p->msiexec(install), 0);
        if (firstActivates) {
            QCOMPARE(p->user().value(desktopKey).value("SCRNSAVE.EXE"), zorvelSaver);
            p->reg({"delete", "HKCU\\Software\\Zorvel", "/f"});
        }
        QVERIFY(p->setDesktop("SCRNSAVE.EXE", "REG_SZ", "C:\\windows\\system32\\mine.scr"));
        QVERIFY(p->setDesktop("ScreenSaveActive", "REG_SZ", "0"));
        const auto before = p->user().value(desktopKey);

        QCOMPARE(p->msiexec({"/i", Wine::windowsPath(msi), "/qn", "ACTIVATE=1"}), 0);
        const auto active = p->user().value(desktopKey);
        QCOMPARE(active.value("SCRNSAVE.EXE"), zorvelSaver);
        QCOMPARE(active.value("ScreenSaveActive"), QStringLiteral("1"));
        QCOMPARE(p->entries().size(), 1);

        QCOMPARE(p->msiexec({"/x", Wine::windowsPath(msi), "/qn"}), 0);
        QCOMPARE(p->user().value(desktopKey), before);
        QCOMPARE(p->traces(), QStringList());
    }

    // Windows weighs a component's condition only when it first installs the
    // component, and a maintenance run installs none: anything of a user's
    // behind a condition never reaches a second user, nor the first one later.
    // Wine weighs conditions every time, so the rows above cannot show this on
    // their own; the MSI's tables can.
    void componentsAreUnconditional()
    {
        QProcess info;
        info.start("msiinfo", {"export", msi, "Component"});
        QVERIFY(info.waitForFinished(30000) && info.exitCode() == 0);
        const QStringList rows = QString::fromUtf8(info.readAllStandardOutput()).split("\r\n", Qt::SkipEmptyParts);
        QVERIFY(rows.size() > 3);
        for (const QString &row : rows.mid(3)) {
            const QStringList columns = row.split(QLatin1Char('\t'));
            QVERIFY2(columns.size() == 6 && columns[4].isEmpty(), qPrintable(row));
        }
    }

    // Two different builds of one version (rebuilt with other notices, or a
    // dirty one): each installs over the other as an upgrade would, leaves one
    // entry, and the dirty one says so in its name.
    void siblingOfSameVersionReplaces_data()
    {
        QTest::addColumn<QString>("siblingVersion");
        QTest::addColumn<QString>("siblingName");
        QTest::newRow("rebuilt") << version << "Zorvel";
        QTest::newRow("dirty") << version + "~dirty" << "Zorvel (" + version + "~dirty)";
    }
    void siblingOfSameVersionReplaces()
    {
        QFETCH(QString, siblingVersion);
        QFETCH(QString, siblingName);
        std::unique_ptr<Prefix> p;
        QVERIFY(fresh(&p));
        QVERIFY(p->setDesktop("SCRNSAVE.EXE", "REG_SZ", QString()));
        QCOMPARE(p->msiexec({"/i", Wine::windowsPath(msi), "/qn", "ACTIVATE=1"}), 0);

        QTemporaryDir dir;
        const QByteArray more = "\r\nA sibling build.\r\n";
        const QString sibling = buildMsi(dir, siblingVersion, more);
        QVERIFY(!sibling.isEmpty());
        QCOMPARE(p->msiexec({"/i", Wine::windowsPath(sibling), "/qn"}), 0);
        const auto entries = p->entries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].value("DisplayName"), siblingName);
        QCOMPARE(entries[0].value("DisplayVersion"), version);
        QCOMPARE(readFile(p->programFiles() + "/THIRD-PARTY-NOTICES.txt"),
                 fromZip("THIRD-PARTY-NOTICES.txt") + more);
        // Still activated: the sibling is Zorvel too.
        QCOMPARE(p->user().value(desktopKey).value("SCRNSAVE.EXE"), zorvelSaver);

        // And back: the release over the sibling.
        QCOMPARE(p->msiexec({"/i", Wine::windowsPath(msi), "/qn"}), 0);
        QCOMPARE(p->entries().size(), 1);
        QCOMPARE(readFile(p->programFiles() + "/THIRD-PARTY-NOTICES.txt"), fromZip("THIRD-PARTY-NOTICES.txt"));
        QCOMPARE(p->msiexec({"/x", Wine::windowsPath(msi), "/qn"}), 0);
        QVERIFY(!p->user().value(desktopKey).contains("SCRNSAVE.EXE"));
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
        const QString newer = buildMsi(dir, ZORVEL_NEWER_VERSION);
        QVERIFY(!newer.isEmpty());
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
