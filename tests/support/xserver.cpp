#include "xserver.h"

#include "programrun.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

XServer::~XServer()
{
    if (server && server->state() != QProcess::NotRunning) {
        server->terminate();
        if (!server->waitForFinished(5000)) {
            server->kill();
            server->waitForFinished(2000);
        }
    }
}

bool XServer::waitForDisplay(QProcess &proc)
{
    // -displayfd 1: the server writes its display number to standard output once it
    // accepts clients.
    QByteArray line;
    QDeadlineTimer deadline(20000);
    while (!line.contains('\n') && !deadline.hasExpired()) {
        if (!proc.waitForReadyRead(200) && proc.state() == QProcess::NotRunning)
            return false;
        line += proc.readAllStandardOutput();
    }
    bool ok = false;
    const int number = line.trimmed().toInt(&ok);
    if (!ok)
        return false;
    displayName = QStringLiteral(":%1").arg(number);
    return true;
}

bool XServer::startXvfb(int width, int height, int dpi, const QStringList &extraArguments)
{
    server = std::make_unique<QProcess>();
    server->setProcessChannelMode(QProcess::SeparateChannels);
    wide = width > 16384;
    const QStringList arguments =
        QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                    QStringLiteral("-dpi"), QString::number(dpi), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-noreset")}
        + extraArguments;
    server->start(QStringLiteral("Xvfb"), arguments);
    if (!server->waitForStarted(10000) || !waitForDisplay(*server))
        return false;
    // A desktop states its DPI as Xft.dpi. Qt 6 takes nothing else (without it, 96),
    // and Qt 5 prefers it to the screen's size: with it, both meet the same DPI.
    return dpi == 96
        || run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-format"),
                                         QStringLiteral("RESOURCE_MANAGER"), QStringLiteral("8s"),
                                         QStringLiteral("-set"), QStringLiteral("RESOURCE_MANAGER"),
                                         QStringLiteral("Xft.dpi:\t%1\n").arg(dpi)})
        == 0;
}

namespace {

// The timings of a mode with a little blanking; the driver takes pixel clocks from
// 11 MHz up, 60 Hz where that is more.
QStringList modeTimings(int width, int height)
{
    return {QString::number(std::max(12.0, (width + 48) * (height + 6) * 60 / 1e6), 'f', 2),
            QString::number(width), QString::number(width + 16), QString::number(width + 32),
            QString::number(width + 48), QString::number(height), QString::number(height + 2),
            QString::number(height + 4), QString::number(height + 6)};
}

} // namespace

