/*
 * Covers the bundle layout and its manifest file. SessionBundlePaths cleans the root path and
 * derives every file and folder from it, naming per-event files with a four-digit-padded event
 * stem. Writing a manifest is byte-stable, and members with unknown values are left out of the
 * file. Reading rejects documents that are not objects, lack a required string, or contain
 * incomplete fixtures, and a failed read leaves the target untouched. Non-integer numbers and
 * noisy base64 are decoded leniently.
 */
#include "sessions/SessionBundle.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "TestFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// Sets every member that appears in the written key list. The first fixture's size needs more than
// 32 bits. The layout starts with a zero byte, so the explicit length of 10 is what keeps the
// bytes after it.
SessionManifest FullManifest()
{
    SessionManifest m;
    m.appVersion = QStringLiteral("5.60.0");
    m.os = QStringLiteral("windows");
    m.recordedAt = QStringLiteral("2026-12-12T10:11:12.345Z");
    m.fixtures = {{QStringLiteral("/data/a.las"), QString(64, QLatin1Char('a')), 1234567890123ULL},
                  {QStringLiteral("/data/p.kvp"), QString(64, QLatin1Char('b')), 7}};
    m.projectPath = QStringLiteral("/data/p.kvp");
    m.viewportWidth = 800;
    m.viewportHeight = 600;
    m.recorderDockWidth = 300;
    m.windowWidth = 1280;
    m.windowHeight = 800;
    m.windowLayout = QByteArray("\x00\x01\xff layout", 10);
    m.screenName = QStringLiteral(":0.0");
    return m;
}

} // namespace

class SessionBundleTest : public QObject
{
    Q_OBJECT

private slots:
    void pathsAreCleanedAndDerived()
    {
        // "a/.." cancels out and the trailing slash is dropped before any file name is derived.
        const SessionBundlePaths paths(QStringLiteral("folder/a/../b.kvsession/"));
        QCOMPARE(paths.ManifestFile(), QStringLiteral("folder/b.kvsession/manifest.json"));
        QCOMPARE(paths.EventsFile(), QStringLiteral("folder/b.kvsession/events.jsonl"));
        QCOMPARE(paths.CommentsFile(), QStringLiteral("folder/b.kvsession/comments.md"));
        QCOMPARE(paths.ProjectSnapshotDir(), QStringLiteral("folder/b.kvsession/project-snapshot"));
        QCOMPARE(paths.StateSnapshotFile(42), QStringLiteral("folder/b.kvsession/state-snapshots/evt-0042.json"));
        QCOMPARE(paths.ScreenshotFile(3), QStringLiteral("folder/b.kvsession/screenshots/evt-0003.png"));
    }

