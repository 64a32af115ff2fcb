#include "fieldonscreen.h"

#include <QtTest>

bool waitForField(const XServer &x, const QRect &area, FieldOracle::Match *match)
{
    // The first frames may still be a stretched one; a settled frame matches exactly.
    for (int attempt = 0; attempt < 8; ++attempt) {
        QTest::qWait(attempt == 0 ? 1500 : 500);
        const QImage shot = x.screenshot();
        if (shot.isNull())
            continue;
        *match = FieldOracle::findFrame(shot, area, maxFieldFrame);
        if (qEnvironmentVariableIsSet("ZORVEL_TEST_SHOTS"))
            shot.save(qEnvironmentVariable("ZORVEL_TEST_SHOTS") + "/" + QTest::currentTestFunction()
                      + ".png");
        if (match->found)
            return true;
    }
    return false;
}

QByteArray mismatchText(const FieldOracle::Match &match)
{
    return QByteArray("best candidate: ") + QByteArray::number(match.mismatches) + " pixels differ";
}
