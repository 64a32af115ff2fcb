// The windows that draw the field, told what Windows tells them about the console
// display, in their own process: Wine sends no such notice, so this program sends
// the very message, with the real POWERBROADCAST_SETTING layout, to the window the
// notice is registered for. tst_winepower runs it, one row at a time:
//   zorvel_displaypowercheck <gl|raster> <fullscreen|preview|dialog> <case>
// and exits 0 when the case holds; otherwise 1, with the reason on stderr. The
// case "measure" is bench/displayoff.py's: it prints the process's CPU time per
// second of running with the display on, then off.
#include "qt1.h"
#include "qt2.h"
#include "qtdialogsettings.h"
#include "qtraster1.h"
#include "qtraster2.h"
#include "surfacefactory.h"
#include "zorvelprobe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>
#include <windows.h>

namespace {

enum Display : DWORD { Off = 0, On = 1, Dimmed = 2 };

// Generous: the windows draw within a frame or two, but Wine on a busy machine may
// take its time.
constexpr int patienceMs = 10000;

void sendSetting(HWND window, const GUID &setting, DWORD value)
{
    // The header's struct declares one byte of data; Windows sends DataLength of them.
    alignas(POWERBROADCAST_SETTING) unsigned char buffer[sizeof(POWERBROADCAST_SETTING) + sizeof(DWORD)] = {};
    auto *message = reinterpret_cast<POWERBROADCAST_SETTING *>(buffer);
    message->PowerSetting = setting;
    message->DataLength = sizeof value;
    std::memcpy(message->Data, &value, sizeof value);
    SendMessageW(window, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, LPARAM(buffer));
}

void sendDisplay(HWND window, Display state)
{
    sendSetting(window, GUID_CONSOLE_DISPLAY_STATE, state);
}

// Runs the event loop for `ms`.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds, asking every few milliseconds (more
// often than frames come), for at most `ms`.
bool waitFor(const std::function<bool()> &done, int ms = patienceMs)
{
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > ms)
            loop.quit();
    });
    poll.start(2);
    loop.exec();
    return done();
}

struct Scene
{
    std::unique_ptr<QWidget> window;
    QWidget *field = nullptr;
    HWND hwnd = nullptr;
    HWND host = nullptr;

    ~Scene()
    {
        window.reset();
        if (host)
            DestroyWindow(host);
    }
};

bool build(const QString &kind, Scene *scene)
{
    if (kind == "fullscreen") {
        SurfaceChoice::make<Qt1, QtRaster1>(
            qApp,
            [scene](auto made, QWidget *) {
                made->showFullScreen();
                scene->window = std::move(made);
            },
            nullptr);
        scene->field = scene->window.get();
    } else if (kind == "preview") {
        // The host's preview monitor: a plain shown window of its own class.
        scene->host = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                      0, 0, 200, 160, nullptr, nullptr, nullptr, nullptr);
        if (!scene->host)
            return false;
        const int handle = int(reinterpret_cast<std::intptr_t>(scene->host));
        SurfaceChoice::make<Qt2, QtRaster2>(
            qApp,
            [scene](auto made, QWidget *) {
                made->show();
                scene->window = std::move(made);
            },
            handle, nullptr);
        scene->field = scene->window.get();
    } else if (kind == "dialog") {
        scene->window = std::make_unique<QtDialogSettings>(nullptr);
        scene->window->show();
        scene->field = ZorvelProbe::fieldIn(*scene->window);
    } else {
        return false;
    }
    scene->hwnd = HWND(scene->window->winId());
    return scene->field != nullptr;
}

int frame(const Scene &scene)
{
    return ZorvelProbe::frame(*scene.field);
}

// The counters that one period of running shows, one after the other, as seen.
std::vector<int> framesUntil(const Scene &scene, int last)
{
    std::vector<int> seen{frame(scene)};
    waitFor([&] {
        if (frame(scene) != seen.back())
            seen.push_back(frame(scene));
        return seen.back() >= last;
    });
    return seen;
}

QByteArray listed(const std::vector<int> &frames)
{
    QByteArray text;
    for (int f : frames)
        text += QByteArray::number(f) + ' ';
    return text;
}

// Drawing: the counter moves on, one at a time.
bool keepsDrawing(const Scene &scene, QByteArray *why)
{
    const int from = frame(scene);
    const std::vector<int> seen = framesUntil(scene, from + 5);
    for (size_t i = 1; i < seen.size(); ++i) {
        if (seen[i] != seen[i - 1] + 1) {
            *why = "frames not one after another: " + listed(seen);
            return false;
        }
    }
    if (seen.back() < from + 5) {
        *why = "no frames drawn; seen " + listed(seen);
        return false;
    }
    return true;
}

