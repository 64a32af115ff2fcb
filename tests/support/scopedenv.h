#pragma once

#include <QByteArray>

// A variable of this process set (or, given a null value, unset) while the
// object lives, for code under test that reads it in this process. Programs a
// test starts take their variables as an argument instead (ZorvelProcess).
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    QByteArray name;
    QByteArray old;
    bool wasSet;
};
