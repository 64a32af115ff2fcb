#pragma once

#include <QString>

// Renames `from` over `to`, behind one call per platform; false, with the system's
// reason in `why`, when it cannot.
bool replaceFile(const QString &from, const QString &to, QString *why);