bool standsStill(const Scene &scene, QByteArray *why)
{
    const int at = frame(scene);
    // Twelve frame periods.
    spin(480);
    if (frame(scene) != at) {
        *why = "frames computed while the display is off: " + QByteArray::number(at) + " to "
            + QByteArray::number(frame(scene));
        return false;
    }
    return true;
}

bool check(const QString &name, const Scene &scene, QByteArray *why)
{
    if (name == "off") {
        sendDisplay(scene.hwnd, Off);
        return standsStill(scene, why);
    }
    if (name == "on") {
        sendDisplay(scene.hwnd, Off);
        if (!standsStill(scene, why))
            return false;
        const int stopped = frame(scene);
        sendDisplay(scene.hwnd, On);
        const std::vector<int> seen = framesUntil(scene, stopped + 5);
        if (seen.size() < 2 || seen[1] != stopped + 1) {
            *why = "after the display came on, not the next frame first: " + listed(seen);
            return false;
        }
        return keepsDrawing(scene, why);
    }
    if (name == "dimmed") {
        sendDisplay(scene.hwnd, Dimmed);
        if (!keepsDrawing(scene, why))
            return false;
        // Off, then dimmed: that display is lit again.
        sendDisplay(scene.hwnd, Off);
        if (!standsStill(scene, why))
            return false;
        sendDisplay(scene.hwnd, Dimmed);
        return keepsDrawing(scene, why);
    }
    if (name == "other setting") {
        // A 0 about the power source (AC) is no word about the display.
        sendSetting(scene.hwnd, GUID_ACDC_POWER_SOURCE, 0);
        return keepsDrawing(scene, why);
    }
    if (name == "hidden") {
        // Nobody tells a window it is no longer registered for what became of the
        // display: shown again, it draws.
        sendDisplay(scene.hwnd, Off);
        scene.window->hide();
        scene.window->show();
        return keepsDrawing(scene, why);
    }
    if (name == "key") {
        sendDisplay(scene.hwnd, Off);
        if (!standsStill(scene, why))
            return false;
        // What a key press brings: the window ends the program, display off or not.
        QTimer::singleShot(0, [&scene] {
            PostMessageW(scene.hwnd, WM_KEYDOWN, VK_SPACE, 0x00390001);
            PostMessageW(scene.hwnd, WM_KEYUP, VK_SPACE, 0xc0390001);
        });
        QTimer::singleShot(patienceMs, [] { QCoreApplication::exit(3); });
        const int result = QApplication::exec();
        if (result != 0 || scene.window->isVisible()) {
            *why = "a key did not end full screen while the display is off";
            return false;
        }
        return true;
    }
    if (name == "measure") {
        const auto cpuMsPerSecond = [](int ms) {
            const auto cpu = [] {
                FILETIME created, exited, kernel, user;
                GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
                const auto ticks = [](const FILETIME &t) {
                    return (quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime;
                };
                return double(ticks(kernel) + ticks(user)) / 10000.0;
            };
            const double before = cpu();
            spin(ms);
            return (cpu() - before) * 1000.0 / ms;
        };
        spin(2000);
        const double on = cpuMsPerSecond(8000);
        sendDisplay(scene.hwnd, Off);
        const double off = cpuMsPerSecond(8000);
        std::printf("cpu ms per s: on %.2f off %.2f\n", on, off);
        std::fflush(stdout);
        return true;
    }
    *why = "no such case: " + name.toUtf8();
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        std::fputs("usage: zorvel_displaypowercheck <gl|raster> <fullscreen|preview|dialog> <case>\n",
                   stderr);
        return 2;
    }
    SurfaceChoice::setChosen(arguments.at(1) == "gl" ? SurfaceChoice::Surface::Gl
                                                     : SurfaceChoice::Surface::Image);
    Scene scene;
    QByteArray why = "could not build the window";
    bool held = build(arguments.at(2), &scene);
    // Running first, so that a pause is a pause and not a slow start.
    if (held && !waitFor([&scene] { return frame(scene) >= 2; })) {
        why = "the window never drew";
        held = false;
    }
    if (held)
        held = check(arguments.at(3), scene, &why);
    if (!held) {
        std::fprintf(stderr, "FAIL: %s\n", why.constData());
        return 1;
    }
    return 0;
}
