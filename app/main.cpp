#include "hostwindow.h"
#include "modetable.h"
#include "qt2.h"
#include "qtdialogsettings.h"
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

} // namespace

int main(int argc, char *argv[])
{
    keepOffAutolaunchedBuses();
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    std::unique_ptr<QtDialogSettings> settingsDialog;
    std::unique_ptr<ScreenCover> fullScreenWindows;
    std::unique_ptr<Qt2> preview;

    switch (ModeTable::choose(arguments).mode) {
    case ModeTable::Mode::FullScreen:
        fullScreenWindows = std::make_unique<ScreenCover>();
        break;
    case ModeTable::Mode::Configuration:
        settingsDialog.reset(new QtDialogSettings(nullptr));
        settingsDialog->show();
        break;
    case ModeTable::Mode::Preview: {
        int named = 0;
        HostWindow::fromEnvironment(&named);
        const ModeTable::Preview choice = ModeTable::preview(arguments, named);
        if (choice.usage) {
            std::fputs("usage: Zorvel.scr /s | /c | /p <window handle> | -root (with "
                       "XSCREENSAVER_WINDOW set)\n",
                       stderr);
            return 2;
        }
        int handle = choice.handle;
        preview = std::make_unique<Qt2>(&handle, nullptr);
        if (choice.follow)
            preview->followHost();
        preview->show();
        break;
    }
    }

    const int result = QApplication::exec();
    settingsDialog.reset();
    preview.reset();
    fullScreenWindows.reset();
    return result;
}
