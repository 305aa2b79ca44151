/*
 * Checks the static tool reference table returned by ToolReferenceSections and the dialog built
 * from it. The first two tests read the table directly: its counts, unique ids, step limits, icon
 * resources and gesture wording. The last two build a ToolReferenceDialog and find its widgets by
 * object names formed from section keys and row ids. initTestCase calls IconRegistry::Init once,
 * before any dialog is built.
 */
#include "dialogs/ToolReferenceDialog.h"
#include "dialogs/ToolReferenceTable.h"

#include "resources/IconRegistry.h"
#include "support/TestRegistry.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QtTest>

using namespace korvane;

class ToolReferenceDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { IconRegistry::Init(); }

    void tableHoldsSevenSectionsOfThirtyNineTools()
    {
        const std::vector<ToolReferenceSection>& sections = ToolReferenceSections();
        // Equal addresses show that each call returns the same object rather than building a new
        // table.
        QCOMPARE(&sections, &ToolReferenceSections());
        QCOMPARE(sections.size(), 7u);
        QSet<QString> ids;
        std::size_t rows = 0;
        for (const ToolReferenceSection& section : sections) {
            rows += section.rows.size();
            for (const ToolReferenceRow& row : section.rows) {
                ids.insert(row.id);
                // Each row must have between one and four steps.
                QVERIFY2(row.steps.size() >= 1 && row.steps.size() <= 4, qPrintable(row.id));
                for (const char* theme : {"light", "dark"}) {
                    const QString icon = QStringLiteral(":/icons/%1/%2.png").arg(QLatin1String(theme), row.id);
                    // Each row id needs a PNG under both the light and the dark icon folders.
                    QVERIFY2(QFile::exists(icon), qPrintable(icon));
                }
            }
        }
        QCOMPARE(rows, 39u);
        // 39 rows and 39 distinct ids means no id appears twice.
        QCOMPARE(ids.size(), 39);
        QCOMPARE(sections.back().title, QStringLiteral("Profile"));
        QCOMPARE(sections.back().rows.front().name, QStringLiteral("Profile"));
        // The second and third rows of the first section must start with the same step.
        QCOMPARE(sections[0].rows[2].steps.first(), sections[0].rows[1].steps.first());
    }

    // The rows say what the viewport does: a right click ends the shapes
    // that do not end by their number of clicks, Escape throws the drawing
    // away and never finishes it.
    void drawingRowsNameTheGesturesTheViewportAnswers()
    {
        // The gestures each drawing tool's steps must describe.
        struct Row {
            const char* id;
            bool rightClickEnds;
            bool escapeDiscards;
        };
        const Row expected[] = {
            {"object.polyline", true, true},    {"object.polygon", true, true},
            {"object.polygon-auto", true, false}, {"object.curve", true, false},
            {"object.cutpolygon", true, true},
        };
        for (const Row& want : expected) {
            const ToolReferenceRow* found = nullptr;
            for (const ToolReferenceSection& section : ToolReferenceSections())
                for (const ToolReferenceRow& row : section.rows)
                    if (row.id == QLatin1String(want.id))
                        found = &row;
            QVERIFY2(found, want.id);
            const QString steps = found->steps.join(u'\n');
            // "ight-click" matches both "Right-click" and "right-click". Because of the ==, the
            // mention is required where rightClickEnds is true and forbidden where it is false.
            QVERIFY2(steps.contains(QLatin1String("ight-click")) == want.rightClickEnds, want.id);
            // Where escapeDiscards is false the wording is left free; where it is true, one of the
            // two phrasings must appear.
            QVERIFY2(steps.contains(QLatin1String("Esc discards")) || steps.contains(QLatin1String("Esc to discard"))
                         || !want.escapeDiscards,
                     want.id);
        }
        // No step of any row may say that Escape finishes a drawing.
        for (const ToolReferenceSection& section : ToolReferenceSections())
            for (const ToolReferenceRow& row : section.rows)
                for (const QString& step : row.steps)
                    QVERIFY2(!step.contains(QLatin1String("Esc to finish")), qPrintable(row.id + u' ' + step));
    }

    void everyRowIsNamedByItsId()
    {
        ToolReferenceDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Tool Reference"));
        for (const ToolReferenceSection& section : ToolReferenceSections()) {
            // Each section title is a label named "toolref.section." plus the section key.
            auto* title = dialog.findChild<QLabel*>("toolref.section." + section.key);
            QVERIFY2(title, qPrintable(section.key));
            QVERIFY(title->font().bold());
            for (const ToolReferenceRow& row : section.rows) {
                for (const char* part : {"row", "icon", "name", "description"})
                    QVERIFY2(dialog.findChild<QWidget*>(QStringLiteral("toolref.%1.%2").arg(row.id, part)),
                             qPrintable(row.id + u'.' + QLatin1String(part)));
                auto* icon = dialog.findChild<QLabel*>("toolref." + row.id + ".icon");
                QVERIFY(!icon->pixmap().isNull());
                // Every row icon must have a pixmap and measure 24×24.
                QCOMPARE(icon->size(), QSize(24, 24));
            }
        }
        QCOMPARE(dialog.findChild<QLabel*>("toolref.delete.tool.description")->text(),
                 QStringLiteral("1. Click a vertex in the viewport to delete it."));
        const QString autoComplete = dialog.findChild<QLabel*>("toolref.object.polygon-auto.description")->text();
        // Descriptions are numbered steps joined by newlines: polygon-auto has four steps, which
        // gives three newlines and no trailing newline.
        QCOMPARE(autoComplete.count(u'\n'), 3);
        QVERIFY(autoComplete.startsWith(QLatin1String("1. Click a start point")));
        // section(u'\n', 3) returns the text from the fourth line on, which must be step 4.
        QVERIFY(autoComplete.section(u'\n', 3).startsWith(QLatin1String("4. Right-click to close")));
        QVERIFY(!autoComplete.endsWith(u'\n'));
    }

    void okClosesTheWindow()
    {
        ToolReferenceDialog dialog;
        dialog.show();
        // Clicking OK must hide the dialog that show() opened.
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QVERIFY(!dialog.isVisible());
    }
};

KORVANE_TEST(ToolReferenceDialogTest)
#include "ToolReferenceDialogTest.moc"
