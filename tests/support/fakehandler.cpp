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
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    oldPath = qgetenv("PATH");
    qputenv("PATH", dir.path().toLocal8Bit() + ':' + oldPath);
    return true;
}

FakeHandler::~FakeHandler()
{
    if (!oldPath.isNull())
        qputenv("PATH", oldPath);
}

QStringList FakeHandler::opened() const
{
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}
