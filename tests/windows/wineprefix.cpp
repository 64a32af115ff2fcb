// The Wine prefix of one Wine test program (a CTest fixture):
//   zorvel_wineprefix make PATH     a fresh prefix at PATH (wineboot --init)
//   zorvel_wineprefix remove PATH   its processes ended, PATH removed
#include "wine.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString verb = arguments.value(1), path = arguments.value(2);
    if (arguments.size() != 3 || (verb != "make" && verb != "remove") || !QDir::isAbsolutePath(path)) {
        std::fprintf(stderr, "usage: zorvel_wineprefix make|remove ABSOLUTE-PATH\n");
        return 2;
    }
    {
        const Wine wine(path);
        wine.stop();
    }
    QDir(path).removeRecursively();
    if (verb == "remove")
        return 0;
    Wine wine(path);
    QString error;
    if (!wine.prepare(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
