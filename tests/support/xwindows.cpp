#include "xwindows.h"

#include <QMap>
#include <QStringList>

QString findWindow(const XServer &x, const QString &name)
{
    QString out;
    if (x.run("xdotool", {"search", "--sync", "--onlyvisible", "--name", name}, &out) != 0)
        return QString();
    return out.split('\n', Qt::SkipEmptyParts).value(0);
}

bool windowExists(const XServer &x, const QString &id)
{
    return x.run("xwininfo", {"-id", id}) == 0;
}

QRect windowGeometry(const XServer &x, const QString &id)
{
    QString out;
    if (x.run("xdotool", {"getwindowgeometry", "--shell", id}, &out) != 0)
        return QRect();
    QMap<QString, int> v;
    for (const QString &line : out.split('\n', Qt::SkipEmptyParts))
        v.insert(line.section('=', 0, 0), line.section('=', 1).toInt());
    return QRect(v.value("X"), v.value("Y"), v.value("WIDTH"), v.value("HEIGHT"));
}

QString windowName(const XServer &x, const QString &id)
{
    QString out;
    x.run("xdotool", {"getwindowname", id}, &out);
    return out.trimmed();
}

QString windowProperty(const XServer &x, const QString &id, const QString &name)
{
    QString out;
    x.run("xprop", {"-id", id, name}, &out);
    return out;
}

QList<QRect> shownWindows(const XServer &x)
{
    QString ids;
    x.run("xdotool", {"search", "--onlyvisible", "--class", "."}, &ids);
    QList<QRect> found;
    for (const QString &id : ids.split('\n', Qt::SkipEmptyParts))
        found << windowGeometry(x, id);
    return found;
}

int click(const XServer &x, const QString &window, const QPoint &at)
{
    return x.run("xdotool", {"mousemove", "--window", window, QString::number(at.x()),
                             QString::number(at.y()), "click", "1"});
}

int pressKey(const XServer &x, const QString &window, const QString &key)
{
    if (x.run("xdotool", {"windowfocus", window}) != 0)
        return -1;
    return x.run("xdotool", {"key", key});
}