    void eventStem_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("stem");
        QTest::newRow("0") << 0 << "evt-0000";
        QTest::newRow("7") << 7 << "evt-0007";
        QTest::newRow("9999") << 9999 << "evt-9999";
        // Numbers wider than four digits are printed in full, not cut.
        QTest::newRow("12345 not cut") << 12345 << "evt-12345";
    }
    void eventStem()
    {
        QFETCH(int, number);
        QFETCH(QString, stem);
        QCOMPARE(SessionBundlePaths::EventStem(number), stem);
    }

    void ensureDirectoriesMakesTheFoldersButNotTheSnapshotCopy()
    {
        QTemporaryDir temp;
        const SessionBundlePaths paths(MakeTempDir(temp) + QStringLiteral("/deep/s.kvsession"));
        QVERIFY(paths.EnsureDirectories());
        // Calling it a second time on folders that already exist still succeeds.
        QVERIFY(paths.EnsureDirectories());
        for (const QString& dir : {paths.StateSnapshotsDir(), paths.ScreenshotsDir(), paths.ResultDeltasDir()})
            QVERIFY(QFileInfo(dir).isDir());
        // The project snapshot folder is not one of those created.
        QVERIFY(!QFileInfo::exists(paths.ProjectSnapshotDir()));
        // A file where the root should be stops the first folder.
        QVERIFY(WriteBytes(temp.path() + QStringLiteral("/file"), "x"));
        QVERIFY(!SessionBundlePaths(temp.path() + QStringLiteral("/file/s.kvsession")).EnsureDirectories());
    }

    void manifestRoundTripIsByteStable()
    {
        QTemporaryDir temp;
        const QString path = MakeTempDir(temp) + QStringLiteral("/manifest.json");
        const SessionManifest written = FullManifest();
        QVERIFY(WriteSessionManifest(path, written));
        const QByteArray first = ReadBytes(path);
        QVERIFY(WriteSessionManifest(path, written));
        // A second write of the same manifest gives identical bytes.
        QCOMPARE(ReadBytes(path), first);
        SessionManifest read;
        QVERIFY(ReadSessionManifest(path, read));
        QCOMPARE(read, written);
        const QJsonObject object = QJsonDocument::fromJson(first).object();
        // QJsonObject keeps its keys sorted, so this list is alphabetical. title is absent because
        // FullManifest leaves it empty.
        QCOMPARE(object.keys(), (QStringList{"appVersion", "fixtures", "os", "projectPath", "recordedAt",
                                             "recorderDockWidth", "screenName", "viewportHeight", "viewportWidth",
                                             "windowHeight", "windowLayout", "windowWidth"}));
    }

    void optionalMembersAreLeftOutWhenUnknown()
    {
        QTemporaryDir temp;
        const QString path = MakeTempDir(temp) + QStringLiteral("/manifest.json");
        SessionManifest m;
        m.appVersion = QStringLiteral("5.60.0");
        m.os = QStringLiteral("windows");
        m.recordedAt = QStringLiteral("t");
        m.viewportWidth = 800; // height 0: neither is written
        QVERIFY(WriteSessionManifest(path, m));
        const QJsonObject object = QJsonDocument::fromJson(ReadBytes(path)).object();
        // fixtures is written even when the list is empty. Unknown viewport and window sizes,
        // projectPath, layout and screen name are all left out.
        QCOMPARE(object.keys(), (QStringList{"appVersion", "fixtures", "os", "recordedAt"}));
        QVERIFY(object.value("fixtures").toArray().isEmpty());
        SessionManifest read;
        QVERIFY(ReadSessionManifest(path, read));
        QCOMPARE(read.viewportWidth, 0);
        QVERIFY(read.title.isEmpty());
    }

    void malformedManifests_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        // When the document fails to parse, the parser's error text is shown in parentheses.
        QTest::newRow("array") << QByteArray("[]") << "'%1' is not a JSON object (no error occurred)";
        QTest::newRow("cut off") << QByteArray("{\"appVersion\": \"5") << "'%1' is not a JSON object (unterminated string)";
        // A required member that is not a string, or is an empty string, counts as missing.
        QTest::newRow("os a number") << QByteArray(R"({"appVersion":"5.60.0","os":3,"recordedAt":"t"})")
                                     << "'%1' missing one of appVersion/os/recordedAt";
        QTest::newRow("empty recordedAt") << QByteArray(R"({"appVersion":"5.60.0","os":"w","recordedAt":""})")
                                          << "'%1' missing one of appVersion/os/recordedAt";
        // Fixture positions in the message are zero-based.
        QTest::newRow("fixture a string")
            << QByteArray(R"({"appVersion":"5","os":"w","recordedAt":"t","fixtures":["x"]})")
            << "fixture[0] in '%1' missing absolutePath or sha256";
        QTest::newRow("second fixture without sha")
            << QByteArray(R"({"appVersion":"5","os":"w","recordedAt":"t","fixtures":[{"absolutePath":"a","sha256":"b"},{"absolutePath":"c"}]})")
            << "fixture[1] in '%1' missing absolutePath or sha256";
    }
    void malformedManifests()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QTemporaryDir temp;
        const QString path = MakeTempDir(temp) + QStringLiteral("/manifest.json");
        QVERIFY(WriteBytes(path, content));
        SessionManifest manifest = FullManifest();
        QString message;
        QVERIFY(!ReadSessionManifest(path, manifest, &message));
        QCOMPARE(message, error.arg(path));
        // A failed read leaves every member of the target manifest as it was.
        QCOMPARE(manifest, FullManifest());
    }

    void readerFillsDefaultsAndDecodesLeniently()
    {
        QTemporaryDir temp;
        const QString path = MakeTempDir(temp) + QStringLiteral("/manifest.json");
        const QByteArray layout = QByteArray("window state bytes").toBase64();
        QByteArray noisy = layout;
        // Inserts a newline and a '*', neither of which is a base64 character. The read still
        // decodes the original bytes, showing such characters are skipped.
        noisy.insert(4, "\n  *");
        const QByteArray head = "{\"appVersion\":\"5\",\"os\":\"w\",\"recordedAt\":\"t\",\"viewportWidth\":12.5,"
                                "\"fixtures\":[{\"absolutePath\":\"a\",\"sha256\":\"b\"}],\"windowLayout\":\"";
        // The newline is written as the JSON escape \n so the file parses; the decoded string
        // still holds a real newline.
        QVERIFY(WriteBytes(path, head + noisy.replace("\n", "\\n") + "\"}"));
        SessionManifest read;
        QVERIFY(ReadSessionManifest(path, read));
        QCOMPARE(read.fixtures.size(), 1);
        // A fixture with no byte size reads as 0, and the non-integer viewportWidth of 12.5 is
        // also read as 0.
        QCOMPARE(read.fixtures[0].byteSize, 0ULL);
        QCOMPARE(read.viewportWidth, 0);
        QCOMPARE(read.windowLayout, QByteArray("window state bytes"));
    }

    void writeFailuresNameThePathAndKeepTheOldFile()
    {
        QTemporaryDir temp;
        const QString missing = MakeTempDir(temp) + QStringLiteral("/no/such/manifest.json");
        QString error;
        QVERIFY(!WriteSessionManifest(missing, FullManifest(), &error));
        // Write errors add "for write" after the path; read errors such as the one below do not.
        QVERIFY(error.startsWith(QStringLiteral("Cannot open '%1' for write: ").arg(missing)));
        QVERIFY(!QFileInfo::exists(missing));
        SessionManifest untouched = FullManifest();
        QVERIFY(!ReadSessionManifest(missing, untouched, &error));
        QVERIFY(error.startsWith(QStringLiteral("Cannot open '%1': ").arg(missing)));
    }
};

KORVANE_TEST(SessionBundleTest)

#include "SessionBundleTest.moc"
