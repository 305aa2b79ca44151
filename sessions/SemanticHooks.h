#pragma once

#include "sessions/SessionEvent.h"

#include <QJsonValue>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QStringList>

namespace korvane {

class SessionEventWriter;

// The object's path from its outermost ancestor down to itself: object
// names, or class names in angle brackets for unnamed objects.
QStringList ObjectPath(const QObject* object);
void WarnUnnamedWidget(const QObject* object, const QString& signalText);
SessionEvent MakeWidgetSetEvent(const QObject* widget, const QJsonValue& value);
SessionEvent MakeProjectEvent(const QString& name, const QString& detail);

// Records, by name, the actions triggered and the values widgets take under
// one root, and dialogs shown and closed anywhere in the application. Only
// objects that exist at Install are hooked.
class SemanticHooks : public QObject
{
public:
    SemanticHooks(SessionEventWriter* writer, QObject* parent);
    ~SemanticHooks() override;

    bool Install(QObject* root);
    void Uninstall();

private:
    template <typename Widget, typename Signal, typename ToValue>
    void HookAll(QObject* root, Signal signal, const char* signalText, ToValue toValue);
    void Write(const SessionEvent& event, const QObject* object, const char* signalText);

    SessionEventWriter* m_Writer;
    bool m_Installed = false;
    QList<QMetaObject::Connection> m_Connections;
    QObject* m_DialogFilter = nullptr;
};

// The application-level events the main window reports while recording.
// With no writer (the inert instance) every call does nothing.
class SemanticAppEvents
{
public:
    explicit SemanticAppEvents(SessionEventWriter* writer)
        : m_Writer(writer)
    {
    }

    void CloudAdded(const QString& path);
    void FenceRenamed(const QString& fenceId, const QString& newName);
    void FileRemoved(const QString& fileId);
    void ModeChanged(const QString& mode);
    void NavigateToCloud(const QString& cloudId);
    void ProjectClosed();
    void ProjectOpened(const QString& path);
    void ProjectSaved(const QString& path);
    void ResetCameraToCloud(const QString& cloudId);

private:
    void Write(SessionEvent event);

    SessionEventWriter* m_Writer;
};

} // namespace korvane
