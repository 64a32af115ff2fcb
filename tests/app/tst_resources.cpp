// The Windows resources of Zorvel.scr, checked as the system would read them:
// the committed icon file, the resource script compiled by the cross tools, and
// the Windows program as linked.
#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

const QString resources = QStringLiteral(ZORVEL_SOURCE_DIR "/app/resources");

struct IconEntry
{
    int width, height, bits;
    bool operator==(const IconEntry &o) const
    {
        return width == o.width && height == o.height && bits == o.bits;
    }
};

quint16 u16(const QByteArray &d, int at) { return qFromLittleEndian<quint16>(d.constData() + at); }
quint32 u32(const QByteArray &d, int at) { return qFromLittleEndian<quint32>(d.constData() + at); }

const QVector<IconEntry> expectedIcons = {{16, 16, 32}, {24, 24, 32}, {32, 32, 32}, {48, 48, 32}, {32, 32, 32}};

// A resource type or name: a number, or a UTF-16 string. Returns the offset past it.
int readId(const QByteArray &d, int at, QString *text, int *number)
{
    if (u16(d, at) == 0xffff) {
        *number = u16(d, at + 2);
        return at + 4;
    }
    text->clear();
    while (u16(d, at) != 0) {
        *text += QChar(u16(d, at));
        at += 2;
    }
    return at + 2;
}

struct Resource
{
    int type = -1;
    QString name;
    int id = -1;
    QByteArray data;
};

QVector<Resource> parseRes(const QByteArray &d)
{
    QVector<Resource> out;
    int at = 0;
    while (at + 8 <= d.size()) {
        const quint32 dataSize = u32(d, at);
        const quint32 headerSize = u32(d, at + 4);
        Resource r;
        QString typeName;
        int p = readId(d, at + 8, &typeName, &r.type);
        readId(d, p, &r.name, &r.id);
        r.data = d.mid(at + int(headerSize), int(dataSize));
        if (dataSize > 0)
            out << r;
        at += int(headerSize + dataSize);
        at = (at + 3) & ~3;
    }
    return out;
}

// Walks a version block: node = length, value length, type, key, value, children.
void readVersionNode(const QByteArray &d, int at, int end, QMap<QString, QString> *strings)
{
    while (at + 6 <= end) {
        const int length = u16(d, at);
        const int valueLength = u16(d, at + 2);
        const int type = u16(d, at + 4);
        if (length == 0)
            break;
        QString key;
        int p = at + 6;
        while (u16(d, p) != 0) {
            key += QChar(u16(d, p));
            p += 2;
        }
        p = (p + 2 + 3) & ~3;
        int childStart = p;
        if (type == 1 && valueLength > 0) {
            QString value;
            for (int k = 0; k < valueLength && u16(d, p + 2 * k) != 0; ++k)
                value += QChar(u16(d, p + 2 * k));
            strings->insert(key, value);
            childStart = p + 2 * valueLength;
        } else if (type == 1) {
            strings->insert(key, QString());
        } else {
            childStart = p + valueLength;
        }
        childStart = (childStart + 3) & ~3;
        if (key == QLatin1String("VS_VERSION_INFO") || key == QLatin1String("StringFileInfo")
            || (key.size() == 8 && type == 1 && valueLength == 0 && childStart < at + length))
            readVersionNode(d, childStart, at + length, strings);
        at = (at + length + 3) & ~3;
    }
}

// What a Windows program may import and still be one file: the system's own DLLs.
const QStringList windowsDlls = {
    "advapi32.dll", "comdlg32.dll", "crypt32.dll", "d3d9.dll", "dwmapi.dll", "gdi32.dll",
    "imm32.dll", "kernel32.dll", "msvcrt.dll", "mpr.dll", "netapi32.dll", "ole32.dll",
    "oleaut32.dll", "opengl32.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "userenv.dll", "uxtheme.dll", "version.dll", "winmm.dll", "winspool.drv", "ws2_32.dll",
    "wtsapi32.dll", "comctl32.dll", "oleacc.dll"};

