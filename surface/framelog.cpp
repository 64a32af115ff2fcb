#include "framelog.h"

#include <QtGlobal>
#include <cstdio>

FrameLog::FrameLog()
    : on(qEnvironmentVariableIsSet("ZORVEL_FRAME_LOG"))
    , paints(0)
    , first(First::Waiting)
{
}

void FrameLog::drawn(bool atWindowSize)
{
    if (on && atWindowSize && first == First::Waiting)
        first = First::Drawn;
}

void FrameLog::painted()
{
    if (on)
        ++paints;
}

void FrameLog::presented(int counter)
{
    if (!on || first != First::Drawn)
        return;
    first = First::Shown;
    std::fprintf(stderr, "first frame %d shown\n", counter);
}

void FrameLog::ticked(int counter)
{
    if (on && counter % 25 == 0)
        std::fprintf(stderr, "frame %d paints %llu\n", counter, paints);
}

void FrameLog::startStep(const char *step)
{
    if (qEnvironmentVariableIsSet("ZORVEL_FRAME_LOG"))
        std::fprintf(stderr, "start: %s\n", step);
}
