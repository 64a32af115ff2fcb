#pragma once

#include <QImage>
#include <QString>

// With ZORVEL_TEST_SHOTS set to a directory, keeps `shot` there for a person to
// look at, named after the test function, its data row and `suffix`.
void saveTestShot(const QImage &shot, const QString &suffix = QString());
