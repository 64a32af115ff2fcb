#pragma once

#include "xserver.h"

#include <QByteArray>
#include <QProcess>
#include <QRect>
#include <QRgb>

// The stand-in screen-saver host (testhost.cpp) on a private X server: a coloured
// window inside a coloured ancestor, driven one command at a time.
class TestHostProcess
{
public:
    explicit TestHostProcess(const XServer &x);
    ~TestHostProcess();

    // True once the host has reported its windows.
    bool started();

    // Carries out one command (see testhost.cpp); true once the server has.
    bool command(const QByteArray &line);

    quint32 ancestor = 0;
    quint32 host = 0;
    QRect area; // the host's client area on the screen
    QRgb colour = 0;

private:
    QByteArray readLine();

    QProcess process;
};
