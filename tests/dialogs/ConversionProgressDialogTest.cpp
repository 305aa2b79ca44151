#include "dialogs/ConversionProgressDialog.h"

#include "converter/OctreeConverter.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

namespace {

// Closes the next modal message box and hands back its text.
void CloseNextMessageBox(QString* text)
{
    QTimer::singleShot(0, [text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            CloseNextMessageBox(text);
            return;
        }
        *text = box->text();
        box->accept();
    });
}

} // namespace

class ConversionProgressDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void percentIsClamped_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("shown");
        QTest::newRow("below") << -5 << 0;
        QTest::newRow("inside") << 42 << 42;
        QTest::newRow("above") << 130 << 100;
    }
    void percentIsClamped()
    {
        QFETCH(int, percent);
        QFETCH(int, shown);
        korvane::OctreeConverter converter;
        korvane::ConversionProgressDialog dialog(&converter, "scan.laz");
        emit converter.ProgressUpdated(percent);
        QCOMPARE(dialog.value(), shown);
        QVERIFY(dialog.labelText().startsWith("Converting: scan.laz\n"));
    }

    // Below the file, the label says what the conversion does and how many
    // of the file's points it has done.
    void phaseAndPointsShowBelowTheFile()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        korvane::OctreeConverter converter;
        korvane::ConversionProgressDialog dialog(&converter, "scan.laz");
        korvane::ConversionProgress report;
        report.phase = 3;
        report.chunksDone = 3;
        report.chunksTotal = 8;
        report.pointsProcessed = 1500000;
        report.pointsTotal = 10000000;
        emit converter.PhaseChanged(korvane::OctreeConverter::PhaseText(report));
        const QString shown = dialog.findChild<QLabel*>()->text();
        QVERIFY2(shown.startsWith("Converting: scan.laz\nThis may take several minutes for large files...\n\n"),
                 qPrintable(shown));
        QVERIFY2(shown.endsWith("\n\nIndexing (chunk 3 of 8): 1,500,000 of 10,000,000 points"), qPrintable(shown));
    }

    void successAccepts()
    {
        korvane::OctreeConverter converter;
        korvane::ConversionProgressDialog dialog(&converter, "scan.laz");
        QTimer::singleShot(0, &converter, [&converter] { emit converter.ConversionFinished(true, {}); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(dialog.Succeeded());
        QCOMPARE(dialog.value(), 100);
    }

    void failureExplainsEveryLine()
    {
        QWidget window;
        korvane::OctreeConverter converter;
        korvane::ConversionProgressDialog dialog(&converter, "scan.laz", &window);
        QString shown;
        QTimer::singleShot(0, &converter, [&converter, &shown] {
            CloseNextMessageBox(&shown);
            emit converter.ConversionFinished(false, "first line\nsecond line");
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(!dialog.Succeeded());
        QCOMPARE(shown, QString("Failed to convert point cloud to octree format.\n\nError: first line\nsecond line"));
    }

    // A cancel closes the dialog once; a finish that still arrives afterwards
    // shows no message box.
    void cancelThenLateFinish()
    {
        korvane::OctreeConverter converter;
        korvane::ConversionProgressDialog dialog(&converter, "scan.laz");
        QTimer::singleShot(0, &dialog, [&dialog, &converter] {
            emit dialog.canceled();
            emit dialog.canceled();
            emit converter.ConversionFinished(false, "Conversion cancelled");
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(dialog.CancelRequested());
        QVERIFY(!dialog.Succeeded());
        QVERIFY(!QApplication::activeModalWidget());
    }
};

KORVANE_TEST(ConversionProgressDialogTest)
#include "ConversionProgressDialogTest.moc"
