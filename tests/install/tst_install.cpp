// Installs this build as a package would (prefix /usr, DESTDIR a staging
// directory), then looks at what landed and runs the installed program the way
// xscreensaver does, on private X servers.
#include "dialogtwins.h"
#include "fakehandler.h"
#include "fieldonscreen.h"
#include "programrun.h"
#include "testhostprocess.h"
#include "xserver.h"
#include "xwindows.h"
#include "zorvelprocess.h"

#include <QDirIterator>
#include <QImageReader>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

const QString displayMode = QStringLiteral("usr/libexec/xscreensaver/zorvel");
const QString article = QStringLiteral("usr/libexec/zorvel/colour-field.html");
const QString mateEntry = QStringLiteral("usr/share/applications/screensavers/zorvel.desktop");
const QString idleEntry = QStringLiteral("usr/share/applications/zorvel-idle.desktop");
const QString program = QStringLiteral("usr/libexec/zorvel/Zorvel.scr");

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// desktop-file-validate's exit code for an entry, and what it said.
int validate(const QString &path, QString *said)
{
    ProgramRun run;
    run.mergeErrors = true;
    const int code = run.run("desktop-file-validate", {path});
    *said = run.text();
    return code;
}

// A desktop entry's keys, of its one group [Desktop Entry], each given once.
bool readEntry(const QString &path, QMap<QString, QString> *keys)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QString group;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            group = line;
            continue;
        }
        const QString key = line.section('=', 0, 0).trimmed();
        if (group != "[Desktop Entry]" || !line.contains('=') || keys->contains(key)) {
            qWarning("%s: %s", qPrintable(path), qPrintable(line));
            return false;
        }
        keys->insert(key, line.section('=', 1).trimmed());
    }
    return true;
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir staging;
    QString installLog;

    QString staged(const QString &path) const { return staging.filePath(path); }

