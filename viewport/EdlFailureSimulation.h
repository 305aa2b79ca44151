#pragma once

namespace korvane {

// Diagnostics aid: KORVANE_DEBUG_EDL_FAIL=n makes the next n eye-dome
// lighting targets count as incomplete, to exercise the retry and give-up
// path on drivers that never fail. The variable is read once per process, on
// first use; RearmEdlFailureSimulation reads it again.
bool TakeSimulatedEdlFailure();
void RearmEdlFailureSimulation();

} // namespace korvane
