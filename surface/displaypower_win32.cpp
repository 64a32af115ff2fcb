#include "displaypower.h"
#include "nativeresult.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstring>
#include <windows.h>

namespace {

// One surface's registration for the console display's state, sent to its
// window as WM_POWERBROADCAST: 0 off, 1 on, 2 dimmed.
class Watch : public QObject, public QAbstractNativeEventFilter
{
public:
    Watch(QWidget *surface, QTimer *frameTimer)
        : QObject(surface)
        , surface(surface)
        , frameTimer(frameTimer)
    {
        surface->installEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~Watch() override
    {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        unregister();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == surface) {
            if (event->type() == QEvent::Show)
                registerFor(HWND(surface->window()->winId()));
            else if (event->type() == QEvent::Hide)
                unregister();
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, NativeResult *) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        if (!window || msg->hwnd != window || msg->message != WM_POWERBROADCAST
            || msg->wParam != PBT_POWERSETTINGCHANGE || !msg->lParam)
            return false;
        const auto *setting = reinterpret_cast<const POWERBROADCAST_SETTING *>(msg->lParam);
        if (!IsEqualGUID(setting->PowerSetting, GUID_CONSOLE_DISPLAY_STATE)
            || setting->DataLength < sizeof(DWORD))
            return false;
        DWORD state;
        std::memcpy(&state, setting->Data, sizeof state);
        setDisplayOn(state != 0);
        // Left to the toolkit as well, which repaints its windows when they come back.
        return false;
    }

private:
    void registerFor(HWND hwnd)
    {
        if (hwnd == window)
            return;
        unregister();
        window = hwnd;
        // Windows answers at once with the display's present state.
        registered = RegisterPowerSettingNotification(hwnd, &GUID_CONSOLE_DISPLAY_STATE,
                                                      DEVICE_NOTIFY_WINDOW_HANDLE);
    }

    void unregister()
    {
        if (registered)
            UnregisterPowerSettingNotification(registered);
        registered = nullptr;
        window = nullptr;
        // Nobody tells a hidden window about the display any more: it must not
        // stay paused on the last word it heard.
        setDisplayOn(true);
    }

    void setDisplayOn(bool on)
    {
        // The timer is a sibling, which may be gone first when the surface goes.
        if (!frameTimer)
            return;
        if (!on && frameTimer->isActive()) {
            frameTimer->stop();
            paused = true;
        } else if (on && paused) {
            // A fresh interval: one frame period to the next frame, and no burst for
            // the time it stood.
            frameTimer->start();
            paused = false;
        }
    }

    QWidget *const surface;
    const QPointer<QTimer> frameTimer;
    HPOWERNOTIFY registered = nullptr;
    HWND window = nullptr;
    bool paused = false;
};

} // namespace

namespace DisplayPower {

void follow(QWidget *surface, QTimer *frameTimer)
{
    new Watch(surface, frameTimer);
}

} // namespace DisplayPower
