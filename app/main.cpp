#include "framelog.h"
#include "hostwindow.h"
#include "idlemode.h"
#include "idlesignal.h"
#include "modetable.h"
#include "motionchoice.h"
#include "motionsetting.h"
#include "qt2.h"
#include "qtdialogsettings.h"
#include "qtraster2.h"
#include "screencover.h"
#include "sessionbus.h"
#include "surfacefactory.h"
#include "systemmotion.h"

#include <QAccessible>
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const char *const usageLine =
    "usage: Zorvel.scr /s | /c | /p <window handle> | -root (with XSCREENSAVER_WINDOW set)\n";
// --help's, after that line.
const char *const usageMore =
    "       Zorvel.scr --idle [MINUTES]\n"
    "  /s         full screen on every screen, until a key, a button or a movement\n"
    "  /c         the settings dialog, with a live preview\n"
    "  /p HANDLE  a preview inside the host's window HANDLE\n"
    "  -root      a display mode in the window of XSCREENSAVER_WINDOW\n"
    "  --idle     in a Wayland session: full screen after MINUTES (default 3, such as\n"
    "             10 or 0.5) without input, again after each idle period\n"
    "  --calm     with any of them: the field moves at a quarter of its pace\n";

// With no session bus at all, the toolkit's D-Bus code autolaunches one
// (dbus-launch), and that daemon outlives us and the screen saver: one stray
// bus per display. A screen saver needs none; an address of a transport that
// does not exist makes every attempt fail at once instead. A bus that is there,
// named or at its usual place, is left alone.
class AutolaunchGuard
{
public:
    AutolaunchGuard()
        : active(SessionBus::wouldAutolaunch())
        , wasSet(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
    {
        if (active)
            qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }

    // Programs we start (the browser the About link opens) get the user's
    // environment back. The toolkit looks for its bus once, when accessibility
    // is first asked about, and keeps the answer, as libdbus keeps the address
    // it read: asked here, that is before the variable changes back.
    void release()
    {
        if (!active)
            return;
        QAccessible::isActive();
        if (wasSet)
            qputenv("DBUS_SESSION_BUS_ADDRESS", "");
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

private:
    const bool active;
    const bool wasSet;
};

// Every field of the process moves at the pace chosen here, before any window exists.
void chooseMotion(bool calmArgument)
{
    MotionChoice::Inputs inputs;
    inputs.calmArgument = calmArgument;
    inputs.variableSet = !qEnvironmentVariableIsEmpty("ZORVEL_MOTION");
    inputs.variable = qgetenv("ZORVEL_MOTION");
    if (!MotionChoice::variableDecides(inputs))
        inputs.systemReduced = SystemMotion::reduced();
    const MotionChoice::Choice choice = MotionChoice::choose(inputs);
    if (!choice.warning.isEmpty())
        std::fputs(choice.warning.constData(), stderr);
    MotionSetting::set(choice.motion);
}

} // namespace

int main(int argc, char *argv[])
{
    IdleSignal::endWithParent();
    QStringList given;
    for (int k = 0; k < argc; ++k)
        given << QString::fromLocal8Bit(argv[k]);
    if (given.size() == 2 && given.at(1) == QLatin1String("--help")) {
        std::fputs(usageLine, stdout);
        std::fputs(usageMore, stdout);
        return 0;
    }
    const IdleMode::Request idle = IdleMode::read(given);
    if (!idle.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(idle.error));
        return 2;
    }
    if (idle.asked)
        return IdleMode::run(argc, argv, idle);

    AutolaunchGuard busGuard;
    // Full screen ends on the twelfth motion of the pointer: every motion the window
    // system reports must count, also where a busy machine hands several over at once,
    // which the toolkit would merge into one.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QApplication application(argc, argv);
    FrameLog::startStep("toolkit started");
    busGuard.release();
    QStringList arguments = QCoreApplication::arguments();
    chooseMotion(MotionChoice::takeCalmArgument(&arguments));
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
        int named = 0;
        HostWindow::fromEnvironment(&named);
        const ModeTable::Preview choice = ModeTable::preview(arguments, named);
        if (choice.usage) {
            std::fputs(usageLine, stderr);
            return 2;
        }
        const bool follow = choice.follow;
        SurfaceChoice::make<Qt2, QtRaster2>(
            &application,
            [&preview, follow](auto made, QWidget *) {
                if (follow)
                    made->followHost();
                made->show();
                // A refused preview goes only once its twin is in the host.
                preview = std::move(made);
            },
            choice.handle, nullptr);
        break;
    }
    }

    FrameLog::startStep("windows shown");
    const int result = QApplication::exec();
    settingsDialog.reset();
    preview.reset();
    fullScreenWindows.reset();
    // Qt's Wayland platform can deadlock in its own teardown, the GUI thread and its
    // event thread each waiting on the other (seen with Qt 5.15 and 6.4 on a busy
    // machine, after the window had gone): there the process ends once its windows
    // are gone, without the toolkit's teardown. Nothing is left to write.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
