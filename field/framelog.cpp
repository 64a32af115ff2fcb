#include "framelog.h"

#include <QtGlobal>
#include <cstdio>

FrameLog::FrameLog()
    : on(qEnvironmentVariableIsSet("ZORVEL_FRAME_LOG"))
    , paints(0)
    , ready(0)
{
}

void FrameLog::drawn(bool atWindowSize)
{
    if (atWindowSize && ready >= 0)
        ++ready;
}

void FrameLog::presented(int counter)
{
    if (!on || ready <= 0)
        return;
    ready = -1;
    std::fprintf(stderr, "first frame %d shown\n", counter);
}

void FrameLog::ticked(int counter)
{
    if (on && counter % 25 == 0)
        std::fprintf(stderr, "frame %d paints %d\n", counter, paints);
}

void FrameLog::startStep(const char *step)
{
    if (qEnvironmentVariableIsSet("ZORVEL_FRAME_LOG"))
        std::fprintf(stderr, "start: %s\n", step);
}
