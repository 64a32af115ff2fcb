/*
 * Refuses every idle request with a reason, so no full screen gets started here and the process
 * calls stay empty.
 */
#include "idlesignal.h"

std::unique_ptr<IdleSignal> IdleSignal::forSession(quint32, QString *, QString *none,
                                                   bool *elsewhere)
{
    *elsewhere = true;
    *none = QStringLiteral("Windows starts its screen saver itself (the Screen Saver settings)");
    // With `elsewhere` true, null makes IdleMode::run return 0, not 1.
    return nullptr;
}

void IdleSignal::endTogether(qint64) {}

void IdleSignal::rest(qint64, bool) {}

void IdleSignal::endWithParent() {}
