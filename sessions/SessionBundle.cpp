#include "sessions/SessionBundle.h"

#include "sessions/JsonFiles.h"
#include "sessions/JsonNumbers.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace korvane {

SessionBundlePaths::SessionBundlePaths(const QString& bundleRoot)
    : m_Root(QDir::cleanPath(bundleRoot))
{
}

QString SessionBundlePaths::ManifestFile() const { return m_Root + QStringLiteral("/manifest.json"); }
QString SessionBundlePaths::EventsFile() const { return m_Root + QStringLiteral("/events.jsonl"); }
QString SessionBundlePaths::CommentsFile() const { return m_Root + QStringLiteral("/comments.md"); }
QString SessionBundlePaths::StateSnapshotsDir() const { return m_Root + QStringLiteral("/state-snapshots"); }
QString SessionBundlePaths::ScreenshotsDir() const { return m_Root + QStringLiteral("/screenshots"); }
QString SessionBundlePaths::ResultDeltasDir() const { return m_Root + QStringLiteral("/result-deltas"); }
QString SessionBundlePaths::ProjectSnapshotDir() const { return m_Root + QStringLiteral("/project-snapshot"); }

QString SessionBundlePaths::StateSnapshotFile(int eventNumber) const
{
    return StateSnapshotsDir() + QLatin1Char('/') + EventStem(eventNumber) + QStringLiteral(".json");
}

QString SessionBundlePaths::ScreenshotFile(int eventNumber) const
{
    return ScreenshotsDir() + QLatin1Char('/') + EventStem(eventNumber) + QStringLiteral(".png");
}

bool SessionBundlePaths::EnsureDirectories() const
{
    for (const QString& dir : {m_Root, StateSnapshotsDir(), ScreenshotsDir(), ResultDeltasDir()}) {
        if (!QDir().mkpath(dir))
            return false;
    }
    return true;
}

QString SessionBundlePaths::EventStem(int eventNumber)
{
    return QStringLiteral("evt-%1").arg(eventNumber, 4, 10, QLatin1Char('0'));
}

namespace {

// Sizes that are missing, fractional or not numbers read as 0; sizes too
// large for their member are refused.
int ReadSize(JsonNumbers& numbers, const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isDouble() && value.toDouble() != std::trunc(value.toDouble()))
        return 0;
    return numbers.Int(object, key, 0);
}

} // namespace

bool IsProjectSnapshotFile(const QString& fileName)
{
    static const QStringList suffixes{"kvp", "shp", "shx", "dbf", "prj", "cpg", "qix"};
    return suffixes.contains(QFileInfo(fileName).suffix(), Qt::CaseInsensitive);
}

bool ReadSessionManifest(const QString& path, SessionManifest& manifest, QString* error)
{
    QJsonObject object;
    if (!ReadJsonObjectFile(path, &object, error))
        return false;
    SessionManifest read;
    JsonNumbers numbers;
    read.appVersion = object.value(QStringLiteral("appVersion")).toString();
    read.os = object.value(QStringLiteral("os")).toString();
    read.recordedAt = object.value(QStringLiteral("recordedAt")).toString();
    if (read.appVersion.isEmpty() || read.os.isEmpty() || read.recordedAt.isEmpty())
        return SetError(error, QStringLiteral("'%1' missing one of appVersion/os/recordedAt").arg(path));
    const QJsonArray fixtures = object.value(QStringLiteral("fixtures")).toArray();
    for (qsizetype i = 0; i < fixtures.size(); ++i) {
        const QJsonObject element = fixtures.at(i).toObject();
        SessionFixture fixture;
        fixture.absolutePath = element.value(QStringLiteral("absolutePath")).toString();
        fixture.sha256 = element.value(QStringLiteral("sha256")).toString();
        // The writer never produces a negative size; one edited in reads as 0.
        numbers.SetContext(QStringLiteral("fixture[%1]").arg(i));
        fixture.byteSize = numbers.Size(element, "byteSize");
        if (fixture.absolutePath.isEmpty() || fixture.sha256.isEmpty())
            return SetError(error, QStringLiteral("fixture[%1] in '%2' missing absolutePath or sha256").arg(i).arg(path));
        read.fixtures.append(fixture);
    }
    read.title = object.value(QStringLiteral("title")).toString();
    read.description = object.value(QStringLiteral("description")).toString();
    read.projectPath = object.value(QStringLiteral("projectPath")).toString();
    read.screenName = object.value(QStringLiteral("screenName")).toString();
    numbers.SetContext(QString());
    read.viewportWidth = ReadSize(numbers, object, "viewportWidth");
    read.viewportHeight = ReadSize(numbers, object, "viewportHeight");
    read.recorderDockWidth = ReadSize(numbers, object, "recorderDockWidth");
    read.windowWidth = ReadSize(numbers, object, "windowWidth");
    read.windowHeight = ReadSize(numbers, object, "windowHeight");
    if (!numbers.Ok())
        return SetError(error, QStringLiteral("'%1' has a number out of range: %2").arg(path, numbers.Problem()));
    read.windowLayout = QByteArray::fromBase64(object.value(QStringLiteral("windowLayout")).toString().toLatin1());
    manifest = read;
    return true;
}

bool WriteSessionManifest(const QString& path, const SessionManifest& manifest, QString* error)
{
    QJsonObject object{{QStringLiteral("appVersion"), manifest.appVersion},
                       {QStringLiteral("os"), manifest.os},
                       {QStringLiteral("recordedAt"), manifest.recordedAt}};
    QJsonArray fixtures;
    for (const SessionFixture& fixture : manifest.fixtures) {
        fixtures.append(QJsonObject{{QStringLiteral("absolutePath"), fixture.absolutePath},
                                    {QStringLiteral("sha256"), fixture.sha256},
                                    {QStringLiteral("byteSize"), static_cast<qint64>(fixture.byteSize)}});
    }
    object.insert(QStringLiteral("fixtures"), fixtures);
    const auto putText = [&object](const char* key, const QString& text) {
        if (!text.isEmpty())
            object.insert(QLatin1String(key), text);
    };
    putText("title", manifest.title);
    putText("description", manifest.description);
    putText("projectPath", manifest.projectPath);
    putText("screenName", manifest.screenName);
    if (manifest.viewportWidth > 0 && manifest.viewportHeight > 0) {
        object.insert(QStringLiteral("viewportWidth"), manifest.viewportWidth);
        object.insert(QStringLiteral("viewportHeight"), manifest.viewportHeight);
    }
    if (manifest.recorderDockWidth > 0)
        object.insert(QStringLiteral("recorderDockWidth"), manifest.recorderDockWidth);
    if (manifest.windowWidth > 0 && manifest.windowHeight > 0) {
        object.insert(QStringLiteral("windowWidth"), manifest.windowWidth);
        object.insert(QStringLiteral("windowHeight"), manifest.windowHeight);
    }
    if (!manifest.windowLayout.isEmpty())
        object.insert(QStringLiteral("windowLayout"), QString::fromLatin1(manifest.windowLayout.toBase64()));
    return WriteFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Indented), error);
}

} // namespace korvane
