#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Stands in for the desktop's default handler (xdg-open): a program that finds
// it first on its PATH records what it is asked to open.
class FakeHandler
{
public:
    // Writes the handler; false if it cannot.
    bool install();
    // This process's PATH with the handler first.
    QByteArray searchPath() const;
    // The same as a variable for a program to start (ZorvelProcess).
    QProcessEnvironment environment() const;
    // What it was asked to open, one entry per request, in order.
    QStringList opened() const;

private:
    QTemporaryDir dir;
    QString record;
};
