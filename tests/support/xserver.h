#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A private X server for one end-to-end test, stopped when the object goes.
class XServer
{
public:
    ~XServer();

    // Xvfb with one screen of the given size and DPI, the DPI also as Xft.dpi.
    bool startXvfb(int width, int height, int dpi = 96, const QStringList &extraArguments = {});
    // Xorg with the dummy driver and one output, DUMMY0, of w x h.
    bool startDummy(int width, int height);
    // Xorg with the dummy driver and two outputs side by side, each w x h.
    bool startDualHead(int width, int height);
    // Makes a mode of w x h, named "WxH", known to an output of the dummy driver.
    bool addMode(const QString &output, int width, int height) const;

    QString display() const { return displayName; }
    // The test's own environment, on this server; a window id of the desktop the
    // tests run in (XSCREENSAVER_WINDOW) means nothing here and is left out.
    QProcessEnvironment environment() const;

    // Runs a client of this server (xdotool, xrandr, ...) to its end; its exit code.
    int run(const QString &program, const QStringList &arguments, QString *output = nullptr) const;
    // The root window of X screen `screen` (started with -screen N ...).
    QImage screenshot(int screen = 0) const;

private:
    bool waitForDisplay(QProcess &server);

    std::unique_ptr<QProcess> server;
    std::unique_ptr<QTemporaryDir> dir;
    QString displayName;
    // Wider than ImageMagick takes.
    bool wide = false;
};
