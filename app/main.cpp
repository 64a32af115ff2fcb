#include "hostwindow.h"
#include "modetable.h"
#include "qt1.h"
#include "qt2.h"
#include "qtdialogsettings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSharedPointer>
#include <QVector>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// One window per screen, each moved onto its screen before it goes full screen there.
QVector<QSharedPointer<Qt1>> launchFullScreen()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const int n = std::max(1, int(screens.size()));
    QVector<QSharedPointer<Qt1>> windows(n);
    for (int i = 0; i < n; ++i) {
        windows[i] = QSharedPointer<Qt1>(new Qt1(nullptr));
        if (i < screens.size()) {
            const QRect screen = screens.at(i)->geometry();
            windows[i]->move(screen.topLeft());
            // Without a window manager nothing acts on the full-screen state;
            // the window covers its screen by itself either way.
            windows[i]->resize(screen.size());
        }
        windows[i]->showFullScreen();
    }
    return windows;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    std::unique_ptr<QtDialogSettings> settingsDialog;
    QVector<QSharedPointer<Qt1>> fullScreenWindows;
    std::unique_ptr<Qt2> preview;

    switch (ModeTable::choose(arguments).mode) {
    case ModeTable::Mode::FullScreen:
        fullScreenWindows = launchFullScreen();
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
        if ((!present || handle == 0) && HostWindow::fromEnvironment(&named))
            handle = named;
        else if (!present) {
            std::fputs("usage: Zorvel.scr /s | /c | /p <window handle> | -root (with "
                       "XSCREENSAVER_WINDOW set)\n",
                       stderr);
            return 2;
        }
        preview = std::make_unique<Qt2>(&handle, nullptr);
        preview->show();
        break;
    }
    }

    const int result = QApplication::exec();
    settingsDialog.reset();
    preview.reset();
    fullScreenWindows.clear();
    return result;
}
