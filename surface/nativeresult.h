#pragma once

#include <QAbstractNativeEventFilter>
#include <QtGlobal>

// The result pointer of QAbstractNativeEventFilter::nativeEventFilter, which became
// qintptr in Qt 6.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
using NativeResult = qintptr;
#else
using NativeResult = long;
#endif
