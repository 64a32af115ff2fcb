// Prints how often the colour field flashes, for every scale the start-up draw can pick,
// on the screens and windows it is shown in, at the normal and the calm pace; or, with
// --choose, the smallest whole slow-down under the thresholds. doc/flashes.md.
#include "flashmeter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <cstdio>

namespace {

struct Screen
{
    const char *name;
    QSize size;
};

const Screen screens[] = {
    {"16:9", {1920, 1080}},  {"16:10", {1920, 1200}},  {"4:3", {1024, 768}},
    {"21:9", {2560, 1080}},  {"9:16", {1080, 1920}},   {"preview", {152, 112}},
    {"dialog", {288, 192}},
};

// Small windows get a finer grid, so that they are not judged on a few dozen pixels.
int gridFor(QSize size, int grid)
{
    return std::max(1, std::min(grid, std::min(size.width(), size.height()) / 40));
}

struct Worst
{
    FlashMeter::Result result;
    double s = 0, u = 0;
};

void keepWorst(Worst *worst, const FlashMeter::Result &r, double s, double u)
{
    FlashMeter::Result &w = worst->result;
    if (std::make_pair(r.mostGeneral, r.shareGeneral) > std::make_pair(w.mostGeneral, w.shareGeneral)) {
        worst->s = s;
        worst->u = u;
    }
    w.mostGeneral = std::max(w.mostGeneral, r.mostGeneral);
    w.mostRed = std::max(w.mostRed, r.mostRed);
    w.shareGeneral = std::max(w.shareGeneral, r.shareGeneral);
    w.shareRed = std::max(w.shareRed, r.shareRed);
}

// Every (s, u) pair of one screen at one pace; one line per radial scale, worst over u.
Worst measureScreen(const Screen &screen, int slowdown, int frames, int grid, bool perScale)
{
    Worst all;
    const QVector<double> radial = FlashMeter::scalesFor(screen.size.height());
    const QVector<double> across = FlashMeter::scalesFor(screen.size.width());
    for (double s : radial) {
        Worst row;
        for (double u : across) {
            FlashMeter::Setup setup;
            setup.size = screen.size;
            setup.s = s;
            setup.u = u;
            // The shipped pace itself where a row reports it, not a copy of its number.
            if (slowdown == 1)
                setup.motion = FieldKernel::Motion::Normal;
            else if (slowdown == FieldKernel::calmSlowdown)
                setup.motion = FieldKernel::Motion::Calm;
            else
                setup.slowdown = slowdown;
            setup.frames = frames;
            setup.grid = gridFor(screen.size, grid);
            keepWorst(&row, FlashMeter::measure(setup), s, u);
        }
        if (perScale)
            std::printf("| %s | %d | %g | %.1f | %.1f %% | %.1f | %.1f %% |\n", screen.name,
                        slowdown, s, row.result.mostGeneral, 100 * row.result.shareGeneral,
                        row.result.mostRed, 100 * row.result.shareRed);
        keepWorst(&all, row.result, row.s, row.u);
    }
    return all;
}

bool underThresholds(const FlashMeter::Result &r)
{
    return r.mostGeneral <= 3.0 && r.mostRed <= 3.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("How often the colour field flashes.");
    parser.addHelpOption();
    parser.addOption({"slowdown", "Paces to report, as slow-downs (default: 1 and the calm one).",
                      "list"});
    parser.addOption({"frames", "Frames drawn per pair of scales (default 150, 6 s).", "n", "150"});
    parser.addOption({"grid", "Sample every n-th row and column (default 24).", "n", "24"});
    parser.addOption({"per-scale", "One line per radial scale, worst over the other scale."});
    parser.addOption({"choose", "Print the smallest whole slow-down under the thresholds."});
    parser.addOption({"screen", "Only this screen (16:9, 16:10, 4:3, 21:9, 9:16, preview, dialog).",
                      "name"});
    parser.process(application);

    // A value the tool cannot take ends it with the usage line, rather than a report
    // of something other than what was asked for.
    const auto refuse = [&parser](const QString &why) {
        std::fprintf(stderr, "zorvel_flashreport: %s\n%s", qPrintable(why),
                     qPrintable(parser.helpText().section('\n', 0, 0) + '\n'));
        return 2;
    };
    bool framesOk = false, gridOk = false;
    const int frames = std::max(parser.value("frames").toInt(&framesOk), 25);
    const int grid = std::max(parser.value("grid").toInt(&gridOk), 1);
    if (!framesOk || !gridOk)
        return refuse(QStringLiteral("--frames and --grid take whole numbers"));
    const bool perScale = parser.isSet("per-scale");
    QVector<Screen> chosen;
    for (const Screen &screen : screens)
        if (!parser.isSet("screen") || parser.value("screen") == QLatin1String(screen.name))
            chosen << screen;
    if (chosen.isEmpty())
        return refuse(QStringLiteral("no screen is called \"%1\"").arg(parser.value("screen")));

    if (parser.isSet("choose")) {
        for (int slowdown = 1; slowdown <= 16; ++slowdown) {
            bool under = true;
            for (const Screen &screen : chosen) {
                const Worst w = measureScreen(screen, slowdown, frames, grid, false);
                std::printf("slow-down %d, %s: %.1f / %.1f %%, red %.1f / %.1f %%\n", slowdown,
                            screen.name, w.result.mostGeneral, 100 * w.result.shareGeneral,
                            w.result.mostRed, 100 * w.result.shareRed);
                std::fflush(stdout);
                if (!underThresholds(w.result)) {
                    under = false;
                    break;
                }
            }
            if (under) {
                std::printf("smallest slow-down under three flashes a second: %d\n", slowdown);
                return 0;
            }
        }
        return 1;
    }

    QVector<int> slowdowns;
    if (parser.isSet("slowdown")) {
        for (const QString &v : parser.value("slowdown").split(',')) {
            if (v.trimmed().isEmpty())
                continue;
            // The field moves in whole phases, so a slow-down is a whole number.
            bool ok = false;
            const int slowdown = v.trimmed().toInt(&ok);
            if (!ok || slowdown < 1)
                return refuse(QStringLiteral("a slow-down is a whole number from 1 up, not \"%1\"")
                                  .arg(v.trimmed()));
            slowdowns << slowdown;
        }
    } else {
        slowdowns << 1 << FieldKernel::calmSlowdown;
    }

    if (perScale) {
        std::printf("| screen | slow-down | s | most flashes/s | area above 3/s | red: most | "
                    "red: area above 3/s |\n|---|---|---|---|---|---|---|\n");
        for (int slowdown : slowdowns)
            for (const Screen &screen : chosen)
                measureScreen(screen, slowdown, frames, grid, true);
        return 0;
    }
    std::printf("| screen | size | motion | most flashes/s | area above 3/s | red: most | "
                "red: area above 3/s | a worst pair (s, u) |\n|---|---|---|---|---|---|---|---|\n");
    for (int slowdown : slowdowns) {
        for (const Screen &screen : chosen) {
            const Worst w = measureScreen(screen, slowdown, frames, grid, false);
            const QString motion = slowdown == 1 ? QStringLiteral("normal")
                : slowdown == FieldKernel::calmSlowdown
                ? QStringLiteral("calm (1/%1)").arg(slowdown)
                : QStringLiteral("1/%1").arg(slowdown);
            std::printf("| %s | %dx%d | %s | %.1f | %.1f %% | %.1f | %.1f %% | %g, %g |\n",
                        screen.name, screen.size.width(), screen.size.height(),
                        qPrintable(motion), w.result.mostGeneral, 100 * w.result.shareGeneral,
                        w.result.mostRed, 100 * w.result.shareRed, w.s, w.u);
            std::fflush(stdout);
        }
    }
    return 0;
}
