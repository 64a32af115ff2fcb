#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <memory>

// A headless sway for one end-to-end test: outputs of the sizes asked for, side by
// side, and a seat with a keyboard and a pointer, as a desktop has. Run as root, the
// compositor runs as an existing unprivileged account (sway refuses root) with a
// runtime folder of its own. Stopped, with everything it made, when the object goes.
class WaylandSession
{
public:
    struct Output
    {
        QString name;
        QRect geometry; // in the layout's coordinates
    };

    WaylandSession() = default;
    ~WaylandSession();
    WaylandSession(const WaylandSession &) = delete;
    WaylandSession &operator=(const WaylandSession &) = delete;

    // False, with what went wrong in `why`, when the compositor or its seat
    // does not come up.
    bool start(const QVector<QSize> &outputSizes, QString *why);

    // As the compositor reports them, in the order asked for.
    QVector<Output> outputs() const { return reported; }
    // The test's own environment for a client of this compositor, without X.
    QProcessEnvironment environment() const;
    // Runs a client (swaymsg, wtype, ...) to its end; its exit code.
    int run(const QString &program, const QStringList &arguments, QString *output = nullptr) const;
    int swaymsg(const QStringList &arguments, QString *output = nullptr) const;
    // What an output shows (grim), a null image if it cannot be taken.
    QImage screenshot(const QString &output) const;
    // The layout rectangles of the client windows whose app_id is `appId`.
    QVector<QRect> windows(const QString &appId) const;

    // Whether sway and its clients are installed; the name of what is missing.
    static bool available(QString *missing);

private:
    bool waitForSockets(QString *why);
    bool readOutputs(const QVector<QSize> &sizes, QString *why);
    bool startSeat(QString *why);
    void stop();

    std::unique_ptr<QTemporaryDir> runtime;
    QProcess compositor;
    QProcess keyboard;
    QProcess pointer;
    QString waylandSocket;
    QString ipcSocket;
    qint64 swayPid = 0;
    QVector<Output> reported;
};
