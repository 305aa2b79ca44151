#include "sessions/SelfTestEngine.h"

#include "core/StateSnapshot.h"
#include "sessions/DisposableCopies.h"
#include "sessions/FileSha256.h"
#include "sessions/ModalDialogGuard.h"
#include "sessions/ReplayClock.h"
#include "sessions/ReplayEngine.h"
#include "sessions/SessionBundle.h"
#include "sessions/SessionEvent.h"
#include "sessions/SnapshotDiff.h"
#include "sessions/StateSnapshotFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace korvane {

namespace {

QString VersionSkewNote(const QString& recorded, const QString& running)
{
    const QString skew = CompareAppVersions(recorded, running);
    if (skew == QLatin1String("Equal"))
        return QStringLiteral("Equal: %1").arg(recorded);
    return QStringLiteral("%1: %2 → %3").arg(skew, recorded, running);
}

QString CheckFixtures(const QList<SessionFixture>& fixtures, const QString& fixturesDir)
{
    for (const SessionFixture& fixture : fixtures) {
        const QString path = ResolveFixturePath(fixture.absolutePath, fixturesDir);
        if (path.isEmpty())
            return QStringLiteral("Fixture not found: %1").arg(fixture.absolutePath);
        const QString observed = FileSha256(path);
        if (observed != fixture.sha256) {
            return QStringLiteral("Fixture hash mismatch: '%1' (recorded %2, observed %3)")
                .arg(fixture.absolutePath, fixture.sha256, observed);
        }
    }
    return {};
}

// A replay on the disposable copies sees the copies' paths; the recording
// named the originals, and that is what the paths mean.
void MapToRecordedPaths(StateSnapshot& observed, const DisposableCopies& copies)
{
    observed.projectPath = copies.RecordedPath(observed.projectPath);
    for (SnapshotCloud& cloud : observed.clouds)
        cloud.absolutePath = copies.RecordedPath(cloud.absolutePath);
}

// Keeps the replay clock running for one bundle and stops it on every return.
class ReplayClockRun
{
public:
    ReplayClockRun()
    {
        ReplayClockMs = SessionClockNowMs();
        ReplayClockActive = true;
    }
    ~ReplayClockRun() { ReplayClockActive = false; }
    ReplayClockRun(const ReplayClockRun&) = delete;
    ReplayClockRun& operator=(const ReplayClockRun&) = delete;
};

class SessionRun
{
public:
    SessionRun(const SessionBundlePaths& paths, const SelfTestOptions& options, const DisposableCopies& copies,
               SelfTestResult& result)
        : m_Paths(paths)
        , m_Options(options)
        , m_Copies(copies)
        , m_Result(result)
    {
    }

    // False when the state differs: the result then holds the difference.
    bool CheckSnapshot(int eventNumber)
    {
        ++m_Result.snapshotsChecked;
        StateSnapshot recorded;
        // An unreadable snapshot does not fail the bundle.
        if (!ReadStateSnapshot(m_Paths.StateSnapshotFile(eventNumber), &recorded, nullptr))
            return true;
        m_Stereo = recorded.stereoMode;
        StateSnapshot observed;
        m_Options.snapshotProvider->Capture(observed, eventNumber);
        MapToRecordedPaths(observed, m_Copies);
        const SnapshotDiff diff = DiffStateSnapshots(recorded, observed);
        if (diff.equal)
            return true;
        m_Result.firstFailingEventIndex = eventNumber;
        m_Result.diffFieldPath = diff.fieldPath;
        m_Result.recordedValue = diff.recordedValue;
        m_Result.observedValue = diff.observedValue;
        m_Result.recordedComment = ReadSessionComments(m_Paths.CommentsFile(), eventNumber);
        m_Result.failureReason = QStringLiteral("State diff at evt-%1 / field %2: recorded '%3' vs observed '%4'")
                                     .arg(eventNumber)
                                     .arg(diff.fieldPath, diff.recordedValue, diff.observedValue);
        return false;
    }

    bool Replay(const QList<SessionEvent>& events)
    {
        const ReplayClockRun clock;
        if (!CheckSnapshot(0))
            return false;
        for (qsizetype i = 1; i <= events.size(); ++i) {
            const SessionEvent& event = events[i - 1];
            ReplayClockMs = event.ts;
            QString error;
            ModalDialogGuard dialogs(m_Options.modalDialogGraceMs);
            const bool ok = ReplaySessionEvent(event, m_Options.mainWindow, m_Options.aliases, m_Stereo,
                                               m_Copies.fixtures, FixturesDir(), &error);
            if (ok)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!ok || dialogs.Rejected()) {
                m_Result.firstFailingEventIndex = static_cast<int>(i);
                m_Result.failureReason = ok ? dialogs.FailureText() : error;
                return false;
            }
            ++m_Result.eventsReplayed;
            if (QFileInfo::exists(m_Paths.StateSnapshotFile(static_cast<int>(i))) && !CheckSnapshot(static_cast<int>(i)))
                return false;
        }
        return true;
    }

