#pragma once

namespace korvane {

// Diagnostics aid: KORVANE_DEBUG_SPLAT_OOM=n makes the next n splat cloud
// uploads fail as if the driver reported GL_OUT_OF_MEMORY, to exercise that
// path on machines with memory to spare. The variable is read once per
// process, on first use; RearmSplatUploadFailureSimulation reads it again.
bool TakeSimulatedSplatUploadFailure();
void RearmSplatUploadFailureSimulation();

} // namespace korvane