private slots:
    void initTestCase()
    {
        QVERIFY(staging.isValid());
        ProgramRun install;
        install.environment.insert("DESTDIR", staging.path());
        install.mergeErrors = true;
        install.timeoutMs = 120000;
        const int code = install.run(CMAKE_EXE, {"--install", ZORVEL_BUILD_DIR, "--prefix", "/usr"});
        installLog = install.text();
        QVERIFY2(code == 0, qPrintable(installLog));
    }

    // Where xscreensaver and mate-screensaver look for display modes and their
    // descriptions, the package's documents, and nothing besides: no test programs, no libraries, nothing outside DESTDIR.
    void filesLandWhereXscreensaverLooks()
    {
        QStringList installed;
        QDirIterator it(staging.path(), QDir::Files | QDir::System | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            installed << QDir(staging.path()).relativeFilePath(it.next());
        installed.sort();
        QStringList expected = {
            displayMode,
            article,
            program,
            mateEntry,
            idleEntry,
            "usr/share/doc/zorvel/changelog.gz",
            "usr/share/doc/zorvel/copyright",
            "usr/share/icons/hicolor/48x48/apps/zorvel.png",
            "usr/share/xscreensaver/config/zorvel.xml",
        };
        expected.sort();
        QCOMPARE(installed, expected);

        int reported = 0;
        for (const QString &line : installLog.split('\n', Qt::SkipEmptyParts)) {
            if (line.startsWith("-- Installing: ") || line.startsWith("-- Up-to-date: ")) {
                QVERIFY2(line.section(": ", 1).startsWith(staging.path() + "/usr/"), qPrintable(line));
                ++reported;
            }
        }
        QCOMPARE(reported, expected.size());

        QVERIFY(QFileInfo(staged(displayMode)).isExecutable());
        QCOMPARE(contents(staged(article)), contents(ZORVEL_SOURCE_DIR "/doc/colour-field.html"));
    }

    // xscreensaver-settings finds a mode's description under the mode's own name.
    void configurationDescribesTheDisplayMode()
    {
        QFile file(staged("usr/share/xscreensaver/config/zorvel.xml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QVERIFY(xml.readNextStartElement());
        QCOMPARE(xml.name().toString(), QString("screensaver"));
        const QXmlStreamAttributes mode = xml.attributes();
        QCOMPARE(mode.value("name").toString(), QFileInfo(displayMode).fileName());
        QCOMPARE(mode.value("_label").toString(), QString("Zorvel"));
        QCOMPARE(mode.value("gl").toString(), QString("yes"));

        QStringList commandArgs;
        QString description;
        QStringList checkboxes;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("command"))
                commandArgs << xml.attributes().value("arg").toString();
            // xscreensaver-settings shows a checkbox that adds its arg-set when ticked.
            if (xml.name() == QLatin1String("boolean"))
                checkboxes << xml.attributes().value("_label").toString() + ": "
                        + xml.attributes().value("arg-set").toString();
            if (xml.name() == QLatin1String("_description"))
                description = xml.readElementText().trimmed();
            else
                xml.skipCurrentElement();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(commandArgs, QStringList{"--root"});
        QCOMPARE(checkboxes, QStringList{"Calm motion: --calm"});
        QVERIFY(description.size() > 40);
    }

    // mate-screensaver and xfce4-screensaver list the entry as a theme and run its
    // Exec line split like a shell's, with the window in XSCREENSAVER_WINDOW. Neither
    // heeds OnlyShowIn, which keeps it out of the desktops' application menus.
    void mateEntryRunsTheInstalledDisplayMode()
    {
        // Hints (no main category in Categories) are printed; errors fail.
        QString said;
        QCOMPARE(validate(staged(mateEntry), &said), 0);
        if (!said.isEmpty())
            qInfo("%s", qPrintable(said.trimmed()));
        QVERIFY2(!said.contains("error:"), qPrintable(said));
        QMap<QString, QString> keys;
        QVERIFY(readEntry(staged(mateEntry), &keys));
        QCOMPARE(keys.value("Type"), QString("Application"));
        QCOMPARE(keys.value("Name"), QString("Zorvel"));
        QCOMPARE(keys.value("Categories"), QString("Screensaver;"));
        QCOMPARE(keys.value("OnlyShowIn"), QString("MATE;"));
        const QString mode = "/" + displayMode;
        QCOMPARE(keys.value("TryExec"), mode);
        QCOMPARE(QProcess::splitCommand(keys.value("Exec")), (QStringList{mode, "--root"}));
        QVERIFY(QFileInfo::exists(staged("usr/share/icons/hicolor/48x48/apps/" + keys.value("Icon") + ".png")));
    }

    // The idle mode's entry is an application, which a desktop's startup settings
    // add to the session; it starts the installed program's idle mode.
    void idleEntryStartsTheIdleMode()
    {
        QMap<QString, QString> keys;
        QVERIFY(readEntry(staged(idleEntry), &keys));
        QCOMPARE(keys.value("Type"), QString("Application"));
        QCOMPARE(keys.value("TryExec"), "/" + program);
        QCOMPARE(QProcess::splitCommand(keys.value("Exec")), (QStringList{"/" + program, "--idle"}));
        QVERIFY(!keys.contains("OnlyShowIn"));
        QVERIFY(QFileInfo::exists(staged("usr/share/icons/hicolor/48x48/apps/" + keys.value("Icon") + ".png")));
        QString said;
        QVERIFY2(validate(staged(idleEntry), &said) == 0 && said.isEmpty(), qPrintable(said));
    }

    // The desktop icon is the 48-pixel picture of the Windows icon.
    void iconIsTheApplicationIcon()
    {
        const QImage png(staged("usr/share/icons/hicolor/48x48/apps/zorvel.png"), "PNG");
        QCOMPARE(png.size(), QSize(48, 48));

        QImageReader ico(ZORVEL_SOURCE_DIR "/app/resources/zorvel.ico", "ico");
        QImage windows;
        for (int k = 0; k < ico.imageCount() && windows.isNull(); ++k) {
            QVERIFY(ico.jumpToImage(k));
            const QImage image = ico.read();
            if (image.width() == 48)
                windows = image;
        }
        QVERIFY2(!windows.isNull(), qPrintable(ico.errorString()));
        QCOMPARE(png.convertToFormat(QImage::Format_RGB32),
                 windows.convertToFormat(QImage::Format_RGB32));
    }

    // As xscreensaver starts it: by name, from a shell, with its hack directory
    // first on PATH and its window named in the environment.
    void runsAsTheDisplayMode()
    {
        XServer x;
        QVERIFY(x.startXvfb(320, 260));
        TestHostProcess host(x);
        QVERIFY(host.started());
        QProcessEnvironment xscreensaver;
        xscreensaver.insert("PATH", QFileInfo(staged(displayMode)).path() + ':' + qEnvironmentVariable("PATH"));
        xscreensaver.insert("XSCREENSAVER_WINDOW", "0x" + QString::number(host.host, 16));
        ZorvelProcess zorvel(x, {"-c", "exec zorvel --root"}, xscreensaver, "/bin/sh");
        QVERIFY(zorvel.started());
        FieldOracle::Match match;
        QVERIFY2(waitForField(x, host.area, &match),
                 mismatchText(match) + ' ' + zorvel.errorOutput().toLocal8Bit());

        QVERIFY(host.command("unmap-host"));
        QVERIFY(zorvel.waitForExit(5000));
        QVERIFY(!zorvel.crashed());
        QCOMPARE(zorvel.exitCode(), 0);
    }

    // Run by hand, the installed mode shows its settings dialog; its About
    // dialog names the product and links to the article installed beside it.
    void aboutNamesTheProductAndOpensItsArticle()
    {
        DialogTwins twins;
        QVERIFY(twins.exposed);
        FakeHandler handler;
        QVERIFY(handler.install());
        XServer x;
        QVERIFY(x.startXvfb(800, 600, twins.settings.logicalDpiX()));
        ZorvelProcess zorvel(x, {}, handler.environment(), staged(displayMode));
        QVERIFY(zorvel.started());
        const QString settings = findWindow(x, "^Settings$");
        QVERIFY2(!settings.isEmpty(), qPrintable(zorvel.errorOutput()));
        QCOMPARE(click(x, settings, twins.settingsAbout), 0);
        const QString about = findWindow(x, "^About");
        QVERIFY(!about.isEmpty());
        QCOMPARE(windowName(x, about), QString("About Zorvel"));
        QCOMPARE(windowGeometry(x, about).size(), twins.about.size());

        QCOMPARE(click(x, about, twins.aboutLink), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!handler.opened().isEmpty(), 10000);
        QCOMPARE(handler.opened().size(), 1);
        const QUrl url(handler.opened().first());
        QVERIFY(url.isLocalFile());
        QCOMPARE(url.toLocalFile(), staged(article));
        QVERIFY(contents(url.toLocalFile()).contains("<title>How the colour field is computed</title>"));

        QCOMPARE(pressKey(x, about, "Escape"), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!windowExists(x, about), 5000);
        QCOMPARE(pressKey(x, settings, "Escape"), 0);
        QVERIFY(zorvel.waitForExit(5000));
        QCOMPARE(zorvel.exitCode(), 0);
    }
};

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
