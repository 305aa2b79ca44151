#include "sessions/SessionRecorder.h"

#include "platform/AtomicWrite.h"

#include "core/StateSnapshot.h"
#include "sessions/SemanticHooks.h"
#include "sessions/SessionEventWriter.h"
#include "sessions/StateSnapshotFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvane {

namespace {

bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

SemanticAppEvents& InertAppEvents()
{
    static SemanticAppEvents inert(nullptr);
    return inert;
}

} // namespace

SessionRecorder::SessionRecorder(QObject* parent)
    : QObject(parent)
{
}

SessionRecorder::~SessionRecorder()
{
    if (m_Recording)
        Stop();
    Release();
}

QString SessionRecorder::BundleRoot() const
{
    return m_Paths ? m_Paths->Root() : QString();
}

SemanticAppEvents& SessionRecorder::AppEvents()
{
    return m_Recording && m_AppEvents ? *m_AppEvents : InertAppEvents();
}

bool SessionRecorder::Start(const Options& options, QString* error)
{
    if (m_Recording)
        return Fail(error, QStringLiteral("Already recording"));
    if (options.bundleRoot.isEmpty() || !options.snapshotProvider)
        return Fail(error, QStringLiteral("Missing bundleRoot or snapshotProvider"));
    // Two recordings started in one second get the same folder: the second
    // would empty the first one's event log and its Cancel delete both.
    const SessionBundlePaths candidate(options.bundleRoot);
    if (QFileInfo::exists(candidate.ManifestFile()) || QFileInfo::exists(candidate.EventsFile()))
        return Fail(error, QStringLiteral("'%1' already holds a recording").arg(options.bundleRoot));
    m_Options = options;
    m_Paths = std::make_unique<SessionBundlePaths>(options.bundleRoot);
    if (!m_Paths->EnsureDirectories())
        return Fail(error, QStringLiteral("Cannot create bundle dirs at '%1'").arg(options.bundleRoot));
    m_Writer = std::make_unique<SessionEventWriter>();
    if (!m_Writer->Open(m_Paths->EventsFile(), error))
        return false;

    SessionManifest manifest;
    manifest.appVersion = options.appVersion;
    manifest.os = options.os;
    manifest.recordedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    manifest.fixtures = options.fixtures;
    manifest.projectPath = options.projectPath;
    manifest.recorderDockWidth = options.recorderDockWidth;
    manifest.windowLayout = options.windowLayout;
    manifest.screenName = options.screenName;
    if (options.viewportSize.isValid()) {
        manifest.viewportWidth = options.viewportSize.width();
        manifest.viewportHeight = options.viewportSize.height();
    }
    if (options.windowSize.isValid()) {
        manifest.windowWidth = options.windowSize.width();
        manifest.windowHeight = options.windowSize.height();
    }
    if (!WriteSessionManifest(m_Paths->ManifestFile(), manifest, error))
        return false;
    if (!options.projectPath.isEmpty())
        CopyProjectSnapshot(options.projectPath, m_Paths->ProjectSnapshotDir());

    m_AppEvents = std::make_unique<SemanticAppEvents>(m_Writer.get());
    delete m_Hooks;
    m_Hooks = new SemanticHooks(m_Writer.get(), this);
    m_Hooks->Install(options.root);
    delete m_InputFilter;
    m_InputFilter = new RawInputFilter(m_Writer.get(), options.worldProbe, this);
    m_InputFilter->Install();
    CaptureState(m_Writer->EventCount());
    m_Recording = true;
    emit recordingStarted();
    return true;
}

void SessionRecorder::CaptureState(int eventNumber)
{
    StateSnapshot snapshot;
    m_Options.snapshotProvider->Capture(snapshot, eventNumber);
    WriteStateSnapshot(m_Paths->StateSnapshotFile(eventNumber), snapshot, nullptr);
    if (m_Options.screenshotWidget)
        SaveWidgetScreenshot(m_Options.screenshotWidget, m_Paths->ScreenshotFile(eventNumber));
}

void SessionRecorder::CopyProjectSnapshot(const QString& projectPath, const QString& destination) const
{
    const QDir folder = QFileInfo(projectPath).absoluteDir();
    bool madeDestination = false;
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        if (!IsProjectSnapshotFile(file.fileName()))
            continue;
        if (!madeDestination) {
            if (!QDir().mkpath(destination))
                return;
            madeDestination = true;
        }
        QFile::copy(file.absoluteFilePath(), destination + QLatin1Char('/') + file.fileName());
    }
}

void SessionRecorder::RegisterFixture(const QString& absolutePath, const QString& sha256, qint64 byteSize)
{
    if (!m_Recording || !m_Paths)
        return;
    SessionManifest manifest;
    if (!ReadSessionManifest(m_Paths->ManifestFile(), manifest))
        return;
    for (const SessionFixture& fixture : std::as_const(manifest.fixtures)) {
        if (fixture.absolutePath == absolutePath)
            return;
    }
    manifest.fixtures.append({absolutePath, sha256, static_cast<quint64>(std::max<qint64>(byteSize, 0))});
    WriteSessionManifest(m_Paths->ManifestFile(), manifest);
}

bool SessionRecorder::SetPendingComment(const QString& text)
{
    m_PendingComment = text;
    m_HasPendingComment = !text.isEmpty();
    return m_HasPendingComment;
}

void SessionRecorder::SnapCommentToNextEvent()
{
    if (!m_HasPendingComment || !m_Recording || !m_Writer)
        return;
    m_Comments.append({m_Writer->EventCount() + 1, m_PendingComment});
    m_PendingComment.clear();
    m_HasPendingComment = false;
}

void SessionRecorder::WriteComments() const
{
    if (m_Comments.isEmpty())
        return;
    QString text = QStringLiteral("# Session comments\n\n");
    for (const SnappedComment& comment : m_Comments)
        text += QStringLiteral("## ") + SessionBundlePaths::EventStem(comment.eventIndex) + QStringLiteral("\n\n")
              + comment.text + QStringLiteral("\n\n");
    QString reason;
    if (!platform::ReplaceFileContents(m_Paths->CommentsFile(), text.toUtf8(), &reason))
        qWarning().noquote() << "[session] cannot write" << m_Paths->CommentsFile() << reason;
}

void SessionRecorder::Release()
{
    delete m_InputFilter;
    m_InputFilter = nullptr;
    delete m_Hooks;
    m_Hooks = nullptr;
    m_AppEvents.reset();
    m_Writer.reset();
    m_Paths.reset();
    m_PendingComment.clear();
    m_HasPendingComment = false;
    m_Comments.clear();
}

void SessionRecorder::Stop()
{
    if (!m_Recording)
        return;
    if (m_Options.snapshotProvider && m_Writer)
        CaptureState(m_Writer->EventCount());
    m_InputFilter->Uninstall();
    m_Hooks->Uninstall();
    WriteComments();
    m_Writer->Close();
    Release();
    m_Recording = false;
    emit recordingStopped();
}

void SessionRecorder::Cancel()
{
    if (!m_Recording)
        return;
    m_InputFilter->Uninstall();
    m_Hooks->Uninstall();
    m_Writer->Close();
    const QString root = BundleRoot();
    Release();
    if (!root.isEmpty())
        QDir(root).removeRecursively();
    m_Recording = false;
    emit recordingCancelled();
}

} // namespace korvane
