/*
 * Holds the shared replay clock state and chooses where each time stamp comes from.
 */
#include "sessions/ReplayClock.h"

#include <QDateTime>

namespace korvane {

bool ReplayClockActive = false;
qint64 ReplayClockMs = 0;

qint64 SessionClockNowMs()
{
    return ReplayClockActive ? ReplayClockMs : QDateTime::currentMSecsSinceEpoch();
}

} // namespace korvane
