// The real Zorvel.scr on a desktop scaled by two (QT_SCALE_FACTOR=2): full screen,
// preview in a host window and the settings dialog's preview. Each window must be
// filled by the field, every image pixel a 2x2 block of device pixels of its colour.
#include "fieldoracle.h"
#include "qtdialogsettings.h"
#include "qtzorvel.h"
#include "xserver.h"

#include <QDeadlineTimer>
#include <QtTest>

namespace {

constexpr int ratio = 2;
constexpr int maxFrame = 3000;

// The device pixels of `area` read back at logical resolution; counts the blocks
// whose device pixels are not all one colour.
QImage logicalView(const QImage &shot, const QRect &area, int *mixedBlocks)
{
    QImage view(area.width() / ratio, area.height() / ratio, QImage::Format_RGB32);
    *mixedBlocks = 0;
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x) {
            const QRgb c = shot.pixel(area.x() + ratio * x, area.y() + ratio * y);
            for (int dy = 0; dy < ratio; ++dy)
                for (int dx = 0; dx < ratio; ++dx)
                    if (shot.pixel(area.x() + ratio * x + dx, area.y() + ratio * y + dy) != c) {
                        ++*mixedBlocks;
                        dx = dy = ratio;
                    }
            view.setPixel(x, y, c);
        }
    return view;
}

// Waits until `deviceArea` shows a whole frame of a widget of its logical size.
bool waitForScaledField(const XServer &x, const QRect &deviceArea, QByteArray *why, const QString &shotName)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        QTest::qWait(attempt == 0 ? 1500 : 500);
        const QImage shot = x.screenshot();
        if (shot.isNull())
            continue;
        if (qEnvironmentVariableIsSet("ZORVEL_TEST_SHOTS"))
            shot.save(qEnvironmentVariable("ZORVEL_TEST_SHOTS") + "/" + shotName + ".png");
        int mixed = 0;
        const QImage view = logicalView(shot, deviceArea, &mixed);
        const FieldOracle::Match match = FieldOracle::findFrame(view, view.rect(), maxFrame);
        *why = QByteArray::number(mixed) + " blocks of mixed colours; best candidate: "
            + QByteArray::number(match.mismatches) + " pixels differ";
        if (match.found && mixed == 0)
            return true;
    }
    return false;
}

// The stand-in host of the preview tests (tests/hostpreview/testhost.cpp).
class TestHost
{
public:
    explicit TestHost(const XServer &x)
    {
        process.setProcessEnvironment(x.environment());
        process.start(QStringLiteral(TESTHOST_EXE), QStringList());
    }
    ~TestHost()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool started()
    {
        QDeadlineTimer deadline(10000);
        while (!process.canReadLine() && !deadline.hasExpired())
            process.waitForReadyRead(200);
        const QList<QByteArray> f = process.readLine().trimmed().split(' ');
        if (f.size() != 7)
            return false;
        host = f[1].toUInt();
        area = QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt());
        return host != 0 && !area.isEmpty();
    }
    quint32 host = 0;
    QRect area; // the host's client area on the screen, in device pixels

private:
    QProcess process;
};

// Sets the variable for the processes started while it lives.
struct ScaledDesktop
{
    ScaledDesktop() { qputenv("QT_SCALE_FACTOR", QByteArray::number(ratio)); }
    ~ScaledDesktop() { qunsetenv("QT_SCALE_FACTOR"); }
};

} // namespace

class TestHighDpi : public QObject
{
    Q_OBJECT

private slots:
    void fullScreen()
    {
        XServer x;
        QVERIFY(x.startXvfb(640, 480));
        ScaledDesktop scaled;
        ZorvelProcess zorvel(x, {"/s"});
        QVERIFY(zorvel.started());
        QByteArray why;
        QVERIFY2(waitForScaledField(x, QRect(0, 0, 640, 480), &why, "highdpi-fullscreen"), why);
        QCOMPARE(x.run("xdotool", {"key", "space"}), 0);
        QVERIFY(zorvel.waitForExit(5000));
        QCOMPARE(zorvel.exitCode(), 0);
    }

    void preview()
    {
        XServer x;
        QVERIFY(x.startXvfb(320, 260));
        TestHost host(x);
        QVERIFY(host.started());
        ScaledDesktop scaled;
        ZorvelProcess zorvel(x, {"/p", QString::number(host.host)});
        QVERIFY(zorvel.started());
        QByteArray why;
        QVERIFY2(waitForScaledField(x, host.area, &why, "highdpi-preview"), why);
        QVERIFY(zorvel.running());
    }

    void settingsDialog()
    {
        // The dialog built here, unscaled and at the same DPI, has the logical layout.
        QtDialogSettings twin(nullptr);
        twin.show();
        QVERIFY(QTest::qWaitForWindowExposed(&twin));
        const QtZorvel *twinPreview = twin.findChild<QtZorvel *>();
        QVERIFY(twinPreview);
        const QRect logical(twinPreview->mapTo(&twin, QPoint(0, 0)), twinPreview->size());

        XServer x;
        QVERIFY(x.startXvfb(1280, 1024, twin.logicalDpiX()));
        ScaledDesktop scaled;
        ZorvelProcess zorvel(x, {"/c"});
        QVERIFY(zorvel.started());
        QString id;
        QCOMPARE(x.run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Settings$"}, &id), 0);
        id = id.split('\n', Qt::SkipEmptyParts).value(0);
        QString geometry;
        QCOMPARE(x.run("xdotool", {"getwindowgeometry", "--shell", id}, &geometry), 0);
        QMap<QString, int> g;
        for (const QString &line : geometry.split('\n', Qt::SkipEmptyParts))
            g.insert(line.section('=', 0, 0), line.section('=', 1).toInt());
        QCOMPARE(QSize(g.value("WIDTH"), g.value("HEIGHT")), twin.size() * ratio);
        const QRect device(g.value("X") + logical.x() * ratio, g.value("Y") + logical.y() * ratio,
                           logical.width() * ratio, logical.height() * ratio);
        QByteArray why;
        QVERIFY2(waitForScaledField(x, device, &why, "highdpi-settings"), why);
        QCOMPARE(x.run("xdotool", {"windowfocus", id}), 0);
        QCOMPARE(x.run("xdotool", {"key", "Escape"}), 0);
        QVERIFY(zorvel.waitForExit(5000));
        QCOMPARE(zorvel.exitCode(), 0);
    }
};

QTEST_MAIN(TestHighDpi)
#include "tst_highdpi.moc"
