#include "testshots.h"

#include <QRegularExpression>
#include <QTest>

void saveTestShot(const QImage &shot, const QString &suffix)
{
    const QString dir = qEnvironmentVariable("ZORVEL_TEST_SHOTS");
    if (dir.isEmpty() || shot.isNull())
        return;
    QStringList parts{QString::fromLatin1(QTest::currentTestFunction())};
    if (QTest::currentDataTag())
        parts << QString::fromUtf8(QTest::currentDataTag());
    if (!suffix.isEmpty())
        parts << suffix;
    QString name = parts.join('-');
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]+")), QStringLiteral("_"));
    shot.save(dir + '/' + name + ".png");
}
