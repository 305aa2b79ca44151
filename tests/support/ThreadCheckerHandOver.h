#pragma once

namespace korvane::test {

// In the build made with the thread checker (KORVANE_SANITIZE_THREAD), tells
// it the order in which Qt's event queues hand work from one thread to
// another; nothing in the other builds. Call before the application object.
void TellThreadCheckerAboutQtQueues();

} // namespace korvane::test
