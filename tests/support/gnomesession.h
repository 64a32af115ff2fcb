#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A headless GNOME compositor (mutter, Wayland only, one virtual monitor) on a session
// bus of its own, for one end-to-end test. The compositor runs as an existing
// unprivileged account; the bus lets that account and the test's own processes in.
// Its input comes through Mutter's remote-desktop interface, as a remote desktop's
// would. Stopped, with everything it made, when the object goes.
class GnomeSession
{
public:
    GnomeSession() = default;
    ~GnomeSession();
    GnomeSession(const GnomeSession &) = delete;
    GnomeSession &operator=(const GnomeSession &) = delete;

    // False, with what went wrong in `why`, when the bus or the compositor does not
    // come up.
    bool start(QSize monitor, QString *why);
    // The test's own environment for a client of this session, without X.
    QProcessEnvironment environment() const;
    // Moves the pointer by so many pixels.
    bool move(double dx, double dy);
    // The session's bus, for services a test offers on it.
    QDBusConnection &bus() { return *connection; }

    static bool available(QString *missing);

private:
    bool send(const QString &method, const QVariantList &arguments);
    void stop();

    std::unique_ptr<QTemporaryDir> runtime;
    QProcess busDaemon;
    QProcess compositor;
    QString busAddress;
    QString waylandSocket;
    std::unique_ptr<QDBusConnection> connection;
    QDBusObjectPath remote;
};
