#pragma once

#include "surfacecolumn.h"
#include "xserver.h"
#include "zorvelprocess.h"

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A Wine prefix, and the Windows Zorvel.scr (and our Win32 test host) run in it
// on a private X server. The prefix is the test program's, made by CTest before
// it starts (wineprefix.cpp) and named in ZORVEL_WINE_PREFIX, or else a temporary
// one of this program's own.
class Wine
{
public:
    Wine();
    // A prefix at `path`, made by prepare() and left in place.
    explicit Wine(const QString &path);
    ~Wine();
    Wine(const Wine &) = delete;
    Wine &operator=(const Wine &) = delete;

    // Makes the prefix (wineboot, on an X server of its own) unless it is the
    // test run's, made already; false with a message in `error`.
    bool prepare(QString *error);
    // The environment of a Windows program on `x`. The toolkit's platform
    // variable of the X11 tests would name a plugin that the Windows build lacks.
    QProcessEnvironment environment(const XServer &x) const;
    // The same, with the program asked to draw on `surface` (under Wine's llvmpipe
    // it would choose the image surface by itself).
    QProcessEnvironment environment(const XServer &x, SurfaceChoice::Surface surface) const;
    // Runs a Windows program to its end (reg, wineboot, ...); its exit code.
    int run(const XServer &x, const QStringList &command, int ms = 60000) const;
    // Ends every process of the prefix, so the next test starts on its own server.
    void stop() const;
    // Sets the logical DPI that Windows programs in the prefix see.
    bool setDpi(const XServer &x, int dpi) const;

    QString prefix() const { return path; }
    static QString loader();
    static QString zorvel() { return QStringLiteral(ZORVEL_WINDOWS_EXE); }
    // A Linux path as Windows programs in the prefix name it (drive Z: is /).
    static QString windowsPath(const QString &path);

private:
    bool made() const;

    std::unique_ptr<QTemporaryDir> dir;
    QString path;
    // The TMPDIR of its programs: wineserver keeps its socket folder there, and
    // would leave one per prefix in /tmp.
    QTemporaryDir serverTemp;
};

// While it lives, Mesa hides from the programs started what the toolkit's
// composition of OpenGL widgets needs (OpenGL 2.0, framebuffer objects by their
// ARB name), as a Windows system without a vendor's driver lacks it.
class OldOpenGL
{
public:
    OldOpenGL();
    ~OldOpenGL();
    OldOpenGL(const OldOpenGL &) = delete;
    OldOpenGL &operator=(const OldOpenGL &) = delete;
};

// What every Wine test program does: one prefix for its functions, made once, and
// no process of it left from one test function to the next.
class WineTestCase : public QObject
{
    Q_OBJECT

protected:
    Wine wine;

private slots:
    void initTestCase();
    void cleanup();
};
