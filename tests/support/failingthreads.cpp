#include "failingthreads.h"

QProcessEnvironment threadStartsFailing(int from)
{
    QProcessEnvironment env;
    const QString preload = qEnvironmentVariable("LD_PRELOAD");
    env.insert(QStringLiteral("LD_PRELOAD"),
               preload.isEmpty() ? QStringLiteral(FAILTHREADS_LIB)
                                 : preload + QLatin1Char(' ') + QStringLiteral(FAILTHREADS_LIB));
    env.insert(QStringLiteral("ZORVEL_FAIL_THREADS_FROM"), QString::number(from));
    // llvmpipe's own rasterizer threads, which fail too, would leave its drawing
    // waiting for them: that is Mesa's matter, not ours.
    env.insert(QStringLiteral("LP_NUM_THREADS"), QStringLiteral("0"));
    return env;
}
