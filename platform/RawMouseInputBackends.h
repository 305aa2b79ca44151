#pragma once

#include "platform/RawMouseInput.h"

namespace korvane::platform {

#if defined(Q_OS_WIN)
// Raw input of a message-only window, product strings through HID.
std::unique_ptr<RawMouseSource> CreateWindowsRawMouseSource();
#else
// XInput 2 raw motion read from an X connection of its own.
std::unique_ptr<RawMouseSource> CreateXInputRawMouseSource();
#endif

} // namespace korvane::platform
