#pragma once

// Set by ZORVEL_FRAME_LOG, for measuring a surface's frame rate from outside: every
// 25th tick prints the counter and the paints so far on stderr, and the first frame
// drawn at the window's size that reaches the screen prints "first frame N shown".
// Both surfaces report through it, so the lines read the same whichever draws.
// Without the variable it counts nothing.
class FrameLog
{
public:
    FrameLog();

    bool enabled() const { return on; }
    // A step of the program's start ("toolkit started", "windows shown"), printed as
    // "start: <step>" so that a reader of the log can time the steps as they come.
    static void startStep(const char *step);
    // A frame was drawn; `atWindowSize`: at the size the window now has.
    void drawn(bool atWindowSize);
    void painted();
    // What was drawn has been handed to the window system.
    void presented(int counter);
    void ticked(int counter);

private:
    enum class First { Waiting, Drawn, Shown };

    bool on;
    // Years of paints at any rate fit.
    unsigned long long paints;
    First first;
};
