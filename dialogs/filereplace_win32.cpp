#include "filereplace.h"

#include <QFile>

// Windows' rename does not replace a file; links there are no user's to plant.
bool replaceFile(const QString &from, const QString &to, QString *why)
{
    QFile::remove(to);
    QFile written(from);
    if (written.rename(to))
        return true;
    *why = written.errorString();
    return false;
}
