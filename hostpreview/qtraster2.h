#pragma once

#include "hostembedding.h"
#include "qtrasterzorvel.h"

// Qt2 on the image surface: the same preview inside the host's window, living
// there by the same rules (HostEmbedding).
class QtRaster2 : public QtRasterZorvel
{
public:
    QtRaster2(int handle, QWidget *parent);

    // As HostEmbedding::followHost().
    void followHost();

private:
    HostEmbedding hostWindow;
};
