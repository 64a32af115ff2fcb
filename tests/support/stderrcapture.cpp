/*
 * Points descriptor 2 at a temporary file and later back; text() and the destructor both call
 * restore(), which does nothing the second time.
 */
#include "stderrcapture.h"

#include <cstdio>
#include <unistd.h>

StderrCapture::StderrCapture()
{
    // Text buffered earlier still goes to the old target.
    std::fflush(stderr);
    if (file.open())
        saved = ::dup(2), ::dup2(file.handle(), 2);
}

StderrCapture::~StderrCapture()
{
    restore();
}

QByteArray StderrCapture::text()
{
    restore();
    file.seek(0);
    return file.readAll();
}

void StderrCapture::restore()
{
    if (saved < 0)
        return;
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    saved = -1;
}
