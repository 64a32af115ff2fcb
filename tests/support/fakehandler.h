#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Stands in for the desktop's default handler (xdg-open): programs started
// after install() find it first on PATH, and it records what they ask it to open.
class FakeHandler
{
public:
    FakeHandler() = default;
    ~FakeHandler();
    FakeHandler(const FakeHandler &) = delete;
    FakeHandler &operator=(const FakeHandler &) = delete;

    bool install();
    // What it was asked to open, one entry per request, in order.
    QStringList opened() const;

private:
    QTemporaryDir dir;
    QString record;
    QByteArray oldPath;
};
