#include "platform/RawMouseInputBackends.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDebug>

#include <windows.h>
#include <hidsdi.h>

#include <vector>

namespace korvane::platform {

namespace {

const wchar_t kWindowClass[] = L"KorvaneTrackballMsgWnd";

void WarnLastError(const char* what)
{
    qWarning() << what << "lastError=" << quint32(GetLastError());
}

// Raw input of every mouse-class device through a message-only window of the
// GUI thread; its messages reach the application's native event filter.
class WindowsRawMouseSource : public RawMouseSource, public QAbstractNativeEventFilter
{
public:
    ~WindowsRawMouseSource() override
    {
        if (!m_Running)
            return;
        RAWINPUTDEVICE device{1, 2, RIDEV_REMOVE, nullptr};
        RegisterRawInputDevices(&device, 1, sizeof device);
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
        DestroyWindow(m_Window);
    }

    bool Start(RawMouseListener* listener) override
    {
        if (m_Running)
            return true;
        if (!m_ClassRegistered) {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = DefWindowProcW;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = kWindowClass;
            if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
                WarnLastError("TrackballInput: RegisterClassExW failed");
                return false;
            }
            m_ClassRegistered = true;
        }
        m_Window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        if (!m_Window) {
            WarnLastError("TrackballInput: CreateWindowExW(HWND_MESSAGE) failed");
            return false;
        }
        RAWINPUTDEVICE device{1, 2, RIDEV_INPUTSINK | RIDEV_DEVNOTIFY, m_Window};
        if (!RegisterRawInputDevices(&device, 1, sizeof device)) {
            WarnLastError("TrackballInput: RegisterRawInputDevices failed");
            DestroyWindow(m_Window);
            m_Window = nullptr;
            return false;
        }
        m_Listener = listener;
        QCoreApplication::instance()->installNativeEventFilter(this);
        UINT count = 0;
        GetRawInputDeviceList(nullptr, &count, sizeof(RAWINPUTDEVICELIST));
        std::vector<RAWINPUTDEVICELIST> list(count);
        if (count && GetRawInputDeviceList(list.data(), &count, sizeof(RAWINPUTDEVICELIST)) != UINT(-1)) {
            for (UINT i = 0; i < count; ++i) {
                if (list[i].dwType == RIM_TYPEMOUSE)
                    m_Listener->OnDeviceArrived(Describe(list[i].hDevice));
            }
        }
        m_Running = true;
        return true;
    }

    bool Describe(quint64 handle, RawMouseDevice& device) override
    {
        device = Describe(reinterpret_cast<HANDLE>(handle));
        return true;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->hwnd != m_Window)
            return false;
        if (msg->message == WM_INPUT_DEVICE_CHANGE) {
            HANDLE handle = reinterpret_cast<HANDLE>(msg->lParam);
            if (msg->wParam == GIDC_ARRIVAL) {
                RID_DEVICE_INFO info{};
                info.cbSize = 32;
                UINT size = 32;
                if (GetRawInputDeviceInfoW(handle, RIDI_DEVICEINFO, &info, &size) != UINT(-1) &&
                    info.dwType == RIM_TYPEMOUSE)
                    m_Listener->OnDeviceArrived(Describe(handle));
            } else if (msg->wParam == GIDC_REMOVAL) {
                m_Listener->OnDeviceRemoved(reinterpret_cast<quint64>(handle));
            }
        } else if (msg->message == WM_INPUT) {
            RAWINPUT input{};
            UINT size = sizeof input;
            if (GetRawInputData(reinterpret_cast<HRAWINPUT>(msg->lParam), RID_INPUT, &input, &size,
                                sizeof(RAWINPUTHEADER)) == UINT(-1))
                return false;
            if (input.header.dwType != RIM_TYPEMOUSE || (input.data.mouse.usFlags & MOUSE_MOVE_ABSOLUTE))
                return false;
            if (input.data.mouse.lLastX != 0 || input.data.mouse.lLastY != 0)
                m_Listener->OnRawMotion(reinterpret_cast<quint64>(input.header.hDevice), int(input.data.mouse.lLastX),
                                        int(input.data.mouse.lLastY));
        }
        return false;
    }

private:
    static RawMouseDevice Describe(HANDLE handle)
    {
        RawMouseDevice device;
        device.handle = reinterpret_cast<quint64>(handle);
        UINT chars = 0;
        GetRawInputDeviceInfoW(handle, RIDI_DEVICENAME, nullptr, &chars);
        if (chars > 0) {
            std::wstring name(chars, L'\0');
            if (GetRawInputDeviceInfoW(handle, RIDI_DEVICENAME, name.data(), &chars) != UINT(-1)) {
                while (!name.empty() && name.back() == L'\0')
                    name.pop_back();
                device.path = QString::fromStdWString(name);
            }
        }
        if (!device.path.isEmpty()) {
            HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(device.path.utf16()), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                wchar_t product[256] = {};
                if (HidD_GetProductString(file, product, sizeof product))
                    device.product = QString::fromWCharArray(product);
                CloseHandle(file);
            }
        }
        return device;
    }

    HWND m_Window = nullptr;
    bool m_ClassRegistered = false;
    bool m_Running = false;
    RawMouseListener* m_Listener = nullptr;
};

} // namespace

std::unique_ptr<RawMouseSource> CreateWindowsRawMouseSource()
{
    return std::make_unique<WindowsRawMouseSource>();
}

} // namespace korvane::platform
