// GNOME Shell's one part in GNOME's animation switch, for the motion test: the shell
// owns org.gnome.Shell.Introspect on the session bus and publishes AnimationsEnabled,
// which it takes from org.gnome.desktop.interface enable-animations (and also turns
// off in remote sessions). gsd-xsettings reads that property, not the key, and
// publishes it as Gtk/EnableAnimations. The shell itself is the whole compositor and
// is not run in the tests. Usage: zorvel_shellstandin true|false; prints "ready"
// once it owns the name, and runs until it is ended.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusError>
#include <cstdio>

class Introspect : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell.Introspect")
    Q_PROPERTY(bool AnimationsEnabled READ animationsEnabled)

public:
    Introspect(QObject *parent, bool enabled)
        : QDBusAbstractAdaptor(parent)
        , enabled(enabled)
    {
    }
    bool animationsEnabled() const { return enabled; }

private:
    bool enabled;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2 || (arguments[1] != "true" && arguments[1] != "false")) {
        std::fprintf(stderr, "usage: zorvel_shellstandin true|false\n");
        return 2;
    }
    QObject shell;
    new Introspect(&shell, arguments[1] == "true");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/gnome/Shell/Introspect"), &shell,
                            QDBusConnection::ExportAdaptors)
        || !bus.registerService(QStringLiteral("org.gnome.Shell.Introspect"))) {
        std::fprintf(stderr, "zorvel_shellstandin: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "shellstandin.moc"
