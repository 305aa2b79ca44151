#pragma once

#include <QtGlobal>

namespace korvane {

// While a self-test replays an event, every time stamp the program takes is
// that event's recorded time, so snapshots taken during a replay compare
// equal to the recorded ones. GUI thread only.
extern bool ReplayClockActive;
extern qint64 ReplayClockMs;

// The replay clock's time while it runs, the wall clock otherwise.
qint64 SessionClockNowMs();

} // namespace korvane
