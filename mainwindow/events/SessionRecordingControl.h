#pragma once

namespace korvane {

// What the window needs of the session recorder: closing the window stops a
// running recording, so its bundle is finished before the project is saved.
class SessionRecordingControl
{
public:
    virtual ~SessionRecordingControl() = default;
    virtual bool IsRecording() const = 0;
    virtual void Stop() = 0;
};

} // namespace korvane
