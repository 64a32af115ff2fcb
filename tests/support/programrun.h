#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A helper program (an X client, a packaging tool, a Wine command, ...) run to its
// end: the one way the tests start a program and wait for it.
struct ProgramRun
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString workingDirectory;
    int timeoutMs = 60000;
    // Standard error goes to `output` too; otherwise it is dropped.
    bool mergeErrors = false;

    // Its exit code; -1 if it did not start, crashed, or was still running after
    // timeoutMs (it is killed then).
    int run(const QString &program, const QStringList &arguments);

    QByteArray output;
    QString text() const { return QString::fromLocal8Bit(output); }
};
