#pragma once

#include <QProcessEnvironment>

// Variables that make every thread start fail in a started Zorvel from the
// `from`-th on (1 is the first), as a process limit would
// (failthreadspreload.cpp), with Mesa's drawing threads kept to one.
QProcessEnvironment threadStartsFailing(int from);
