#include "idlesignal.h"

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QSocketNotifier>
#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>
#include <wayland-client.h>

namespace {

volatile std::sig_atomic_t together = 0;

// Async-signal-safe: a kill, then the signal's own default action.
void endBoth(int signal)
{
    if (together > 0) {
        ::kill(pid_t(together), SIGTERM);
        // A full screen resting while the displays are off takes it only then.
        ::kill(pid_t(together), SIGCONT);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The compositor's idle protocols, on a connection of our own: the waiting process
// has no window and no toolkit platform. ext-idle-notify-v1 where the compositor
// has it (wlroots, KDE Plasma 6); KDE's older protocol where it has only that
// (sway before 1.8, Plasma 5).
class WaylandIdle : public IdleSignal
{
public:
    static std::unique_ptr<WaylandIdle> connect(quint32 milliseconds, QString *how)
    {
        std::unique_ptr<WaylandIdle> made(new WaylandIdle);
        made->display = wl_display_connect(nullptr);
        if (!made->display)
            return nullptr;
        made->registry = wl_display_get_registry(made->display);
        wl_registry_add_listener(made->registry, &registryListener, made.get());
        if (wl_display_roundtrip(made->display) < 0 || !made->seat)
            return nullptr;
        if (made->notifier) {
            made->notification = ext_idle_notifier_v1_get_idle_notification(
                made->notifier, milliseconds, made->seat);
            ext_idle_notification_v1_add_listener(made->notification, &notificationListener,
                                                  made.get());
            *how = QStringLiteral("ext-idle-notify-v1");
        } else if (made->kdeIdle) {
            made->kdeTimeout =
                org_kde_kwin_idle_get_idle_timeout(made->kdeIdle, made->seat, milliseconds);
            org_kde_kwin_idle_timeout_add_listener(made->kdeTimeout, &kdeTimeoutListener,
                                                   made.get());
            *how = QStringLiteral("org_kde_kwin_idle");
        } else {
            return nullptr;
        }
        if (wl_display_flush(made->display) < 0)
            return nullptr;
        made->readable = std::make_unique<QSocketNotifier>(wl_display_get_fd(made->display),
                                                           QSocketNotifier::Read);
        QObject::connect(made->readable.get(), &QSocketNotifier::activated, made.get(),
                         [raw = made.get()] { raw->dispatch(); });
        return made;
    }

    ~WaylandIdle() override
    {
        readable.reset();
        if (notification)
            ext_idle_notification_v1_destroy(notification);
        if (kdeTimeout)
            org_kde_kwin_idle_timeout_release(kdeTimeout);
        if (notifier)
            ext_idle_notifier_v1_destroy(notifier);
        if (kdeIdle)
            org_kde_kwin_idle_destroy(kdeIdle);
        if (seat)
            wl_seat_destroy(seat);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }

private:
    WaylandIdle() = default;

    void dispatch()
    {
        // Readable: the read does not block. An error is the compositor gone.
        if (wl_display_dispatch(display) < 0 || wl_display_flush(display) < 0) {
            readable->setEnabled(false);
            emit lost();
        }
    }

    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface,
                       uint32_t)
    {
        auto *self = static_cast<WaylandIdle *>(data);
        // The first seat: a desktop session has one, and idle counts its input.
        if (!self->seat && std::strcmp(interface, wl_seat_interface.name) == 0)
            self->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0)
            self->notifier = static_cast<ext_idle_notifier_v1 *>(
                wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
        else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0)
            self->kdeIdle = static_cast<org_kde_kwin_idle *>(
                wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
    }
    static void globalRemove(void *, wl_registry *, uint32_t) {}
    static void idle(void *data, ext_idle_notification_v1 *)
    {
        emit static_cast<WaylandIdle *>(data)->idled();
    }
    static void resumed(void *, ext_idle_notification_v1 *) {}
    static void kdeIdleNow(void *data, org_kde_kwin_idle_timeout *)
    {
        emit static_cast<WaylandIdle *>(data)->idled();
    }
    static void kdeResumed(void *, org_kde_kwin_idle_timeout *) {}

    static constexpr wl_registry_listener registryListener{global, globalRemove};
    static constexpr ext_idle_notification_v1_listener notificationListener{idle, resumed};
    static constexpr org_kde_kwin_idle_timeout_listener kdeTimeoutListener{kdeIdleNow, kdeResumed};

    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_seat *seat = nullptr;
    ext_idle_notifier_v1 *notifier = nullptr;
    org_kde_kwin_idle *kdeIdle = nullptr;
    ext_idle_notification_v1 *notification = nullptr;
    org_kde_kwin_idle_timeout *kdeTimeout = nullptr;
    std::unique_ptr<QSocketNotifier> readable;
};

// GNOME's compositor offers neither protocol; its idle monitor on the session bus
// says the same. An idle watch fires once per idle period, and the user-active watch
// that follows it once the user is back. GNOME keeps its inhibitors (a video playing,
// through the portal) in the session manager, which the idle monitor does not ask:
// asked here, and again as an inhibitor goes.
class MutterIdle : public IdleSignal
{
    Q_OBJECT

public:
    static std::unique_ptr<MutterIdle> connect(quint32 milliseconds)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return nullptr;
        std::unique_ptr<MutterIdle> made(new MutterIdle(bus));
        if (!made->monitor.isValid())
            return nullptr;
        if (!bus.connect(service(), path(), interface(), QStringLiteral("WatchFired"), made.get(),
                         SLOT(slotFired(uint))))
            return nullptr;
        bus.connect(sessionService(), sessionPath(), sessionService(), QStringLiteral("InhibitorRemoved"),
                    made.get(), SLOT(slotMayShow()));
        // GNOME's blank turns the displays off through Mutter: a full screen that no
        // one can see rests until they are on again.
        bus.connect(displayService(), displayPath(), QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("PropertiesChanged"), made.get(),
                    SLOT(slotDisplay(QString, QVariantMap, QStringList)));
        const QDBusReply<uint> idle =
            made->monitor.call(QStringLiteral("AddIdleWatch"), quint64(milliseconds));
        if (!idle.isValid())
            return nullptr;
        made->idleWatch = idle.value();
        return made;
    }

private slots:
    void slotFired(uint watch)
    {
        if (watch == idleWatch) {
            // Asked for now, so that it fires on the input that ends this idle period.
            const QDBusReply<uint> active = monitor.call(QStringLiteral("AddUserActiveWatch"));
            activeWatch = active.isValid() ? active.value() : 0;
            idle = true;
            slotMayShow();
        } else if (watch == activeWatch) {
            idle = false;
            shown = false;
        }
    }

    void slotDisplay(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        const QVariant mode = changed.value(QStringLiteral("PowerSaveMode"));
        if (interface == displayService() && mode.isValid())
            emit displayAsleep(mode.toInt() != 0);
    }

    void slotMayShow()
    {
        if (!idle || shown || inhibited())
            return;
        shown = true;
        emit idled();
    }

private:
    explicit MutterIdle(const QDBusConnection &bus)
        : monitor(service(), path(), interface(), bus)
    {
    }
    static QString service() { return QStringLiteral("org.gnome.Mutter.IdleMonitor"); }
    static QString path() { return QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"); }
    static QString interface() { return QStringLiteral("org.gnome.Mutter.IdleMonitor"); }
    static QString sessionService() { return QStringLiteral("org.gnome.SessionManager"); }
    static QString displayService() { return QStringLiteral("org.gnome.Mutter.DisplayConfig"); }
    static QString displayPath() { return QStringLiteral("/org/gnome/Mutter/DisplayConfig"); }
    static QString sessionPath() { return QStringLiteral("/org/gnome/SessionManager"); }

    // Whether something holds off the session's idleness (gnome-session's flag 8);
    // without a session manager nothing does.
    bool inhibited()
    {
        QDBusMessage ask = QDBusMessage::createMethodCall(sessionService(), sessionPath(),
                                                          sessionService(), QStringLiteral("IsInhibited"));
        ask << 8u;
        const QDBusReply<bool> held = monitor.connection().call(ask);
        return held.isValid() && held.value();
    }

    QDBusInterface monitor;
    uint idleWatch = 0;
    uint activeWatch = 0;
    bool idle = false;  // the idle watch fired, and no input came since
    bool shown = false; // full screen was asked for in this idle period
};

} // namespace

void IdleSignal::endTogether(qint64 child)
{
    together = std::sig_atomic_t(child);
    static const bool installed = [] {
        struct sigaction action = {};
        action.sa_handler = endBoth;
        sigemptyset(&action.sa_mask);
        for (int signal : {SIGTERM, SIGHUP, SIGINT})
            sigaction(signal, &action, nullptr);
        return true;
    }();
    Q_UNUSED(installed)
}

void IdleSignal::endWithParent()
{
    const QByteArray parent = qgetenv("ZORVEL_IDLE_PARENT");
    if (parent.isEmpty())
        return;
    // Not for what this process starts in turn.
    qunsetenv("ZORVEL_IDLE_PARENT");
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Gone already, before the line above.
    if (QByteArray::number(qint64(::getppid())) != parent)
        std::raise(SIGTERM);
}

void IdleSignal::rest(qint64 child, bool resting)
{
    if (child > 0)
        ::kill(pid_t(child), resting ? SIGSTOP : SIGCONT);
}

std::unique_ptr<IdleSignal> IdleSignal::forSession(quint32 milliseconds, QString *how,
                                                   QString *none, bool *elsewhere)
{
    *elsewhere = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (*elsewhere) {
        *none = QStringLiteral("this is no Wayland session; under X11 the screen saver "
                               "(xscreensaver, MATE's or XFCE's) starts Zorvel");
        return nullptr;
    }
    if (auto wayland = WaylandIdle::connect(milliseconds, how))
        return wayland;
    if (auto mutter = MutterIdle::connect(milliseconds)) {
        *how = QStringLiteral("org.gnome.Mutter.IdleMonitor");
        return mutter;
    }
    *none = QStringLiteral("this Wayland session offers no idle signal (ext-idle-notify-v1, "
                           "KDE's idle protocol or GNOME's org.gnome.Mutter.IdleMonitor)");
    return nullptr;
}

#include "idlesignal_unix.moc"
