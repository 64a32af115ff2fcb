#pragma once

#include <QStringList>

// The screen-saver command line mapped to what the program does.
namespace ModeTable {

enum class Mode { Configuration, FullScreen, Preview };

struct Choice
{
    int row;   // 1 to 4, the first row whose test matched
    Mode mode;
};

// Reads entry 1 only; entry 0 is the program's path.
Choice choose(const QStringList &arguments);

// The preview row's host handle from entry 2, 0 when it is not a decimal int;
// `present` tells whether there was an entry 2 at all.
int previewHandle(const QStringList &arguments, bool *present);

// True when `-window-id` or `--window-id` stands anywhere after entry 0 with an
// entry after it: how X11 desktops hand a display mode its window, rather than a
// Windows preview. Launchers put it first or after `-root`.
bool namesWindowId(const QStringList &arguments);

// The entry that holds the id after `-window-id` or `--window-id` (the first such
// option), 0 when the arguments name no window that way.
int windowIdEntry(const QStringList &arguments);

// What the preview row does: draw into `handle`, following its size or not,
// or print usage and end with 2 when there is no window at all.
struct Preview
{
    bool usage;
    int handle;
    bool follow;
};

// `named` is the window the desktop names in the environment, 0 for none.
Preview preview(const QStringList &arguments, int named);

} // namespace ModeTable
