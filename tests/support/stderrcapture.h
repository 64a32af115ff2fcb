#pragma once

#include <QByteArray>
#include <QTemporaryFile>

// What this process writes to stderr (the descriptor, so C's stdio and the
// toolkit's alike) while the object lives or until text() is read.
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;
    // Ends the capture; what was written, or empty where the capture could not start.
    QByteArray text();

private:
    void restore();
    QTemporaryFile file;
    int saved = -1;
};
