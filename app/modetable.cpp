#include "modetable.h"

#include <climits>

namespace ModeTable {

namespace {

bool isWindowIdOption(const QString &argument)
{
    const QString option = argument.toLower();
    return option == QLatin1String("-window-id") || option == QLatin1String("--window-id");
}

// A window id after -window-id: decimal, or hexadecimal after 0x as launchers
// write it; 0 for anything that is no int.
int windowId(const QString &text)
{
    const QString t = text.trimmed();
    if (!t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return t.toInt(nullptr, 10);
    const QString digits = t.mid(2);
    if (digits.isEmpty() || digits.size() > 8)
        return 0;
    uint id = 0;
    for (const QChar c : digits) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (c.unicode() > 0x7f || digit < 0)
            return 0;
        id = id * 16 + uint(digit);
    }
    return id <= uint(INT_MAX) ? int(id) : 0;
}

} // namespace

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

int windowIdEntry(const QStringList &arguments)
{
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (isWindowIdOption(arguments.at(i)))
            return i + 1;
    }
    return 0;
}

bool namesWindowId(const QStringList &arguments)
{
    return windowIdEntry(arguments) > 0;
}

Preview preview(const QStringList &arguments, int named)
{
    bool present = false;
    int handle = previewHandle(arguments, &present);
    // A display mode of an X11 daemon must follow its window's size; the
    // Windows preview keeps its first size. The option may stand anywhere:
    // `-root -window-id 0x...` is how embedding programs write it.
    const int idEntry = windowIdEntry(arguments);
    const bool follow = idEntry > 0;
    if (follow)
        handle = windowId(arguments.at(idEntry));
    // An option with no id after it names nothing, nor does an entry 2 that is
    // just the option itself.
    else if (present && isWindowIdOption(arguments.at(2)))
        present = false;
    // Without a handle there is nothing to draw into, unless the desktop names
    // a window (xscreensaver does, for `-root`); the named window wins over a
    // handle of 0 too.
    if ((!present || handle == 0) && named != 0)
        return {false, named, true};
    if (!present)
        return {true, 0, false};
    // A handle that names no window ends at the first check.
    return {false, handle, follow};
}

} // namespace ModeTable
