#include "glprobe.h"
#include "hostwindow.h"
#include "modetable.h"
#include "qt2.h"
#include "qtdialogsettings.h"
#include "qtraster2.h"
#include "screencover.h"

#include <QApplication>
#include <cstdio>
#include <memory>

namespace {

// With no session bus in the environment, the toolkit's D-Bus code autolaunches
// one (dbus-launch), and that daemon outlives us and the screen saver: one stray
// bus per display. A screen saver needs none; an address of a transport that
// does not exist makes every attempt fail at once instead. A bus that is there
// is left alone.
void keepOffAutolaunchedBuses()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

template <class Preview>
std::unique_ptr<QWidget> openPreview(int handle, bool follow)
{
    auto preview = std::make_unique<Preview>(&handle, nullptr);
    if (follow)
        preview->followHost();
    preview->show();
    return preview;
}

} // namespace

int main(int argc, char *argv[])
{
    keepOffAutolaunchedBuses();
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    std::unique_ptr<QtDialogSettings> settingsDialog;
    std::unique_ptr<ScreenCover> fullScreenWindows;
    std::unique_ptr<QWidget> preview;

    switch (ModeTable::choose(arguments).mode) {
    case ModeTable::Mode::FullScreen:
        fullScreenWindows = std::make_unique<ScreenCover>();
        break;
    case ModeTable::Mode::Configuration:
        settingsDialog.reset(new QtDialogSettings(nullptr));
        settingsDialog->show();
        break;
    case ModeTable::Mode::Preview: {
        bool present = false;
        int handle = ModeTable::previewHandle(arguments, &present);
        // Without a handle there is nothing to draw into, unless the desktop
        // names a window (xscreensaver does, for `-root`). Its settings pane
        // adds `--window-id 0x...` for the same window, which is no decimal
        // handle: the named window wins over a handle that reads as 0 then.
        int named = 0;
        // A display mode of an X11 daemon must follow its window's size; the
        // Windows preview keeps its first size.
        bool displayMode = ModeTable::namesWindowId(arguments);
        if ((!present || handle == 0) && HostWindow::fromEnvironment(&named)) {
            handle = named;
            displayMode = true;
        } else if (!present) {
            std::fputs("usage: Zorvel.scr /s | /c | /p <window handle> | -root (with "
                       "XSCREENSAVER_WINDOW set)\n",
                       stderr);
            return 2;
        }
        preview = GlProbe::rasterOnly() ? openPreview<QtRaster2>(handle, displayMode)
                                        : openPreview<Qt2>(handle, displayMode);
        break;
    }
    }

    const int result = QApplication::exec();
    settingsDialog.reset();
    preview.reset();
    fullScreenWindows.reset();
    return result;
}
