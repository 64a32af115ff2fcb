#include "fakehandler.h"

#include <QFile>

bool FakeHandler::install()
{
    if (!dir.isValid())
        return false;
    record = dir.filePath("opened.txt");
    QFile script(dir.filePath("xdg-open"));
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write(QString("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(record).toUtf8());
    script.close();
    return script.setPermissions(script.permissions() | QFile::ExeOwner);
}

QByteArray FakeHandler::searchPath() const
{
    return QFile::encodeName(dir.path()) + ':' + qgetenv("PATH");
}

QProcessEnvironment FakeHandler::environment() const
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QString::fromLocal8Bit(searchPath()));
    return env;
}

QStringList FakeHandler::opened() const
{
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Every line counts, an empty one too (a request with an empty argument).
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
