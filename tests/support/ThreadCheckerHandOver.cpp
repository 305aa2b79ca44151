#include "support/ThreadCheckerHandOver.h"

// Qt is not built with the thread checker, so the queue that carries a queued
// signal or a queued call from one thread to another, and QThread::wait,
// synchronise out of its sight: everything handed over that way would be
// reported as a race. Each signal emission (a thread's last one is its
// finished signal) and each queued call made from our code release one token;
// the start of each event delivery and the return of QThread::wait acquire
// it: the order Qt itself guarantees. Accesses that overlap in time are still
// caught.
#if defined(__SANITIZE_THREAD__)

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <dlfcn.h>

extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);

// As Qt Core declares it in its private headers.
struct QSignalSpyCallbackSet {
    using BeginCallback = void (*)(QObject* caller, int signalOrMethodIndex, void** argv);
    using EndCallback = void (*)(QObject* caller, int signalOrMethodIndex);
    BeginCallback signal_begin_callback;
    BeginCallback slot_begin_callback;
    EndCallback signal_end_callback;
    EndCallback slot_end_callback;
};
Q_CORE_EXPORT void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callbackSet);

namespace {

char g_QueuedHandOver = 0;

} // namespace

// A queued function that releases once it ran, and acquires before it is
// freed: a blocking call frees it on the caller's thread.
class ReleasingSlot : public QtPrivate::QSlotObjectBase
{
public:
    explicit ReleasingSlot(QtPrivate::QSlotObjectBase* inner)
        : QSlotObjectBase(&Impl)
        , m_Inner(inner)
    {
    }

private:
    static void Impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* result)
    {
        auto* slot = static_cast<ReleasingSlot*>(self);
        if (which == Call) {
            slot->m_Inner->call(receiver, args);
            __tsan_release(&g_QueuedHandOver);
        } else if (which == Destroy) {
            __tsan_acquire(&g_QueuedHandOver);
            slot->m_Inner->destroyIfLastRef();
            delete slot;
        } else if (result) {
            *result = false;
        }
    }

    QtPrivate::QSlotObjectBase* m_Inner;
};

// QMetaObject::invokeMethod with a function posts through here from our code
// (Qt's own calls stay inside its library); the checker's runtime is found
// first, so this definition stands in front of Qt's.
bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret)
{
    using Real = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
    static const auto real = reinterpret_cast<Real>(
        dlsym(RTLD_NEXT, "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv"));
    auto* releasing = new ReleasingSlot(slot);
    __tsan_release(&g_QueuedHandOver);
    const bool invoked = real(object, releasing, type, ret);
    __tsan_acquire(&g_QueuedHandOver);
    return invoked;
}

bool QThread::wait(QDeadlineTimer deadline)
{
    using Real = bool (*)(QThread*, QDeadlineTimer);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "_ZN7QThread4waitE14QDeadlineTimer"));
    const bool ended = real(this, deadline);
    __tsan_acquire(&g_QueuedHandOver);
    return ended;
}

namespace korvane::test {

void TellThreadCheckerAboutQtQueues()
{
    static QSignalSpyCallbackSet callbacks{[](QObject*, int, void**) { __tsan_release(&g_QueuedHandOver); }, nullptr,
                                           [](QObject*, int) { __tsan_release(&g_QueuedHandOver); }, nullptr};
    qt_register_signal_spy_callbacks(&callbacks);
    QInternal::registerCallback(QInternal::EventNotifyCallback, [](void**) {
        __tsan_acquire(&g_QueuedHandOver);
        return false;
    });
}

} // namespace korvane::test

#else

namespace korvane::test {

void TellThreadCheckerAboutQtQueues() {}

} // namespace korvane::test

#endif
