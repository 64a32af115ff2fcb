#include "filereplace.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

// rename() replaces in one step: another reader finds the old file or the new one,
// never none, and a link at `to` is replaced rather than written through.
bool replaceFile(const QString &from, const QString &to, QString *why)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}
