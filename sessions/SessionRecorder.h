#pragma once

#include "sessions/RawInputFilter.h"
#include "sessions/SessionBundle.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>

class QWidget;

namespace korvane {

class IStateSnapshotProvider;
class SemanticAppEvents;
class SemanticHooks;
class SessionEventWriter;

// Records one stretch of the user's work into a session bundle: manifest,
// project copy, event log, start and stop snapshots and screenshots, and the
// comments the user attached.
class SessionRecorder : public QObject
{
    Q_OBJECT

public:
    struct Options {
        QString bundleRoot;
        QObject* root = nullptr;
        QWidget* screenshotWidget = nullptr;
        IStateSnapshotProvider* snapshotProvider = nullptr;
        RawInputFilter::WorldProbe worldProbe;
        QString appVersion;
        QString os;
        QList<SessionFixture> fixtures;
        QString projectPath;
        QSize viewportSize;
        int recorderDockWidth = 0;
        QSize windowSize;
        QByteArray windowLayout;
        QString screenName;
    };

    struct SnappedComment {
        int eventIndex = 0;
        QString text;
    };

    explicit SessionRecorder(QObject* parent = nullptr);
    ~SessionRecorder() override;

    bool Start(const Options& options, QString* error);
    void Stop();
    void Cancel();
    bool IsRecording() const { return m_Recording; }
    QString BundleRoot() const;
    // The running recording's application events, or an inert recorder.
    SemanticAppEvents& AppEvents();
    void RegisterFixture(const QString& absolutePath, const QString& sha256, qint64 byteSize);
    bool SetPendingComment(const QString& text);
    void SnapCommentToNextEvent();

signals:
    void recordingStarted();
    void recordingStopped();
    void recordingCancelled();

private:
    void CopyProjectSnapshot(const QString& projectPath, const QString& destination) const;
    void CaptureState(int eventNumber);
    void WriteComments() const;
    void Release();

    bool m_Recording = false;
    Options m_Options;
    std::unique_ptr<SessionBundlePaths> m_Paths;
    std::unique_ptr<SessionEventWriter> m_Writer;
    SemanticHooks* m_Hooks = nullptr;
    RawInputFilter* m_InputFilter = nullptr;
    std::unique_ptr<SemanticAppEvents> m_AppEvents;
    QString m_PendingComment;
    bool m_HasPendingComment = false;
    QList<SnappedComment> m_Comments;
};

} // namespace korvane
