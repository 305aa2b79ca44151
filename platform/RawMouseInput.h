#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

namespace korvane::platform {

// One mouse-class device as the operating system names it.
struct RawMouseDevice {
    quint64 handle = 0; // the system's handle of the device, unique while present
    QString path;       // device interface path or device node; empty when unknown
    QString product;    // product string; empty when unknown
};

// What a raw-mouse source reports, on the GUI thread.
class RawMouseListener
{
public:
    virtual ~RawMouseListener() = default;
    virtual void OnDeviceArrived(const RawMouseDevice& device) = 0;
    virtual void OnDeviceRemoved(quint64 handle) = 0;
    // Relative motion only; absolute devices (tablets, touch screens) are
    // filtered out by the source.
    virtual void OnRawMotion(quint64 handle, int dx, int dy) = 0;
};

// Relative motion of every mouse-class device, including those that do not
// drive the system cursor. Stops when destroyed.
class RawMouseSource
{
public:
    virtual ~RawMouseSource() = default;
    // Starts listening and reports the present devices through
    // OnDeviceArrived. Logs one warning and returns false when raw input is
    // not available; a later call may try again.
    virtual bool Start(RawMouseListener* listener) = 0;
    // Describes a device that sent motion before it was announced; false
    // when the handle is unknown to the system.
    virtual bool Describe(quint64 handle, RawMouseDevice& device) = 0;
};

// Windows raw input on Windows; XInput 2 raw motion from a connection of its
// own on X11 (guiPlatform "xcb"). Anywhere else the source's Start fails with
// a warning and the system mouse works alone.
std::unique_ptr<RawMouseSource> CreateRawMouseSource(const QString& guiPlatform);

} // namespace korvane::platform
