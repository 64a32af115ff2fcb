#include "testhostprocess.h"

#include <QDeadlineTimer>
#include <QList>

TestHostProcess::TestHostProcess(const XServer &x)
{
    process.setProcessEnvironment(x.environment());
    process.start(QStringLiteral(TESTHOST_EXE), QStringList());
}

TestHostProcess::~TestHostProcess()
{
    process.closeWriteChannel();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool TestHostProcess::started()
{
    const QList<QByteArray> f = readLine().split(' ');
    if (f.size() != 7)
        return false;
    ancestor = f[0].toUInt();
    host = f[1].toUInt();
    area = QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt());
    colour = f[6].toUInt();
    return host != 0 && !area.isEmpty();
}

bool TestHostProcess::command(const QByteArray &line)
{
    process.write(line + '\n');
    return readLine() == "ok";
}

QByteArray TestHostProcess::readLine()
{
    QDeadlineTimer deadline(10000);
    while (!process.canReadLine() && !deadline.hasExpired())
        process.waitForReadyRead(200);
    return process.readLine().trimmed();
}
