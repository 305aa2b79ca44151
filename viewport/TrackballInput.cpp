#include "viewport/TrackballInput.h"

#include "platform/RawMouseInput.h"

#include <QGuiApplication>

#include <algorithm>
#include <vector>

namespace korvane {

namespace {

struct DeviceEntry {
    quint64 handle = 0;
    QString id;
    QString displayName;
};

} // namespace

class TrackballInput::Impl : public platform::RawMouseListener
{
public:
    Impl(TrackballInput* owner, std::unique_ptr<platform::RawMouseSource> source)
        : m_Owner(owner)
        , m_Source(std::move(source))
    {
    }

    bool Start()
    {
        if (m_Running)
            return true;
        m_Running = m_Source && m_Source->Start(this);
        return m_Running;
    }

    void OnDeviceArrived(const platform::RawMouseDevice& device) override
    {
        if (Find(device.handle) != m_Devices.end())
            return;
        DeviceEntry entry;
        entry.handle = device.handle;
        entry.id = UniqueId((device.product.isEmpty() ? QStringLiteral("Mouse") : device.product) +
                            QStringLiteral("::") + device.path);
        entry.displayName = !device.product.isEmpty() ? device.product
                            : !device.path.isEmpty()  ? device.path
                                                      : QStringLiteral("Mouse");
        m_Devices.push_back(entry);
        emit m_Owner->deviceAdded(entry.id, entry.displayName);
    }

    void OnDeviceRemoved(quint64 handle) override
    {
        const auto it = Find(handle);
        if (it == m_Devices.end())
            return;
        const QString id = it->id;
        m_Devices.erase(it);
        if (!id.isEmpty())
            emit m_Owner->deviceRemoved(id);
    }

    void OnRawMotion(quint64 handle, int dx, int dy) override
    {
        if (dx == 0 && dy == 0)
            return;
        auto it = Find(handle);
        if (it == m_Devices.end()) {
            platform::RawMouseDevice device;
            if (!m_Source->Describe(handle, device))
                return;
            device.handle = handle;
            OnDeviceArrived(device);
            it = Find(handle);
        }
        if (it == m_Devices.end() || it->id.isEmpty())
            return;
        emit m_Owner->rawDelta(it->id, dx, dy);
    }

    QList<QPair<QString, QString>> List() const
    {
        QList<QPair<QString, QString>> out;
        for (const DeviceEntry& entry : m_Devices)
            out.append({entry.id, entry.displayName});
        return out;
    }

    bool IsRunning() const { return m_Running; }

private:
    std::vector<DeviceEntry>::iterator Find(quint64 handle)
    {
        return std::find_if(m_Devices.begin(), m_Devices.end(),
                            [handle](const DeviceEntry& entry) { return entry.handle == handle; });
    }

    QString UniqueId(const QString& base) const
    {
        auto taken = [this](const QString& id) {
            return std::any_of(m_Devices.begin(), m_Devices.end(),
                               [&id](const DeviceEntry& entry) { return entry.id == id; });
        };
        QString id = base;
        for (int n = 2; taken(id); ++n)
            id = base + QStringLiteral("#%1").arg(n);
        return id;
    }

    TrackballInput* m_Owner;
    std::vector<DeviceEntry> m_Devices;
    bool m_Running = false;
    // Last, so the source stops before the device list goes away.
    std::unique_ptr<platform::RawMouseSource> m_Source;
};

TrackballInput::TrackballInput(QObject* parent)
    : TrackballInput(platform::CreateRawMouseSource(QGuiApplication::platformName()), parent)
{
}

TrackballInput::TrackballInput(std::unique_ptr<platform::RawMouseSource> source, QObject* parent)
    : QObject(parent)
    , m_Impl(std::make_unique<Impl>(this, std::move(source)))
{
}

TrackballInput::~TrackballInput() = default;

bool TrackballInput::Start()
{
    return m_Impl->Start();
}

bool TrackballInput::IsRunning() const
{
    return m_Impl->IsRunning();
}

QList<QPair<QString, QString>> TrackballInput::ListDevices() const
{
    return m_Impl->List();
}

} // namespace korvane
