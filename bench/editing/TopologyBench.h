#pragma once

#include <QString>

namespace korvane::bench {

// Prints the timings of the topology commands; `folder` takes scratch files.
void RunTopologyBenches(const QString& folder);

} // namespace korvane::bench