bool XServer::startDummy(int width, int height)
{
    dir = std::make_unique<QTemporaryDir>();
    const QString config = dir->filePath(QStringLiteral("xorg.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The dummy driver's outputs are real RandR outputs, which the toolkit
    // reports as separate screens once they are placed side by side.
    file.write(QStringLiteral(
                   "Section \"Device\"\n"
                   "  Identifier \"dummy\"\n"
                   "  Driver \"dummy\"\n"
                   "  VideoRam 256000\n"
                   "EndSection\n"
                   "Section \"Monitor\"\n"
                   "  Identifier \"monitor\"\n"
                   "  HorizSync 5.0-1000.0\n"
                   "  VertRefresh 5.0-200.0\n"
                   "  Modeline \"%3x%4\" %5\n"
                   "EndSection\n"
                   "Section \"Screen\"\n"
                   "  Identifier \"screen\"\n"
                   "  Device \"dummy\"\n"
                   "  Monitor \"monitor\"\n"
                   "  DefaultDepth 24\n"
                   "  SubSection \"Display\"\n"
                   "    Depth 24\n"
                   "    Modes \"%3x%4\"\n"
                   "    Virtual %1 %2\n"
                   "  EndSubSection\n"
                   "EndSection\n")
                   .arg(width * 2)
                   .arg(height)
                   .arg(width)
                   .arg(height)
                   .arg(modeTimings(width, height).join(' '))
                   .toUtf8());
    file.close();
    server = std::make_unique<QProcess>();
    server->start(QStringLiteral("Xorg"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-config"),
                   config, QStringLiteral("-configdir"), dir->path(), QStringLiteral("-logfile"),
                   dir->filePath(QStringLiteral("xorg.log")), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-noreset"),
                   QStringLiteral("-novtswitch"), QStringLiteral("-sharevts")});
    return server->waitForStarted(10000) && waitForDisplay(*server);
}

bool XServer::startDualHead(int width, int height)
{
    // Outputs start as DUMMY0 alone; the second is switched on beside it here.
    if (!startDummy(width, height))
        return false;
    const QString mode = QStringLiteral("%1x%2").arg(width).arg(height);
    return run(QStringLiteral("xrandr"), {QStringLiteral("--addmode"), QStringLiteral("DUMMY1"), mode}) == 0
        && run(QStringLiteral("xrandr"),
               {QStringLiteral("--output"), QStringLiteral("DUMMY1"), QStringLiteral("--mode"), mode,
                QStringLiteral("--pos"), QStringLiteral("%1x0").arg(width)})
        == 0
        // A full query re-probes the outputs; without it the toolkit still finds
        // the second one disconnected.
        && run(QStringLiteral("xrandr"), {QStringLiteral("--query")}) == 0;
}

bool XServer::addMode(const QString &output, int width, int height) const
{
    const QString mode = QStringLiteral("%1x%2").arg(width).arg(height);
    // The mode may be known already (from the configuration, or another output).
    run(QStringLiteral("xrandr"), QStringList{QStringLiteral("--newmode"), mode} + modeTimings(width, height));
    return run(QStringLiteral("xrandr"), {QStringLiteral("--addmode"), output, mode}) == 0;
}

QProcessEnvironment XServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), displayName);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("XSCREENSAVER_WINDOW"));
    return env;
}

int XServer::run(const QString &program, const QStringList &arguments, QString *output) const
{
    ProgramRun client;
    client.environment = environment();
    client.timeoutMs = 20000;
    const int code = client.run(program, arguments);
    if (output)
        *output = client.text();
    return code;
}

namespace {

// The root window of a screen of 24 bits or more, straight from the server (GetImage);
// a null image for other depths or when the server cannot be reached.
QImage rootImage(const QString &display)
{
    xcb_connection_t *c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    QImage shot;
    if (!xcb_connection_has_error(c)) {
        int wanted = 0;
        const QStringList parts = display.split('.');
        if (parts.size() == 2)
            wanted = parts.at(1).toInt();
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int k = 0; k < wanted && it.rem; ++k)
            xcb_screen_next(&it);
        const xcb_screen_t *root = it.data;
        xcb_get_image_reply_t *reply = root->root_depth < 24 ? nullptr : xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root->root, 0, 0, root->width_in_pixels,
                          root->height_in_pixels, ~0u),
            nullptr);
        const int w = root->width_in_pixels, h = root->height_in_pixels;
        if (reply && xcb_get_image_data_length(reply) >= w * h * 4) {
            shot = QImage(w, h, QImage::Format_RGB32);
            const uint8_t *data = xcb_get_image_data(reply);
            for (int y = 0; y < h; ++y)
                std::memcpy(shot.scanLine(y), data + size_t(y) * w * 4, size_t(w) * 4);
        }
        std::free(reply);
    }
    xcb_disconnect(c);
    return shot;
}

} // namespace

QImage XServer::screenshot(int screen) const
{
    // ImageMagick, as Debian configures it, refuses images more than 16384 pixels
    // wide: such a screen is read from the server directly.
    const QString display = screen != 0 ? QStringLiteral("%1.%2").arg(displayName).arg(screen)
                                        : displayName;
    if (wide)
        return rootImage(display);
    ProgramRun grab;
    grab.environment = environment();
    grab.environment.insert(QStringLiteral("DISPLAY"), display);
    grab.timeoutMs = 20000;
    grab.run(QStringLiteral("import"),
             {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    return QImage::fromData(grab.output, "PNG").convertToFormat(QImage::Format_RGB32);
}
