#include "idlemode.h"

#include "idlesignal.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>

namespace IdleMode {

Request read(const QStringList &arguments)
{
    Request request;
    QStringList rest;
    for (int k = 1; k < arguments.size(); ++k) {
        const QString &entry = arguments.at(k);
        if (entry == QLatin1String("--calm")) {
            request.calm = true;
        } else if (entry == QLatin1String("--idle") || entry.startsWith(QLatin1String("--idle="))) {
            request.asked = true;
            QString value;
            if (entry.startsWith(QLatin1String("--idle=")))
                value = entry.mid(7);
            else if (k + 1 < arguments.size()
                     && QRegularExpression(QStringLiteral("^[0-9.]")).match(arguments.at(k + 1)).hasMatch())
                value = arguments.at(++k);
            else
                continue;
            bool number = QRegularExpression(QStringLiteral("^[0-9]*\\.?[0-9]+$")).match(value).hasMatch();
            const double minutes = number ? value.toDouble(&number) : 0;
            if (!number || minutes < fewestMinutes || minutes > mostMinutes) {
                request.error = QStringLiteral("Zorvel.scr: --idle takes minutes from %1 to %2, such "
                                               "as 10 or 0.5, not '%3'")
                                    .arg(fewestMinutes).arg(mostMinutes).arg(value);
                return request;
            }
            request.minutes = minutes;
        } else {
            rest << entry;
        }
    }
    if (request.asked && !rest.isEmpty())
        request.error = QStringLiteral("Zorvel.scr: --idle goes with --calm only, not '%1'")
                            .arg(rest.first());
    return request;
}

namespace {

// The full screen of one idle period: the program's own /s, so that it is exactly the
// full screen a host starts, and all it drew goes with its process.
class Showing : public QObject
{
public:
    explicit Showing(const Request &request)
        : calm(request.calm)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Qt 5 takes X11 (Xwayland) unless told; the compositor's own windows cover each
        // output exactly, and Xwayland stays for a toolkit without its Wayland plugin.
        if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland;xcb"));
        // It ends with this process even where this one cannot end it (a SIGKILL): a
        // full screen left behind after its compositor went was seen to hang in the
        // toolkit for good.
        environment.insert(QStringLiteral("ZORVEL_IDLE_PARENT"),
                           QString::number(QCoreApplication::applicationPid()));
        fullScreen.setProcessEnvironment(environment);
        fullScreen.setProcessChannelMode(QProcess::ForwardedChannels);
        connect(&fullScreen, &QProcess::errorOccurred, this, [](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                std::fprintf(stderr, "Zorvel: full screen could not start\n");
        });
        connect(&fullScreen, &QProcess::started, this,
                [this] { IdleSignal::endTogether(fullScreen.processId()); });
        connect(&fullScreen, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                [] { IdleSignal::endTogether(0); });
    }

    // Starts full screen unless it shows already, or the displays are off.
    void start()
    {
        if (fullScreen.state() != QProcess::NotRunning || asleep)
            return;
        QStringList arguments{QStringLiteral("/s")};
        if (calm)
            arguments << QStringLiteral("--calm");
        fullScreen.start(QCoreApplication::applicationFilePath(), arguments);
    }

    // Full screen rests while the displays are off, from the frame it had.
    void displayAsleep(bool off)
    {
        asleep = off;
        if (fullScreen.state() == QProcess::Running)
            IdleSignal::rest(fullScreen.processId(), off);
    }

    ~Showing() override
    {
        // The session is going: so does its full screen.
        IdleSignal::endTogether(0);
        if (fullScreen.state() != QProcess::NotRunning) {
            IdleSignal::rest(fullScreen.processId(), false);
            fullScreen.terminate();
            fullScreen.waitForFinished(2000);
        }
    }

private:
    const bool calm;
    bool asleep = false;
    QProcess fullScreen;
};

} // namespace

int run(int argc, char *argv[], const Request &request)
{
    QCoreApplication application(argc, argv);
    QString how;
    QString none;
    bool elsewhere = false;
    const auto milliseconds = quint32(std::lround(request.minutes * 60000));
    const std::unique_ptr<IdleSignal> idle =
        IdleSignal::forSession(milliseconds, &how, &none, &elsewhere);
    if (!idle) {
        // Another saver's task is no fault: said once, and out of its way.
        std::fprintf(stderr, "Zorvel: --idle: %s\n", qPrintable(none));
        return elsewhere ? 0 : 1;
    }
    if (qEnvironmentVariableIsSet("ZORVEL_FRAME_LOG"))
        std::fprintf(stderr, "idle mode waits %u ms for %s\n", milliseconds, qPrintable(how));
    Showing showing(request);
    QObject::connect(idle.get(), &IdleSignal::idled, &showing, [&showing] { showing.start(); });
    QObject::connect(idle.get(), &IdleSignal::displayAsleep, &showing,
                     [&showing](bool asleep) { showing.displayAsleep(asleep); });
    QObject::connect(idle.get(), &IdleSignal::lost, &application, [] { QCoreApplication::exit(0); });
    return QCoreApplication::exec();
}

} // namespace IdleMode
