/*
 * Tests several small dialogs and helpers by finding child widgets by object name and checking
 * their text, state and signals. FileDetailsDialog is driven through data rows covering existing,
 * missing, blocked and in-project files. SplatMoveDialog is checked for its buttons and value
 * limits, and AppearanceWindow for how it hosts the controls a factory creates. AboutDialog is
 * checked for how it reports the CAD converter found at CadConvertPath, and the reveal command is
 * checked per platform.
 */
#include "dialogs/AboutDialog.h"
#include "dialogs/AppearanceWindow.h"
#include "dialogs/FileDetailsDialog.h"
#include "dialogs/RevealInFileManager.h"
#include "dialogs/SplatMoveDialog.h"
#include "platform/FileManagerReveal.h"

#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "vectorstore/CadConvertLauncher.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QScrollArea>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace korvane;

namespace {

// Finds a child by object name and aborts the run if none exists, so callers can use the pointer
// without a null check.
template <typename T>
T* Named(QWidget& root, const char* name)
{
    T* widget = root.findChild<T*>(QLatin1String(name));
    if (!widget)
        qFatal("no widget named %s", name);
    return widget;
}

QStringList LabelTexts(QWidget& dialog)
{
    QStringList texts;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// A stand-in converter beside the test binary, removed again on scope exit.
struct FakeConverter {
    QString path = QString::fromStdString(CadConvertPath());
    // Writes the given script to the converter path with owner-only read, write and execute
    // rights, so code that runs CadConvertPath runs this script; the destructor deletes the file
    // again.
    explicit FakeConverter(const QByteArray& script)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(script);
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~FakeConverter() { QFile::remove(path); }
};

} // namespace

class SmallDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void revealCommandNamesTheFolder()
    {
        const QString file = QDir::toNativeSeparators(QDir::tempPath() + "/survey/cloud.las");
        const QStringList explorer = RevealInFileManager::ExplorerArguments(file);
        // On Windows, Explorer gets the prepared /select arguments for the file itself. Elsewhere
        // xdg-open gets the file's folder, and a file at the root opens "/".
        const FileManagerCommand command = RevealFileCommand(file, explorer);
#ifdef Q_OS_WIN
        QCOMPARE(command.program, QStringLiteral("explorer.exe"));
        QCOMPARE(command.arguments, QStringList({"/select,", file}));
#else
        QCOMPARE(command.program, QStringLiteral("xdg-open"));
        QCOMPARE(command.arguments, QStringList({QDir::toNativeSeparators(QDir::tempPath() + "/survey")}));
        QCOMPARE(RevealFileCommand(QStringLiteral("/cloud.las"), {}).arguments, QStringList({"/"}));
#endif
        QCOMPARE(RevealInFileManager::RevealLabel(), QStringLiteral("Show in Explorer"));
    }

    void fileDetailsDescribeTheFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QString>("reason");
        const QString root = QDir::tempPath();
        // 1536 bytes is 1536 / 1024 = 1.5 KiB, shown with two decimals. The missing row also
        // carries a blocked text, but the not-found reason is the one expected, so a missing file
        // outranks a running conversion.
        QTest::newRow("outside, movable") << root + "/a/b.las" << true << qint64(1536) << false << QString()
                                          << "1.50 KiB" << QString();
        QTest::newRow("inside") << root + "/a/b.las" << true << qint64(0) << true << QString() << "0 bytes"
                                << "This file is already in the project folder.";
        QTest::newRow("blocked") << root + "/a/b.las" << true << qint64(10) << false << "A conversion is running."
                                 << "10 bytes" << "A conversion is running.";
        QTest::newRow("missing") << root + "/a/b.las" << false << qint64(0) << false << "ignored"
                                 << "File not found" << "The file was not found, so it cannot be copied.";
        QTest::newRow("in the root") << "/b.las" << true << qint64(1) << false << QString() << "1 bytes" << QString();
    }
    void fileDetailsDescribeTheFile()
    {
        QFETCH(QString, path);
        QFETCH(bool, exists);
        QFETCH(qint64, size);
        QFETCH(bool, inside);
        QFETCH(QString, blocked);
        QFETCH(QString, sizeText);
        QFETCH(QString, reason);
        // A fixed US English locale keeps number formatting such as "1.50" stable; the default is
        // set back to the system locale at the end.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        FileDetailsDialog dialog("file-1");
        QCOMPARE(dialog.windowTitle(), QStringLiteral("File Details"));
        QVERIFY(dialog.testAttribute(Qt::WA_DeleteOnClose));
        QStringList revealed;
        dialog.SetRevealer([&](const QString& p) {
            revealed << p;
            return true;
        });
        dialog.SetInfo({QFileInfo(path).fileName(), path, exists, size, inside, blocked});
        QCOMPARE(Named<QLabel>(dialog, "filedetails.name")->text(), QStringLiteral("b.las"));
        QCOMPARE(Named<QLabel>(dialog, "filedetails.size")->text(), sizeText);
        QCOMPARE(Named<QLabel>(dialog, "filedetails.location")->text(),
                 inside ? QStringLiteral("Inside the project folder") : QStringLiteral("Outside the project folder"));
        auto* pathLabel = Named<QLabel>(dialog, "filedetails.path");
        const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        QCOMPARE(pathLabel->toolTip(), folder);
        // The path label shows the folder with one invisible break character per separator, so
        // long paths can wrap; the tool tip keeps the plain path.
        QCOMPARE(pathLabel->text().remove(QChar(0x200B)), folder);
        QCOMPARE(pathLabel->text().count(QChar(0x200B)), folder.count(QDir::separator()));
        // Reveal needs an existing file; Move is enabled only when there is no reason against it,
        // and the reason label is visible only when there is one.
        QCOMPARE(Named<QPushButton>(dialog, "filedetails.reveal")->isEnabled(), exists);
        QCOMPARE(Named<QPushButton>(dialog, "filedetails.move")->isEnabled(), reason.isEmpty());
        auto* reasonLabel = Named<QLabel>(dialog, "filedetails.move-reason");
        QCOMPARE(reasonLabel->isVisibleTo(&dialog), !reason.isEmpty());
        QCOMPARE(reasonLabel->text(), reason);

        // Copy path puts the full native file path on the clipboard, not just the folder shown in
        // the label.
        Named<QPushButton>(dialog, "filedetails.copy-path")->click();
        QCOMPARE(QApplication::clipboard()->text(), QDir::toNativeSeparators(path));
        if (exists) {
            Named<QPushButton>(dialog, "filedetails.reveal")->click();
            QCOMPARE(revealed, QStringList{path});
        }
        // MoveRequested is expected only when the button is enabled; clicking a disabled button
        // does nothing.
        QSignalSpy moved(&dialog, &FileDetailsDialog::MoveRequested);
        Named<QPushButton>(dialog, "filedetails.move")->click();
        QCOMPARE(moved.count(), reason.isEmpty() ? 1 : 0);
        QVERIFY(Named<QPushButton>(dialog, "filedetails.close"));
        QCOMPARE(dialog.FileId(), std::string("file-1"));
        QLocale::setDefault(QLocale::system());
    }

    void splatMoveKeepsTheOriginalWithinRounding()
    {
        // The spin boxes keep 3 decimals; 10.0005 lands exactly 0.0005 away.
        const SplatPosition centre{100.12345, -20.5, 10.0005};
        // Arguments are the current position, the original, whether the 3D cursor has a position,
        // and that position; with no cursor position the use-cursor button is disabled.
        SplatMoveDialog same(centre, centre, false, {});
        QCOMPARE(same.objectName(), QStringLiteral("splatmove.dialog"));
        QCOMPARE(same.windowTitle(), QStringLiteral("Move to Position"));
        QVERIFY(same.IsUnchanged());
        auto* useCursor = Named<QPushButton>(same, "splatmove.use-cursor");
        QVERIFY(!useCursor->isEnabled());
        QCOMPARE(useCursor->toolTip(), QStringLiteral("The 3D cursor has no position: point at the cloud first."));
        for (const char* name : {"splatmove.x", "splatmove.y", "splatmove.z", "splatmove.original", "splatmove.ok",
                                 "splatmove.cancel"})
            QVERIFY2(same.findChild<QWidget*>(QLatin1String(name)), name);

        const SplatPosition original{10.0, 20.0, 30.0};
        SplatMoveDialog moved({50.0, 60.0, 70.0}, original, true, {1.5, 2.5, 3.5});
        QVERIFY(!moved.IsUnchanged());
        // Use cursor copies the cursor position into the fields; Original then restores the
        // original, which makes the dialog unchanged again.
        Named<QPushButton>(moved, "splatmove.use-cursor")->click();
        QCOMPARE(moved.Position(), (SplatPosition{1.5, 2.5, 3.5}));
        Named<QPushButton>(moved, "splatmove.original")->click();
        QVERIFY(moved.IsUnchanged());
        QCOMPARE(moved.Position(), original);
        auto* x = Named<QDoubleSpinBox>(moved, "splatmove.x");
        // 10.001 differs from 10.0 by more than the three-decimal rounding, so it counts as a
        // change.
        x->setValue(10.001);
        QVERIFY(!moved.IsUnchanged());
        // The spin boxes cap at 1e9, so 5e9 is clamped.
        x->setValue(5e9);
        QCOMPARE(x->value(), 1e9);
    }

    void appearanceWindowHostsThePanelsControls()
    {
        QWidget* created = nullptr;
        QWidget* givenParent = nullptr;
        // The factory is handed a group box inside the scroll area as parent, and the widget it
        // returns is what Controls() reports.
        AppearanceWindow window([&](QWidget* parent) {
            givenParent = parent;
            created = new QLabel(QStringLiteral("controls"), parent);
            return created;
        });
        QCOMPARE(window.objectName(), QStringLiteral("dialog.appearance"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Appearance"));
        QVERIFY(!window.isModal());
        QCOMPARE(window.Controls(), created);
        QVERIFY(qobject_cast<QGroupBox*>(givenParent));
        auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("dialog.appearance.scroll"));
        QVERIFY(scroll && scroll->isAncestorOf(created));
        QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(window.size(), QSize(320, 640));
        // A language change re-applies the translated title, overwriting the one set here.
        window.setWindowTitle(QStringLiteral("stale"));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&window, &change);
        QCOMPARE(window.windowTitle(), QStringLiteral("Appearance"));
    }

    void aboutNamesTheConverterVersion()
    {
        const QString notice = QStringLiteral("Copyright © %1 the Korvane developers.").arg(QDate::currentDate().year());
        {
            // With no converter at that path the dialog must report it as not installed.
            QFile::remove(QString::fromStdString(CadConvertPath()));
            AboutDialog about;
            QCOMPARE(about.windowTitle(), QStringLiteral("About Korvane"));
            const QStringList texts = LabelTexts(about);
            QVERIFY(texts.contains(QStringLiteral("CAD converter: (not installed)")));
            QVERIFY(texts.contains(QStringLiteral("Version: 5.60.0")));
            QVERIFY(texts.contains(notice));
        }
#ifndef Q_OS_WIN
        {
            // These scripts run through the shell, so these cases are skipped on Windows. The
            // version output is trimmed, so the padding around it is dropped.
            FakeConverter converter("#!/bin/sh\necho '  0.1.0  '\n");
            AboutDialog about;
            QVERIFY(LabelTexts(about).contains(QStringLiteral("CAD converter: 0.1.0")));
        }
        {
            // A non-zero exit counts as not installed even though a version was printed.
            FakeConverter failing("#!/bin/sh\necho 0.1.0\nexit 3\n");
            AboutDialog about;
            QVERIFY(LabelTexts(about).contains(QStringLiteral("CAD converter: (not installed)")));
        }
#endif
    }
};

KORVANE_TEST(SmallDialogsTest)
#include "SmallDialogsTest.moc"
