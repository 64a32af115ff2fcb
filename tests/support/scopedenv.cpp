#include "scopedenv.h"

#include <QtGlobal>

ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : name(name)
    , old(qgetenv(name))
    , wasSet(qEnvironmentVariableIsSet(name))
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (wasSet)
        qputenv(name.constData(), old);
    else
        qunsetenv(name.constData());
}
