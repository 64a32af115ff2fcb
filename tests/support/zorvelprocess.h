#pragma once

#include "xserver.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The real executable, started on a server; killed if the test leaves it running.
class ZorvelProcess
{
public:
    ZorvelProcess(const XServer &x, const QStringList &arguments,
                  const QString &executable = QStringLiteral(ZORVEL_EXE));
    // With variables of its own on top of the server's environment
    // (XSCREENSAVER_WINDOW, QT_SCALE_FACTOR, PATH, ...).
    ZorvelProcess(const XServer &x, const QStringList &arguments, const QProcessEnvironment &extra,
                  const QString &executable = QStringLiteral(ZORVEL_EXE));
    // Any program in a prepared environment (a Windows build under Wine, say).
    ZorvelProcess(const QProcessEnvironment &environment, const QString &program,
                  const QStringList &arguments);
    ~ZorvelProcess();
    ZorvelProcess(const ZorvelProcess &) = delete;
    ZorvelProcess &operator=(const ZorvelProcess &) = delete;

    bool started();
    qint64 pid() const { return process.processId(); }
    // Waits up to `ms` for the process to end; false if it is still running.
    bool waitForExit(int ms);
    int exitCode() const { return process.exitCode(); }
    bool crashed() const { return process.exitStatus() != QProcess::NormalExit; }
    bool running() const { return process.state() != QProcess::NotRunning; }
    QString errorOutput();

private:
    QProcess process;
    QByteArray errors;
};
