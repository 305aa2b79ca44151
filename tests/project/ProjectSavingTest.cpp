/*
 * Tests how ProjectDocument writes its project file. Autosaved changes are gathered by a timer
 * into one background write; others wait for SaveNow, Close or destruction; DirtyChanged and
 * SaveFailed report the outcome. Writes go through a temporary beside the project file, so a
 * killed or failed save leaves the old bytes whole. A document refuses to overwrite bytes another
 * program wrote until AcceptDiskChanges is called. Helper writer processes are killed mid-write
 * and a small disk is filled up to check these guarantees.
 */
#include "ProjectFixtures.h"

#include "project/FileWriter.h"
#include "project/ProjectDocument.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace korvane;
using namespace korvane::test;

namespace {

// Looks for the "visible" key as the last member of an object, followed by its closing brace at
// the serializer's indentation, so it depends on that exact layout. With one data file in the
// project, it tells that file's visibility.
bool FileHasVisibility(const QString& path, bool visible)
{
    return ReadAll(path).contains(visible ? "\"visible\": true\n        }" : "\"visible\": false\n        }");
}

} // namespace

class ProjectSavingTest : public QObject
{
    Q_OBJECT

private:
    // An open project with one data file; returns its id.
    std::string Setup(ProjectDocument& doc, const QString& folder)
    {
        // Returns an empty id when the project cannot be created, which callers check for.
        if (!CreateProject(doc, folder))
            return {};
        WriteAll(folder + QStringLiteral("/cloud.las"), "las");
        return doc.AddFile(folder + QStringLiteral("/cloud.las"), 0);
    }

private slots:
    void burstOfChangesIsOneDebouncedSave()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        ProjectDocument doc;
        const std::string id = Setup(doc, folder);
        QVERIFY(!id.empty());
        QSignalSpy dirty(&doc, &ProjectDocument::DirtyChanged);
        // The toggles set false, true, false, true, false in turn, and the last one, false, is
        // what the single save must write.
        for (int i = 0; i < 5; ++i)
            doc.SetFileVisible(id, i % 2 != 0);
        // Nothing written before the timer fires.
        QVERIFY(FileHasVisibility(doc.ProjectFilePath(), true));
        // Exactly two DirtyChanged signals, true then false, show that the five changes became one
        // save.
        QTRY_COMPARE(dirty.count(), 2);
        QCOMPARE(dirty.at(0).at(0).toBool(), true);
        QCOMPARE(dirty.at(1).at(0).toBool(), false);
        QTRY_VERIFY(FileHasVisibility(doc.ProjectFilePath(), false));
    }

    void changeDuringWriteIsWrittenAfterIt()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        ProjectDocument doc;
        const std::string id = Setup(doc, folder);
        QSignalSpy dirty(&doc, &ProjectDocument::DirtyChanged);
        doc.SetFileVisible(id, false);
        // Dirty turning false marks the hand-off to the writer, so the changes that follow arrive
        // while that write may still be running.
        QTRY_COMPARE(dirty.count(), 2); // the first write has started
        doc.SetFileVisible(id, true);
        doc.SetClassVisible(7, false);
        // Once the document is clean, the follow-up save has been handed off. The file must end
        // with the data file visible again, not with the first write's false.
        QTRY_VERIFY(!doc.IsDirty());
        QTRY_VERIFY(FileHasVisibility(doc.ProjectFilePath(), true)
                    && !ReadAll(doc.ProjectFilePath()).contains("\"ffffffffffff"));
    }

    void noSaveWithoutProject()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        ProjectDocument doc;
        WriteAll(folder + QStringLiteral("/a.las"), "x");
        const std::string id = doc.AddFile(folder + QStringLiteral("/a.las"), 0);
        doc.SetFileVisible(id, false);
        // Waits 400 ms, and without a project file the change must not have made the document
        // dirty.
        QTest::qWait(400);
        QVERIFY(!doc.IsDirty());
        // Both the explicit save and the save to a copy fail, and no copy file is created.
        QVERIFY(!doc.SaveNow());
        QVERIFY(!doc.SaveCopyTo(folder + QStringLiteral("/copy.KVP")));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/copy.KVP")));
    }

    void explicitSaveWritesNewestState()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        ProjectDocument doc;
        const std::string id = Setup(doc, folder);
        QSignalSpy dirty(&doc, &ProjectDocument::DirtyChanged);
        doc.SetFileVisible(id, false);
        QTRY_COMPARE(dirty.count(), 2);
        doc.SetLineWidth(9.5f); // not autosaved
        // SaveNow writes the line width even though that change starts no autosave, and it leaves
        // the document clean.
        QVERIFY(doc.SaveNow());
        QVERIFY(!doc.IsDirty());
        const QByteArray bytes = ReadAll(doc.ProjectFilePath());
        QVERIFY(bytes.contains("\"lineWidth\": 9.5"));
        QVERIFY(FileHasVisibility(doc.ProjectFilePath(), false));
    }

    // The explicit save may write on another thread while the caller's
    // events go on: a change made meanwhile, saved in the background or at
    // once, waits for that write, keeps the document dirty and is written
    // after it.
    void explicitSaveWrittenElsewhereKeepsALaterChange_data()
    {
        QTest::addColumn<bool>("savedAtOnce");
        QTest::newRow("a change saved in the background") << false;
        QTest::newRow("a change saved at once") << true;
    }

    void explicitSaveWrittenElsewhereKeepsALaterChange()
    {
        QFETCH(bool, savedAtOnce);
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        ProjectDocument doc;
        const std::string id = Setup(doc, folder);
        WriteAll(folder + QStringLiteral("/later.las"), "las");
        doc.SetLineWidth(9.5f);
        // Tells whether the later change reached the disk. In the at-once case the change adds a
        // file, seen as later.las in the file; otherwise it unticks the data file, seen as its
        // visibility turning false.
        const auto laterChangeOnDisk = [&] {
            return savedAtOnce ? ReadAll(doc.ProjectFilePath()).contains("later.las")
                               : FileHasVisibility(doc.ProjectFilePath(), false);
        };
        bool ran = false;
        // Passed to SaveNow as the way to run its write. The worker runs the write only after the
        // change has been made here, and qWait keeps this thread's events going while the worker
        // may still be writing.
        const auto writeElsewhere = [&](const std::function<void()>& write) {
            std::atomic<bool> changed{false};
            std::thread worker([&] {
                while (!changed)
                    std::this_thread::yield();
                write(); // lands after the change, so it must not undo it
                ran = true;
            });
            if (savedAtOnce)
                doc.AddFile(folder + QStringLiteral("/later.las"), 0);
            else
                doc.SetFileVisible(id, false);
            changed = true;
            QTest::qWait(700); // the background save's timer comes due meanwhile
            worker.join();
            return true;
        };
        QVERIFY(doc.SaveNow(nullptr, writeElsewhere));
        QVERIFY(ran);
        QVERIFY(ReadAll(doc.ProjectFilePath()).contains("\"lineWidth\": 9.5"));
        // Right after SaveNow the file holds the explicit save's state, line width 9.5, but not
        // the later change, and the document stays dirty because of it.
        QVERIFY(!laterChangeOnDisk());
        QVERIFY(doc.IsDirty());
        // The later change is then written on its own, and the document's own writes are never
        // taken for another program's.
        QTRY_VERIFY(laterChangeOnDisk());
        QTRY_VERIFY(!doc.IsDirty());
        QVERIFY(!doc.FileChangedOnDisk());
    }

    // A background write that has ended, before its end is handled on this
    // thread, put this document's own bytes there: an explicit save right
    // then must not take them for another program's.
    void aFinishedBackgroundWriteIsNotAnotherProgramsChange()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        ProjectDocument doc;
        const std::string id = Setup(doc, folder);
        const QString path = doc.ProjectFilePath();
        bool seenAsChanged = true;
        // The document turns clean as it hands its bytes to the writer; the
        // writer's end cannot be handled while this slot runs.
        connect(&doc, &ProjectDocument::DirtyChanged, this, [&](bool dirty) {
            // Only the turn to clean matters here: at that point the bytes have just been handed
            // to the writer.
            if (dirty)
                return;
            // Blocks this thread for up to 10 s until the write is on disk. The writer's end
            // therefore cannot have been handled when FileChangedOnDisk is asked.
            QDeadlineTimer deadline(10000);
            while (!FileHasVisibility(path, false) && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            seenAsChanged = doc.FileChangedOnDisk();
        });
        doc.SetFileVisible(id, false);
        QTRY_VERIFY(!doc.IsDirty());
        QVERIFY(FileHasVisibility(path, false));
        QVERIFY(!seenAsChanged);
        QVERIFY(!doc.FileChangedOnDisk());
        // The explicit save that follows must succeed rather than refuse as if the file had been
        // changed elsewhere.
        doc.SetLineWidth(4.0f);
        QVERIFY(doc.SaveNow());

        // Another program's bytes are still told apart.
        WriteAll(path, ReadAll(path) + " ");
        QVERIFY(doc.FileChangedOnDisk());
        doc.AcceptDiskChanges();
    }

    void failedWritesKeepTheDocumentDirty()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir) + QStringLiteral("/p");
        ProjectDocument doc;
        const std::string id = Setup(doc, folder);
        QSignalSpy failed(&doc, &ProjectDocument::SaveFailed);
        // The project folder disappears under the program (unplugged drive).
        QVERIFY(QDir(folder).removeRecursively());

        // Line width starts no autosave, so the SaveNow below is the write that fails.
        doc.SetLineWidth(4.0f);
        // Each failed save logs a warning matching "save failed", and ignoreMessage marks it as
        // expected.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("save failed")));
        QString error;
        // The failed explicit save returns false, names the project file in its error and leaves
        // the document dirty.
        QVERIFY(!doc.SaveNow(&error));
        QVERIFY2(error.contains(QStringLiteral("site.KVP")), qPrintable(error));
        QVERIFY(doc.IsDirty());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("save failed")));
        doc.SetFileVisible(id, false);
        // The autosave reports one SaveFailed, with the project path as its first argument.
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), doc.ProjectFilePath());
        QVERIFY(doc.IsDirty());

        // Immediate saves report as well and stay dirty.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("save failed")));
        // RemoveFile saves at once, so the second failure is counted without any waiting.
        doc.RemoveFile(id);
        QCOMPARE(failed.count(), 2);
        QVERIFY(doc.IsDirty());

        // The drive is back: the pending save reaches the file on close.
        QVERIFY(QDir().mkpath(folder));
        const QString path = doc.ProjectFilePath();
        // Close writes the pending state: line width 4 and, after the removal, an empty files
        // array.
        doc.Close();
        const QByteArray bytes = ReadAll(path);
        QVERIFY(bytes.contains("\"lineWidth\": 4"));
        QVERIFY(bytes.contains("\"files\": [\n    ]"));
    }

    void aFullDiskKeepsTheProjectFileAndSaysWhy()
    {
        SmallDisk disk(256);
        // The test needs the small volume actually mounted and shows its error otherwise.
        QVERIFY2(disk.IsMounted(), qPrintable(disk.Error()));
        ProjectDocument doc;
        const std::string id = Setup(doc, disk.Path());
        QVERIFY(!id.empty());
        const QString path = doc.ProjectFilePath();
        const QByteArray before = ReadAll(path);
        QVERIFY(FileHasVisibility(path, true));
        // Fill leaves no room, so the next write cannot finish.
        disk.Fill();
        QSignalSpy failed(&doc, &ProjectDocument::SaveFailed);

        // The automatic save after unticking a file.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("save failed")));
        doc.SetFileVisible(id, false);
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), path);
        const QString message = failed.at(0).at(1).toString();
        // The message carries the system's no-space text and the path. The file keeps its earlier
        // bytes because the failed write never replaced it.
        QVERIFY2(message.contains(QStringLiteral("No space left on device")) && message.contains(path),
                 qPrintable(message));
        QCOMPARE(ReadAll(path), before);
        QVERIFY(doc.IsDirty());

        // The explicit save says the same and leaves the file as well.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("save failed")));
        QString error;
        QVERIFY(!doc.SaveNow(&error));
        QVERIFY2(error.contains(QStringLiteral("No space left on device")), qPrintable(error));
        QCOMPARE(ReadAll(path), before);

        // Room again: the change reaches the file.
        QVERIFY(QFile::remove(disk.Path() + QStringLiteral("/filler.bin")));
        QVERIFY(doc.SaveNow());
        QVERIFY(FileHasVisibility(path, false));
        doc.Close();
    }

    void aSecondCopysChangesAreNeverDroppedSilently()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        ProjectDocument first;
        QVERIFY(!Setup(first, folder).empty());
        const QString path = first.ProjectFilePath();
        // The id of the data file that both documents share.
        const std::string shared = first.Files().front().id;

        ProjectDocument second;
        QString error;
        // A second document loads the same project file. Its AddFile is written at once, as the
        // check for other.las on disk shows.
        QVERIFY2(second.Load(path, &error, false), qPrintable(error));
        WriteAll(folder + QStringLiteral("/other.las"), "las");
        QVERIFY(!second.AddFile(folder + QStringLiteral("/other.las"), 0).empty());
        QVERIFY(ReadAll(path).contains("other.las"));

        // The first copy's automatic and explicit saves leave the file alone
        // and say why.
        QSignalSpy failed(&first, &ProjectDocument::SaveFailed);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("save failed")));
        // The first document's autosave is refused because the second one has written the file
        // since. The failure says the file was changed by another program, and the file keeps
        // other.las.
        first.SetFileVisible(shared, false);
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY2(failed.at(0).at(1).toString().contains(QStringLiteral("changed by another program")),
                 qPrintable(failed.at(0).at(1).toString()));
        QVERIFY(ReadAll(path).contains("other.las"));
        QVERIFY(first.FileChangedOnDisk());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("save failed")));
        QVERIFY(!first.SaveNow(&error));
        QVERIFY2(error.contains(QStringLiteral("changed by another program")), qPrintable(error));
        QVERIFY(first.IsDirty());
        QVERIFY(ReadAll(path).contains("other.las"));

        // The second copy's own saves go on: the file is still what it wrote.
        QVERIFY(!second.FileChangedOnDisk());
        second.SetLineWidth(7.0f);
        QVERIFY(second.SaveNow());
        QVERIFY(ReadAll(path).contains("\"lineWidth\": 7"));

        // Only when told to does the first copy overwrite.
        first.AcceptDiskChanges();
        QVERIFY(first.SaveNow());
        QVERIFY(!ReadAll(path).contains("other.las"));
        QVERIFY(FileHasVisibility(path, false));
        second.AcceptDiskChanges();
        second.Close();
        first.Close();
    }

    void destructionWritesPendingChange()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        QString path;
        {
            ProjectDocument doc;
            const std::string id = Setup(doc, folder);
            path = doc.ProjectFilePath();
            doc.SetFileVisible(id, false);
            // Waits 100 ms and then leaves the scope. The destructor must put the change on disk
            // whether or not the autosave has run.
            QTest::qWait(100);
        }
        QVERIFY(FileHasVisibility(path, false));
    }

    void copySaveLeavesStateAlone()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        ProjectDocument doc;
        Setup(doc, folder);
        doc.SetLineWidth(3.0f);
        // The copy gets the current state, line width 3 included, but the document stays dirty
        // because its own file was not saved.
        QVERIFY(doc.SaveCopyTo(folder + QStringLiteral("/copy.KVP")));
        QVERIFY(doc.IsDirty());
        // Both sides pass through WithoutCreated before the copy is compared with ToJson of the
        // current state.
        QCOMPARE(WithoutCreated(ReadAll(folder + QStringLiteral("/copy.KVP"))), WithoutCreated(doc.ToJson()));
    }

    void killDuringSaveKeepsAWholeFile()
    {
        QTemporaryDir dir;
        const QString path = MakeTempDir(dir) + QStringLiteral("/site.KVP");
        const QByteArray old("{\"version\": 6}\n");
        const QByteArray fresh(8 * 1024 * 1024, 'n');
        // Kills the writer after several delays, so the kill lands at different points of its
        // write. The file must never end up as a mix of old and new.
        for (const int delayMs : {0, 5, 20, 60}) {
            WriteAll(path, old);
            QProcess writer;
            writer.start(QStringLiteral(KORVANE_SAVE_WRITER_PATH), {path, QStringLiteral("8")});
            QVERIFY(writer.waitForStarted());
            // Waits up to 10 s for the writer's first output before the delay starts.
            QVERIFY(writer.waitForReadyRead(10000));
            QTest::qWait(delayMs);
            writer.kill();
            QVERIFY(writer.waitForFinished());
            const QByteArray now = ReadAll(path);
            // Only the whole old content or the whole 8 MiB run of 'n' is acceptable.
            QVERIFY2(now == old || now == fresh,
                     qPrintable(QStringLiteral("torn file of %1 bytes after %2 ms").arg(now.size()).arg(delayMs)));
        }
    }

    // A save killed mid-write leaves its temporary beside the project file;
    // opening the project removes it and nothing that belongs to another file.
    void openingRemovesTheTemporaryOfAKilledSave()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        QString path;
        {
            ProjectDocument doc;
            QVERIFY(!Setup(doc, folder).empty());
            path = doc.ProjectFilePath();
        }
        const QByteArray project = ReadAll(path);
        // This project's temporaries are named after the project file followed by ".kvtmp-".
        const QString prefix = QFileInfo(path).fileName() + QStringLiteral(".kvtmp-");
        const auto temporaries = [&] {
            return QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
        };
        // A temporary belonging to another project file in the same folder, which opening must
        // leave alone.
        const QString otherTemporary = folder + QStringLiteral("/other.KVP.kvtmp-1");
        WriteAll(otherTemporary, "another file's");
        const QDeadlineTimer deadline(60000);
        // Keeps killing writers 20 ms after they start until one leaves a temporary behind, giving
        // up after 60 s.
        while (temporaries().isEmpty() && !deadline.hasExpired()) {
            QProcess writer;
            writer.start(QStringLiteral(KORVANE_SAVE_WRITER_PATH), {path, QStringLiteral("32")});
            QVERIFY(writer.waitForStarted());
            QVERIFY(writer.waitForReadyRead(10000));
            QTest::qWait(20);
            writer.kill();
            QVERIFY(writer.waitForFinished());
        }
        QVERIFY2(!temporaries().isEmpty(), "no save was killed mid-write");
        WriteAll(path, project); // the writer may have finished some rounds

        ProjectDocument reopened;
        QString error;
        // Loading removes this project file's temporaries, while the other file's temporary
        // survives.
        QVERIFY2(reopened.Load(path, &error, false), qPrintable(error));
        QCOMPARE(temporaries(), QStringList());
        QVERIFY(QFileInfo::exists(otherTemporary));
    }

    void writeFileBytesReportsThePath()
    {
        QTemporaryDir dir;
        const QString path = MakeTempDir(dir) + QStringLiteral("/missing/x.KVP");
        QString error;
        // The parent folder does not exist, so the write fails and its error includes the full
        // path.
        QVERIFY(!WriteFileBytes(path, "x", &error));
        QVERIFY2(error.contains(path), qPrintable(error));
    }
};

KORVANE_TEST(ProjectSavingTest)
#include "ProjectSavingTest.moc"
