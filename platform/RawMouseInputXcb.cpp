#include "platform/RawMouseInputBackends.h"

#include <QByteArray>
#include <QDebug>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace korvane::platform {

namespace {

template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
XcbReply<T> Reply(T* reply)
{
    return XcbReply<T>(reply, &std::free);
}

double FixedToDouble(const xcb_input_fp3232_t& value)
{
    return double(value.integral) + double(value.frac) / 4294967296.0;
}

// What the source remembers of one input device.
struct DeviceState {
    bool pointer = false;  // a slave pointer: its motion is reported
    bool absolute = false; // x/y valuators report positions, not motion
    double residual[2] = {0.0, 0.0}; // fractional counts not yet reported
};

// XInput 2 raw motion of every slave pointer, read on the GUI thread from an
// X connection of the source's own, so the system cursor's events are not
// disturbed. Raw events carry the unaccelerated device counts.
class XInputRawMouseSource : public RawMouseSource
{
public:
    ~XInputRawMouseSource() override
    {
        m_Notifier.reset();
        Close();
    }

    bool Start(RawMouseListener* listener) override
    {
        if (m_Connection)
            return true;
        if (!Open())
            return false;
        m_Listener = listener;
        const auto query = Reply(
            xcb_input_xi_query_device_reply(m_Connection, xcb_input_xi_query_device(m_Connection, XCB_INPUT_DEVICE_ALL), nullptr));
        if (query) {
            for (auto it = xcb_input_xi_query_device_infos_iterator(query.get()); it.rem;
                 xcb_input_xi_device_info_next(&it)) {
                const DeviceState state = StateOf(it.data);
                m_Devices[it.data->deviceid] = state;
                if (state.pointer)
                    m_Listener->OnDeviceArrived(Describe(it.data));
            }
        }
        m_Notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_Connection), QSocketNotifier::Read);
        QObject::connect(m_Notifier.get(), &QSocketNotifier::activated, [this] { Drain(); });
        Drain();
        return true;
    }

    bool Describe(quint64 handle, RawMouseDevice& device) override
    {
        if (!m_Connection)
            return false;
        const auto query = Reply(xcb_input_xi_query_device_reply(
            m_Connection, xcb_input_xi_query_device(m_Connection, xcb_input_device_id_t(handle)), nullptr));
        if (!query)
            return false;
        auto it = xcb_input_xi_query_device_infos_iterator(query.get());
        if (!it.rem || !StateOf(it.data).pointer)
            return false;
        device = Describe(it.data);
        return true;
    }