// The icon group IDI_ICON1 with its five 32-bit images, and the version block.
void checkIconsAndVersion(int icons, const QByteArray &group, const QByteArray &version)
{
    QCOMPARE(icons, expectedIcons.size());
    QCOMPARE(int(u16(group, 4)), expectedIcons.size());
    for (int k = 0; k < expectedIcons.size(); ++k) {
        const int e = 6 + 14 * k;
        QCOMPARE((IconEntry{int(quint8(group[e])), int(quint8(group[e + 1])), int(u16(group, e + 6))}),
                 expectedIcons[k]);
    }

    // The fixed part: file and product version 0.0.0.0.
    const int fixed = version.indexOf(QByteArray::fromHex("bd04effe"));
    QVERIFY(fixed > 0);
    for (int k = 8; k < 24; k += 4)
        QCOMPARE(u32(version, fixed + k), 0u);
    QMap<QString, QString> strings;
    readVersionNode(version, 0, version.size(), &strings);
    QCOMPARE(strings.value("FileVersion"), QString("0.0.0.0"));
    QCOMPARE(strings.value("ProductVersion"), QString("0.0.0.0"));
    QCOMPARE(strings.value("OriginalFilename"), QString("Zorvel.scr"));
    QCOMPARE(strings.value("ProductName"), QString("Zorvel"));
    for (const char *key : {"CompanyName", "FileDescription", "InternalName", "LegalCopyright"}) {
        QVERIFY2(strings.contains(key), key);
        QCOMPARE(strings.value(key), QString());
    }
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void iconIsUpToDate()
    {
        // The committed icon is what the generator draws now.
        QTemporaryDir dir;
        const QString fresh = dir.filePath("fresh.ico");
        QCOMPARE(ProgramRun().run(QStringLiteral(ZORVEL_ICONGEN), {fresh}), 0);
        QFile a(fresh), b(resources + "/zorvel.ico");
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QVERIFY2(a.readAll() == b.readAll(), "regenerate with: cmake --build build --target zorvel_icon");
    }

    void iconFile()
    {
        QFile f(resources + "/zorvel.ico");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray d = f.readAll();
        QCOMPARE(u16(d, 2), quint16(1));
        QCOMPARE(int(u16(d, 4)), expectedIcons.size());
        for (int k = 0; k < expectedIcons.size(); ++k) {
            const int e = 6 + 16 * k;
            const int n = quint8(d[e]);
            QCOMPARE((IconEntry{n, int(quint8(d[e + 1])), int(u16(d, e + 6))}), expectedIcons[k]);
            // The image itself: a 32-bit DIB of that size, opaque.
            const QByteArray image = d.mid(int(u32(d, e + 12)), int(u32(d, e + 8)));
            QCOMPARE(int(u32(image, 4)), n);
            QCOMPARE(int(u32(image, 8)), 2 * n);
            QCOMPARE(int(u16(image, 14)), 32);
            QCOMPARE(quint8(image[40 + 3]), quint8(0xff));
        }
    }

    void compiledResources()
    {
        const QString windres = QStandardPaths::findExecutable("x86_64-w64-mingw32-windres");
        if (windres.isEmpty())
            QSKIP("x86_64-w64-mingw32-windres is not installed");
        QTemporaryDir dir;
        const QString res = dir.filePath("zorvel.res");
        ProgramRun compile;
        compile.workingDirectory = resources;
        compile.mergeErrors = true;
        QVERIFY2(compile.run(windres, {"-O", "res", "-i", "zorvel.rc", "-o", res}) == 0,
                 compile.output.constData());
        QFile f(res);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QVector<Resource> all = parseRes(f.readAll());

        int icons = 0;
        const Resource *group = nullptr, *version = nullptr;
        for (const Resource &r : all) {
            icons += r.type == 3;
            if (r.type == 14 && r.name == QLatin1String("IDI_ICON1"))
                group = &r;
            if (r.type == 16)
                version = &r;
        }
        QVERIFY2(group, "no icon group named IDI_ICON1");
        QVERIFY(version);
        checkIconsAndVersion(icons, group->data, version->data);
    }

    // The program itself, as the Windows build links it: a GUI program that needs
    // nothing beside it but Windows' own DLLs, with the same resources.
    void linkedProgram()
    {
#ifndef ZORVEL_WINDOWS_EXE
        QSKIP("no Windows build of Zorvel.scr to look at (scripts/windows.sh makes one)");
#else
        const QString exe = QStringLiteral(ZORVEL_WINDOWS_EXE);
        ProgramRun tool;
        QCOMPARE(tool.run("x86_64-w64-mingw32-objdump", {"-p", exe}), 0);
        const QString headers = tool.text();
        QVERIFY2(headers.contains(QRegularExpression("Subsystem\\s+00000002\\s+\\(Windows GUI\\)")),
                 "not a GUI program");
        QStringList imports;
        const QRegularExpression dll("DLL Name: (\\S+)");
        for (auto it = dll.globalMatch(headers); it.hasNext();)
            imports << it.next().captured(1).toLower();
        QVERIFY(!imports.isEmpty());
        for (const QString &name : imports)
            QVERIFY2(windowsDlls.contains(name), qPrintable(name + " is not one of Windows' own DLLs"));

        // icoutils reads the resources out of the program.
        QCOMPARE(tool.run("wrestool", {"-l", "--type=3", exe}), 0);
        const int icons = tool.text().split('\n', Qt::SkipEmptyParts).size();
        QCOMPARE(tool.run("wrestool", {"-x", "--raw", "--type=14", "--name=IDI_ICON1", exe}), 0);
        const QByteArray groupData = tool.output;
        QVERIFY2(!groupData.isEmpty(), "no icon group named IDI_ICON1");
        QCOMPARE(tool.run("wrestool", {"-x", "--raw", "--type=16", exe}), 0);
        const QByteArray versionData = tool.output;
        QVERIFY(!versionData.isEmpty());
        checkIconsAndVersion(icons, groupData, versionData);
#endif
    }
};

QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
