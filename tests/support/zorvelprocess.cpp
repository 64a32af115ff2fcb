#include "zorvelprocess.h"

namespace {

QProcessEnvironment withExtra(QProcessEnvironment environment, const QProcessEnvironment &extra)
{
    for (const QString &name : extra.keys())
        environment.insert(name, extra.value(name));
    return environment;
}

} // namespace

ZorvelProcess::ZorvelProcess(const XServer &x, const QStringList &arguments,
                             const QString &executable)
    : ZorvelProcess(x.environment(), executable, arguments)
{
}

ZorvelProcess::ZorvelProcess(const XServer &x, const QStringList &arguments,
                             const QProcessEnvironment &extra, const QString &executable)
    : ZorvelProcess(withExtra(x.environment(), extra), executable, arguments)
{
}

ZorvelProcess::ZorvelProcess(const QProcessEnvironment &environment, const QString &program,
                             const QStringList &arguments)
{
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
}

ZorvelProcess::~ZorvelProcess()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool ZorvelProcess::started()
{
    return process.waitForStarted(10000);
}

bool ZorvelProcess::waitForExit(int ms)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    return process.waitForFinished(ms);
}

QString ZorvelProcess::errorOutput()
{
    errors += process.readAllStandardError();
    return QString::fromLocal8Bit(errors);
}
