/*
 * Checks the read-only project info dialog and the project settings dialog against projects made
 * by MakeProject. The info tests find values by scanning every QLabel's text, so they check what
 * is shown rather than which widget shows it. The settings test is data-driven. Each row stores a
 * tolerance in metres and saves so the document starts clean. It then drives the millimetre spin
 * box through OK, Cancel or Restore Defaults and checks the stored value and the dirty flag.
 */
#include "dialogs/ProjectInfoDialog.h"
#include "dialogs/ProjectSettingsDialog.h"

#include "ProjectFixture.h"
#include "support/TestRegistry.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace korvane;

namespace {

// Collects the text of every QLabel below the dialog, so tests can look up shown values with
// contains().
QStringList LabelTexts(QWidget& dialog)
{
    QStringList texts;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

} // namespace

class ProjectInfoDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void infoShowsTheProjectWithNativePaths()
    {
        QTemporaryDir dir;
        auto document = test::MakeProject(dir, {{"Road", 2, 1, QColor(Qt::red)}}, dir.path() + "/codes.csv");
        ProjectInfoDialog dialog(*document);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Project Info"));
        const QStringList texts = LabelTexts(dialog);
        QVERIFY(texts.contains(QStringLiteral("site")));
        QVERIFY(texts.contains(QDir::toNativeSeparators(document->FolderPath())));
        QVERIFY(texts.contains(QDir::toNativeSeparators(dir.path() + "/codes.csv")));
        // The folder label must carry the full path as its tool tip, show it as plain text and use
        // the Ignored horizontal policy, so a long path does not widen the dialog.
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->text() == QDir::toNativeSeparators(document->FolderPath())) {
                QCOMPARE(label->toolTip(), label->text());
                QCOMPARE(label->textFormat(), Qt::PlainText);
                QCOMPARE(label->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
            }
        }
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::StandardButtons(QDialogButtonBox::Ok));
    }

    void anUnknownCatalogSourceSaysSo()
    {
        QTemporaryDir dir;
        auto document = test::MakeProject(dir, {{"Road", 2, 1, QColor(Qt::red)}});
        ProjectInfoDialog dialog(*document);
        // No catalog source is passed to MakeProject here, so exactly one label must show the
        // placeholder, with the same text as its tool tip.
        int unknown = 0;
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->text() == QLatin1String("(unknown)")) {
                ++unknown;
                QCOMPARE(label->toolTip(), QStringLiteral("(unknown)"));
            }
        }
        QCOMPARE(unknown, 1);
    }

    void toleranceIsEditedInMillimetres_data()
    {
        QTest::addColumn<double>("storedM");
        QTest::addColumn<QString>("action");
        QTest::addColumn<double>("shownMm");
        QTest::addColumn<double>("afterM");
        QTest::addColumn<bool>("dirty");
        // Columns are the stored tolerance in metres, the button sequence, the expected spin box
        // value in millimetres, the stored metres afterwards and whether the document ends dirty;
        // 0.0005 m shows as 0.5 mm.
        QTest::newRow("default, OK untouched") << 0.0005 << "ok" << 0.5 << 0.0005 << false;
        QTest::newRow("hundredths, OK untouched") << 0.00012 << "ok" << 0.12 << 0.00012 << false;
        // 0.000123 m is 0.123 mm; the spin box shows two decimals, 0.12, so OK writes back 0.00012
        // m and the document becomes dirty.
        QTest::newRow("finer, OK rounds") << 0.000123 << "ok" << 0.12 << 0.00012 << true;
        QTest::newRow("restore then cancel") << 0.002 << "restore-cancel" << 2.0 << 0.002 << false;
        QTest::newRow("restore then OK") << 0.002 << "restore-ok" << 2.0 << 0.0005 << true;
        // 0.02 m would be 20 mm; the spin box caps it at 10 mm, so OK leaves 0.01 m stored.
        QTest::newRow("above the range") << 0.02 << "ok" << 10.0 << 0.01 << false;
    }
    void toleranceIsEditedInMillimetres()
    {
        QFETCH(double, storedM);
        QFETCH(QString, action);
        QFETCH(double, shownMm);
        QFETCH(double, afterM);
        QFETCH(bool, dirty);
        QTemporaryDir dir;
        auto document = test::MakeProject(dir, {{"Road", 2, 1, QColor(Qt::red)}});
        document->SetVertexCoincidenceToleranceM(storedM);
        QVERIFY(document->SaveNow());
        QVERIFY(!document->IsDirty());

        ProjectSettingsDialog dialog(*document);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Project Settings"));
        auto* spin = dialog.findChild<QDoubleSpinBox*>();
        QCOMPARE(spin->value(), shownMm);
        QCOMPARE(spin->suffix(), QStringLiteral(" mm"));
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        if (action.startsWith(QLatin1String("restore"))) {
            // Restore Defaults only resets the spin box to 0.5 mm; the document is untouched until
            // OK is pressed.
            buttons->button(QDialogButtonBox::RestoreDefaults)->click();
            QCOMPARE(spin->value(), 0.5);
            QVERIFY(!document->IsDirty());
        }
        if (action.endsWith(QLatin1String("cancel")))
            buttons->button(QDialogButtonBox::Cancel)->click();
        else
            buttons->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(document->VertexCoincidenceToleranceM(), afterM);
        QCOMPARE(document->IsDirty(), dirty);
        QVERIFY(spin->toolTip().contains(QLatin1String("The default (0.50 mm)")));
    }
};

KORVANE_TEST(ProjectInfoDialogsTest)
#include "ProjectInfoDialogsTest.moc"
