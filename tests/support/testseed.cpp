/*
 * Picks a seed for randomised tests and logs it with a replay hint.
 */
#include "testseed.h"

#include <QRandomGenerator>
#include <QtDebug>

quint32 testSeed()
{
    bool given = false;
    // An unset or non-numeric value leaves given false, so a fresh random seed is used.
    const quint32 seed = qEnvironmentVariable("VARDEON_TEST_SEED").toUInt(&given);
    const quint32 used = given ? seed : QRandomGenerator::global()->generate();
    qInfo().noquote() << QStringLiteral("seed %1 (replay with VARDEON_TEST_SEED=%1)").arg(used)
                      << (given ? QStringLiteral("from the environment") : QString());
    return used;
}
