#include "modetable.h"

namespace ModeTable {

Choice choose(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return {1, Mode::Configuration};
    const QString first = arguments.at(1);
    if (first.toLower() == QLatin1String("/s"))
        return {2, Mode::FullScreen};
    if (first.size() >= 2 && first.mid(1, 1).toLower() == QLatin1String("c"))
        return {3, Mode::Configuration};
    return {4, Mode::Preview};
}

int previewHandle(const QStringList &arguments, bool *present)
{
    if (present)
        *present = arguments.size() > 2;
    if (arguments.size() <= 2)
        return 0;
    return arguments.at(2).toInt(nullptr, 10);
}

bool namesWindowId(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return false;
    const QString first = arguments.at(1).toLower();
    return first == QLatin1String("-window-id") || first == QLatin1String("--window-id");
}

} // namespace ModeTable
