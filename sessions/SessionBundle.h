#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace korvane {

// Where every entry of a session bundle folder lives. Only EnsureDirectories
// touches the disk.
class SessionBundlePaths
{
public:
    explicit SessionBundlePaths(const QString& bundleRoot);

    const QString& Root() const { return m_Root; }
    QString ManifestFile() const;
    QString EventsFile() const;
    QString CommentsFile() const;
    QString StateSnapshotsDir() const;
    QString ScreenshotsDir() const;
    QString ResultDeltasDir() const;
    QString ProjectSnapshotDir() const;
    QString StateSnapshotFile(int eventNumber) const;
    QString ScreenshotFile(int eventNumber) const;
    bool EnsureDirectories() const;

    // "evt-" and the event number zero-filled to at least four digits.
    static QString EventStem(int eventNumber);

private:
    QString m_Root;
};

struct SessionFixture {
    QString absolutePath;
    QString sha256;
    quint64 byteSize = 0;

    bool operator==(const SessionFixture&) const = default;
};

struct SessionManifest {
    QString appVersion;
    QString os;
    QString recordedAt;
    QList<SessionFixture> fixtures;
    QString title;
    QString description;
    QString projectPath;
    int viewportWidth = 0;
    int viewportHeight = 0;
    int recorderDockWidth = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    QByteArray windowLayout;
    QString screenName;

    bool operator==(const SessionManifest&) const = default;
};

// A failed read leaves `manifest` as it was; a failed write leaves the file.
// Whether a file of a project folder is one of the project's own (its project
// file and shapefiles), which a bundle's "project-snapshot" folder holds as
// they were when the recording started.
bool IsProjectSnapshotFile(const QString& fileName);

bool ReadSessionManifest(const QString& path, SessionManifest& manifest, QString* error = nullptr);
bool WriteSessionManifest(const QString& path, const SessionManifest& manifest, QString* error = nullptr);

} // namespace korvane
