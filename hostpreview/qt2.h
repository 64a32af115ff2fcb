#pragma once

#include "hostembedding.h"
#include "qtzorvel.h"

// The colour field drawn inside a window of the screen-saver host; it closes
// once that window is no longer shown, or at once if it could not get inside.
class Qt2 : public QtZorvel
{
    Q_OBJECT

public:
    // `handle` is the host's window handle as the command line gives it.
    Qt2(int handle, QWidget *parent);

    // As HostEmbedding::followHost().
    void followHost();

private:
    HostEmbedding hostWindow;
};
