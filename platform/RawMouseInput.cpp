#include "platform/RawMouseInput.h"

#include "platform/RawMouseInputBackends.h"

#include <QDebug>

namespace korvane::platform {

namespace {

// Wayland, the offscreen platform and anything else without a raw-input
// back end: the system mouse works alone.
class UnavailableRawMouseSource : public RawMouseSource
{
public:
    explicit UnavailableRawMouseSource(QString guiPlatform)
        : m_GuiPlatform(std::move(guiPlatform))
    {
    }

    bool Start(RawMouseListener*) override
    {
        qWarning().noquote() << QStringLiteral(
                                    "TrackballInput: raw mouse input is not available on the \"%1\" platform; "
                                    "only the system mouse is used")
                                    .arg(m_GuiPlatform);
        return false;
    }

    bool Describe(quint64, RawMouseDevice&) override { return false; }

private:
    QString m_GuiPlatform;
};

} // namespace

std::unique_ptr<RawMouseSource> CreateRawMouseSource(const QString& guiPlatform)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(guiPlatform);
    return CreateWindowsRawMouseSource();
#elif defined(KORVANE_HAVE_XINPUT2)
    if (guiPlatform == QLatin1String("xcb"))
        return CreateXInputRawMouseSource();
    return std::make_unique<UnavailableRawMouseSource>(guiPlatform);
#else
    return std::make_unique<UnavailableRawMouseSource>(guiPlatform);
#endif
}

} // namespace korvane::platform