    // The bundle's own fixtures, copied, else the folder the caller named.
    QString FixturesDir() const { return m_Copies.fixturesDir.isEmpty() ? m_Options.fixturesDir : m_Copies.fixturesDir; }

private:
    const SessionBundlePaths& m_Paths;
    const SelfTestOptions& m_Options;
    const DisposableCopies& m_Copies;
    SelfTestResult& m_Result;
    bool m_Stereo = false;
};

} // namespace

QList<SelfTestResult> SelfTestEngine::RunAll(const QString& sessionsDir, const SelfTestOptions& options)
{
    const QDir dir(sessionsDir);
    QStringList names = dir.entryList({QStringLiteral("*.kvsession")}, QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    QList<SelfTestResult> results;
    for (const QString& name : names)
        results.append(RunSession(dir.filePath(name), options));
    return results;
}

SelfTestResult SelfTestEngine::RunSession(const QString& bundleRoot, const SelfTestOptions& options)
{
    SelfTestResult result;
    result.bundleRoot = bundleRoot;
    result.sessionName = QFileInfo(bundleRoot).fileName();
    const SessionBundlePaths paths(bundleRoot);
    SessionManifest manifest;
    QString error;
    if (!ReadSessionManifest(paths.ManifestFile(), manifest, &error)) {
        result.failureReason = QStringLiteral("Manifest load failed: %1").arg(error);
        return result;
    }
    result.versionSkewNote = VersionSkewNote(manifest.appVersion, options.appVersion);
    result.failureReason = CheckFixtures(manifest.fixtures, options.fixturesDir);
    if (!result.failureReason.isEmpty())
        return result;
    QList<SessionEvent> events;
    if (!ReadSessionEvents(paths.EventsFile(), events, &error)) {
        result.failureReason = error;
        return result;
    }
    // Replayed edits and saves go to throw-away copies: a self-test must never
    // change the user's project or the bundle.
    DisposableCopies copies;
    if (!MakeDisposableCopies(paths, manifest.fixtures, manifest.projectPath, copies, &error)) {
        result.failureReason = error;
        return result;
    }
    RemapProjectEvents(events, copies.remapped);
    if (!manifest.projectPath.isEmpty()) {
        if (!copies.HasProjectCopy()) {
            qWarning().noquote() << QStringLiteral("[self-test] %1 holds no project snapshot; the live project '%2' is "
                                                   "replayed and may be changed")
                                        .arg(result.sessionName, QDir::toNativeSeparators(manifest.projectPath));
        }
        ModalDialogGuard dialogs(options.modalDialogGraceMs);
        QMetaObject::invokeMethod(options.mainWindow, "ReplayOpenProject", Qt::DirectConnection,
                                  Q_ARG(QString, copies.projectPath));
        if (dialogs.Rejected()) {
            result.failureReason = dialogs.FailureText();
            return result;
        }
    }
    // The recording started from the window as the user had it, tools
    // armed or put away, a tab, a mode; the program replaying it starts from
    // its own defaults. The recorded start state is brought back first, so
    // that the comparison at event 0 and every event after it see the same
    // window the user did.
    if (const QString initial = paths.StateSnapshotFile(0);
        QFileInfo::exists(initial) && options.mainWindow
        && options.mainWindow->metaObject()->indexOfMethod("ReplayRestoreInitialState(QString)") >= 0) {
        QMetaObject::invokeMethod(options.mainWindow, "ReplayRestoreInitialState", Qt::DirectConnection,
                                  Q_ARG(QString, initial));
    }
    SessionRun run(paths, options, copies, result);
    result.pass = run.Replay(events);
    // The window lets go of the copy before it is removed, so that nothing it
    // saves later goes to a folder that is gone.
    if (copies.HasProjectCopy() && options.mainWindow
        && options.mainWindow->metaObject()->indexOfMethod("OnCloseProject()") >= 0) {
        ModalDialogGuard dialogs(options.modalDialogGraceMs);
        QMetaObject::invokeMethod(options.mainWindow, "OnCloseProject", Qt::DirectConnection);
    }
    return result;
}

} // namespace korvane
