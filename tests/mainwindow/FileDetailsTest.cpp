#include "support/TestRegistry.h"

#include "core/PendingEdits.h"
#include "mainwindow/files/FileDetails.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"
#include "vectorstore/AttributeSchema.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace korvane::test {

namespace {

struct DetailsBench {
    QTemporaryDir dir;
    QTemporaryDir outside;
    ProjectDocument document;
    PendingEdits edits;
    LoadedClouds clouds;
    WindowPrompts prompts{nullptr};
    FileLoading files{document, clouds, prompts};
    ProjectCommands commands{document, edits, files, prompts, {}};
    FileDetails details{document, files, prompts, nullptr, {}};

    DetailsBench()
    {
        LayerTable catalog;
        catalog.Add(LayerDefinition{QStringLiteral("Default"), 7, 1, QColor(255, 200, 0)});
        if (!commands.NewProject(QStringLiteral("site"), dir.path(), std::move(catalog), QString(),
                                 DefaultAttributeSchema()))
            qFatal("the project could not be created");
    }
    ~DetailsBench()
    {
        for (const auto& dialog : details.Dialogs())
            delete dialog.data();
        files.UnloadAll();
    }

    QString Write(const QString& path, qint64 size)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        const QByteArray block(1 << 20, 'x');
        for (qint64 written = 0; written < size; written += block.size())
            file.write(block.constData(), std::min<qint64>(block.size(), size - written));
        return path;
    }
};

} // namespace

class FileDetailsTest : public QObject
{
    Q_OBJECT

private slots:
    void oneDialogPerFileKeptCurrent()
    {
        DetailsBench bench;
        const QString path = bench.Write(bench.outside.filePath(QStringLiteral("points.txt")), 1000);
        const std::string id = bench.document.AddFile(path, kRoleData);
        const FileDetailsInfo info = bench.details.BuildFileDetailsInfo(id);
        QCOMPARE(info.name, QStringLiteral("points.txt"));
        QVERIFY(info.exists);
        QCOMPARE(info.sizeBytes, 1000);
        QVERIFY(!info.insideProjectFolder);
        QVERIFY(info.moveBlockedReason.isEmpty());

        bench.details.OnShowFileDetails(id);
        bench.details.OnShowFileDetails(id);
        QCOMPARE(bench.details.Dialogs().size(), 1);
        QVERIFY(QFile::remove(path));
        QVERIFY(!bench.details.BuildFileDetailsInfo(id).exists);
        QCOMPARE(bench.details.BuildFileDetailsInfo(id).sizeBytes, 0);
        bench.document.RemoveFile(id);
        bench.details.RefreshFileDetailsDialogs();
        QTRY_VERIFY(std::none_of(bench.details.Dialogs().begin(), bench.details.Dialogs().end(),
                                 [](const auto& dialog) { return !dialog.isNull(); }));
    }

    void aMoveWithANameClashUsesTheCopy()
    {
        DetailsBench bench;
        const QString path = bench.Write(bench.outside.filePath(QStringLiteral("points.txt")), 5000);
        bench.Write(QDir(bench.document.FolderPath()).filePath(QStringLiteral("points.txt")), 10);
        const std::string id = bench.document.AddFile(path, kRoleData);
        bench.prompts.QueueAnswer(QMessageBox::Yes);
        bench.prompts.QueueAnswer(QMessageBox::Ok); // a load report of the copy, if any
        bench.details.OnMoveFileIntoProject(id);
        const QString asked = bench.prompts.Asked().filter(QStringLiteral("Move into Project Folder")).value(0);
        QVERIFY2(asked.contains(QStringLiteral("so the copy will be named \"points_2.txt\"")), qPrintable(asked));
        const QString now = bench.document.AbsolutePath(bench.document.FindFile(id)->path);
        QCOMPARE(QFileInfo(now).fileName(), QStringLiteral("points_2.txt"));
        QVERIFY(bench.document.IsInsideProjectFolder(now));
        QCOMPARE(QFileInfo(now).size(), 5000);
        QVERIFY(QFileInfo::exists(path)); // the original stays
        QVERIFY(!bench.details.MoveRunning());
    }

    void aCancelledMoveLeavesNothing()
    {
        DetailsBench bench;
        const QString path = bench.Write(bench.outside.filePath(QStringLiteral("big.txt")), 64ll << 20);
        const std::string id = bench.document.AddFile(path, kRoleData);
        // The window's close request sets the same flag as Cancel does.
        bool blockedWhileCopying = false;
        FileDetails* details = nullptr;
        FileDetails::Host host;
        host.beginCopy = [&](std::shared_ptr<std::atomic<bool>> cancel) {
            blockedWhileCopying = details->BuildFileDetailsInfo(id).moveBlockedReason
                                  == QStringLiteral("Another file is being copied into the project folder.");
            cancel->store(true);
        };
        FileDetails cancelling(bench.document, bench.files, bench.prompts, nullptr, host);
        details = &cancelling;
        bench.prompts.QueueAnswer(QMessageBox::Yes);
        const int asked = bench.prompts.Asked().size();
        cancelling.OnMoveFileIntoProject(id);
        QVERIFY(blockedWhileCopying);
        QCOMPARE(bench.prompts.Asked().size(), asked + 1); // the question only
        QCOMPARE(bench.document.AbsolutePath(bench.document.FindFile(id)->path), path);
        QVERIFY(!QFileInfo::exists(QDir(bench.document.FolderPath()).filePath(QStringLiteral("big.txt"))));
        QVERIFY(cancelling.BuildFileDetailsInfo(id).moveBlockedReason.isEmpty());
    }
};

KORVANE_TEST(FileDetailsTest)

} // namespace korvane::test

#include "FileDetailsTest.moc"