private:
    bool Open()
    {
        int screenNumber = 0;
        xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            qWarning() << "TrackballInput: cannot connect to the X server; only the system mouse is used";
            return false;
        }
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_input_id);
        const auto version = extension && extension->present
                                 ? Reply(xcb_input_xi_query_version_reply(
                                       connection, xcb_input_xi_query_version(connection, 2, 2), nullptr))
                                 : XcbReply<xcb_input_xi_query_version_reply_t>(nullptr, &std::free);
        if (!version || version->major_version < 2) {
            xcb_disconnect(connection);
            qWarning() << "TrackballInput: the X server has no XInput 2; only the system mouse is used";
            return false;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (!screens.rem) {
            xcb_disconnect(connection);
            qWarning() << "TrackballInput: the X server reports no screen; only the system mouse is used";
            return false;
        }
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t bits;
        } mask;
        mask.head.deviceid = XCB_INPUT_DEVICE_ALL;
        mask.head.mask_len = 1;
        mask.bits = XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_HIERARCHY;
        xcb_input_xi_select_events(connection, screens.data->root, 1, &mask.head);
        xcb_flush(connection);
        m_Connection = connection;
        m_Opcode = extension->major_opcode;
        m_DeviceNodeAtom = Atom("Device Node");
        return true;
    }

    // Also runs from the notifier's own signal, so the notifier is only
    // switched off here and deleted later.
    void Close()
    {
        if (m_Notifier) {
            m_Notifier->setEnabled(false);
            m_Notifier.release()->deleteLater();
        }
        if (m_Connection)
            xcb_disconnect(m_Connection);
        m_Connection = nullptr;
        m_Devices.clear();
    }

    xcb_atom_t Atom(const char* name)
    {
        const auto reply = Reply(xcb_intern_atom_reply(
            m_Connection, xcb_intern_atom(m_Connection, 1, std::uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    static DeviceState StateOf(const xcb_input_xi_device_info_t* info)
    {
        DeviceState state;
        bool hasX = false;
        for (auto it = xcb_input_xi_device_info_classes_iterator(info); it.rem; xcb_input_device_class_next(&it)) {
            if (it.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_VALUATOR)
                continue;
            const auto* valuator = reinterpret_cast<const xcb_input_valuator_class_t*>(it.data);
            if (valuator->number == 0) {
                hasX = true;
                state.absolute = valuator->mode == XCB_INPUT_VALUATOR_MODE_ABSOLUTE;
            }
        }
        state.pointer = info->enabled && hasX &&
                        (info->type == XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER ||
                         info->type == XCB_INPUT_DEVICE_TYPE_FLOATING_SLAVE);
        return state;
    }

    RawMouseDevice Describe(const xcb_input_xi_device_info_t* info)
    {
        RawMouseDevice device;
        device.handle = info->deviceid;
        device.product = QString::fromUtf8(xcb_input_xi_device_info_name(info),
                                           xcb_input_xi_device_info_name_length(info));
        device.path = DeviceNode(info->deviceid);
        return device;
    }

    // The "Device Node" property that evdev and libinput set (/dev/input/eventN).
    QString DeviceNode(xcb_input_device_id_t deviceId)
    {
        if (m_DeviceNodeAtom == XCB_ATOM_NONE)
            return {};
        const auto reply = Reply(xcb_input_xi_get_property_reply(
            m_Connection,
            xcb_input_xi_get_property(m_Connection, deviceId, 0, m_DeviceNodeAtom, XCB_ATOM_STRING, 0, 1024),
            nullptr));
        if (!reply || reply->format != 8 || reply->type != XCB_ATOM_STRING)
            return {};
        const char* bytes = static_cast<const char*>(xcb_input_xi_get_property_items(reply.get()));
        QByteArray text(bytes, int(reply->num_items));
        while (text.endsWith('\0'))
            text.chop(1);
        return QString::fromUtf8(text);
    }

    void Drain()
    {
        if (!m_Connection)
            return;
        while (xcb_generic_event_t* raw = xcb_poll_for_event(m_Connection)) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
            if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
                continue;
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
            if (generic->extension != m_Opcode)
                continue;
            if (generic->event_type == XCB_INPUT_RAW_MOTION)
                OnRawMotion(reinterpret_cast<const xcb_input_raw_motion_event_t*>(event.get()));
            else if (generic->event_type == XCB_INPUT_HIERARCHY)
                OnHierarchy(reinterpret_cast<const xcb_input_hierarchy_event_t*>(event.get()));
        }
        if (xcb_connection_has_error(m_Connection)) {
            qWarning() << "TrackballInput: the X connection broke; raw mouse input stopped";
            Close();
        }
    }

    DeviceState* Find(xcb_input_device_id_t deviceId)
    {
        const auto it = m_Devices.find(deviceId);
        if (it != m_Devices.end())
            return &it->second;
        const auto query = Reply(
            xcb_input_xi_query_device_reply(m_Connection, xcb_input_xi_query_device(m_Connection, deviceId), nullptr));
        if (!query)
            return nullptr;
        auto info = xcb_input_xi_query_device_infos_iterator(query.get());
        if (!info.rem)
            return nullptr;
        return &(m_Devices[deviceId] = StateOf(info.data));
    }

    void OnRawMotion(const xcb_input_raw_motion_event_t* event)
    {
        DeviceState* device = Find(event->deviceid);
        if (!device || !device->pointer || device->absolute)
            return;
        // One raw value per set bit of the valuator mask, in bit order.
        const std::uint32_t* mask = xcb_input_raw_button_press_valuator_mask(event);
        const int maskWords = xcb_input_raw_button_press_valuator_mask_length(event);
        const xcb_input_fp3232_t* values = xcb_input_raw_button_press_axisvalues_raw(event);
        const int valueCount = xcb_input_raw_button_press_axisvalues_raw_length(event);
        double delta[2] = {0.0, 0.0};
        int index = 0;
        for (int axis = 0; axis < 2 && maskWords > 0; ++axis) {
            if (!(mask[0] & (1u << axis)))
                continue;
            if (index < valueCount)
                delta[axis] = FixedToDouble(values[index]);
            ++index;
        }
        int counts[2];
        for (int axis = 0; axis < 2; ++axis) {
            const double total = device->residual[axis] + delta[axis];
            const double whole = std::isfinite(total) ? std::trunc(total) : 0.0;
            device->residual[axis] = std::isfinite(total) ? total - whole : 0.0;
            counts[axis] = int(std::clamp(whole, -1e6, 1e6));
        }
        if (counts[0] != 0 || counts[1] != 0)
            m_Listener->OnRawMotion(event->deviceid, counts[0], counts[1]);
    }

    void OnHierarchy(const xcb_input_hierarchy_event_t* event)
    {
        constexpr std::uint32_t kGone = XCB_INPUT_HIERARCHY_MASK_SLAVE_REMOVED | XCB_INPUT_HIERARCHY_MASK_DEVICE_DISABLED;
        constexpr std::uint32_t kCome = XCB_INPUT_HIERARCHY_MASK_SLAVE_ADDED | XCB_INPUT_HIERARCHY_MASK_DEVICE_ENABLED;
        for (auto it = xcb_input_hierarchy_infos_iterator(event); it.rem; xcb_input_hierarchy_info_next(&it)) {
            const xcb_input_device_id_t id = it.data->deviceid;
            if (it.data->flags & kGone) {
                m_Devices.erase(id);
                m_Listener->OnDeviceRemoved(id);
            } else if (it.data->flags & kCome) {
                m_Devices.erase(id);
                RawMouseDevice device;
                if (Find(id) && m_Devices[id].pointer && Describe(id, device))
                    m_Listener->OnDeviceArrived(device);
            }
        }
    }

    xcb_connection_t* m_Connection = nullptr;
    std::uint8_t m_Opcode = 0;
    xcb_atom_t m_DeviceNodeAtom = XCB_ATOM_NONE;
    RawMouseListener* m_Listener = nullptr;
    std::unordered_map<xcb_input_device_id_t, DeviceState> m_Devices;
    std::unique_ptr<QSocketNotifier> m_Notifier;
};

} // namespace

std::unique_ptr<RawMouseSource> CreateXInputRawMouseSource()
{
    return std::make_unique<XInputRawMouseSource>();
}

} // namespace korvane::platform
