#include "programrun.h"

#include <QProcess>

int ProgramRun::run(const QString &program, const QStringList &arguments)
{
    output.clear();
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(mergeErrors ? QProcess::MergedChannels : QProcess::SeparateChannels);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        output = process.readAllStandardOutput(); // what it said before, for the message
        return -1;
    }
    output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
