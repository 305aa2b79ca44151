/*
 * Tests NewProjectDialog, which collects a project name, a parent folder, a layer catalog and an
 * attribute schema. The catalog is one of four bundled CSVs or a custom file; the schema is
 * imported from a CSV or SHP file or entered by hand in up to three fields. The form checks its
 * inputs as they change: it shows each problem in a label beside the input and enables OK only
 * when nothing blocks. The dialog reads and writes the language and korvane/lastLayerCsvPath
 * settings, so initTestCase clears them and cases that set them remove them again. Fixture files
 * under m_Root are made once and shared.
 */
#include "dialogs/LayerCatalogLocations.h"
#include "dialogs/NewProjectDialog.h"

#include "ScriptedPrompts.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QtTest>

using namespace korvane;

namespace {

// A fixture that cannot be written aborts the whole run rather than failing later.
void WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(text);
}

// Aborts when no child has that name, so callers can dereference the result directly.
template <typename T>
T* Named(QWidget& root, const char* name)
{
    T* widget = root.findChild<T*>(QLatin1String(name));
    if (!widget)
        qFatal("no widget named %s", name);
    return widget;
}

bool OkEnabled(NewProjectDialog& dialog)
{
    // Assumes the dialog has a button box with an OK button.
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
}

// The shown text of a message label, empty when hidden.
QString Shown(QLabel* label)
{
    // Uses visibility relative to the window, so it works on a dialog that is never shown; text
    // left in a hidden label counts as empty.
    return label->isVisibleTo(label->window()) ? label->text() : QString();
}

// The schema widgets carry no object names; they are found by their colour.
QLabel* LabelStyled(QWidget& root, const char* style, QWidget* inside)
{
    // The schema and manual error labels share a colour, so the panel that contains the label
    // tells them apart.
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (label->styleSheet() == QLatin1String(style) && inside->isAncestorOf(label))
            return label;
    }
    return nullptr;
}

QLineEdit* SchemaField(NewProjectDialog& dialog)
{
    for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
        // The schema source field is the only one whose placeholder begins with this prefix.
        if (field->placeholderText().startsWith(QStringLiteral("Optional —")))
            return field;
    }
    return nullptr;
}

QList<QLineEdit*> ManualFields(NewProjectDialog& dialog)
{
    QList<QLineEdit*> fields;
    for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
        // Manual attribute fields are matched by their exact placeholder, in findChildren order.
        if (field->placeholderText() == QLatin1String("Optional"))
            fields << field;
    }
    return fields;
}

QRadioButton* RadioTitled(NewProjectDialog& dialog, const QString& prefix)
{
    for (QRadioButton* radio : dialog.findChildren<QRadioButton*>()) {
        if (radio->text().startsWith(prefix))
            return radio;
    }
    return nullptr;
}

} // namespace

class NewProjectDialogTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Dir;
    // Path of m_Dir made by MakeTempDir, shared by every case.
    QString m_Root;

private slots:
    void initTestCase()
    {
        m_Root = test::MakeTempDir(m_Dir);
        // Taken exists already, to trigger the existing-folder error; nolayers is a layers folder
        // with no catalogs.
        QDir(m_Root).mkpath(QStringLiteral("parent/Taken"));
        QDir(m_Root).mkpath(QStringLiteral("nolayers"));
        // good.csv has two layer rows. GOOD2.CSV has a capital suffix, layers.txt a wrong one, and
        // bad.csv a row with two fields.
        WriteText(m_Root + "/good.csv", "Road,L,1\nTree,P,2\n");
        WriteText(m_Root + "/GOOD2.CSV", "Road,L,1\n");
        WriteText(m_Root + "/layers.txt", "Road,L,1\n");
        WriteText(m_Root + "/bad.csv", "Road,L\n");
        // Expected to yield KIND and OWNER, trimmed and upper-cased.
        WriteText(m_Root + "/schema.csv", "kind, owner\n");
        // Only blank and comment lines, so no names: the default schema applies with a warning.
        WriteText(m_Root + "/blank.csv", "\n# a comment\n   \n");
        WriteText(m_Root + "/spaced.csv", "my field\n");
        // A .shp with no .dbf beside it.
        WriteText(m_Root + "/lonely.shp", "");
        // Stale values from earlier runs would preselect the custom catalog or change the default
        // one.
        QSettings().remove(QStringLiteral("korvane/lastLayerCsvPath"));
        QSettings().remove(QStringLiteral("language"));
    }

    void bundledCatalogsAreFoundBesideTheBuild()
    {
        QCOMPARE(BundledLayerCatalogs(),
                 QStringList({"Layers_EN.csv", "Layers_RO.csv", "InteriorLayers_EN.csv", "InteriorLayers_RO.csv"}));
        const QDir layers(FindLayersResourceDir());
        for (const QString& catalog : BundledLayerCatalogs())
            QVERIFY2(layers.exists(catalog), qPrintable(layers.filePath(catalog)));
        // The resource folder path is expected to be absolute and already cleaned.
        QVERIFY(QDir::isAbsolutePath(layers.path()));
        QCOMPARE(layers.path(), QDir::cleanPath(layers.path()));
    }

    void defaultCatalogFollowsTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("catalog");
        // A null string marks the row where the setting is removed.
        QTest::newRow("unset") << QString() << "Layers_EN.csv";
        QTest::newRow("ro") << "ro" << "Layers_RO.csv";
        // The check is case-sensitive: "RO" falls back to the English catalog.
        QTest::newRow("RO is not ro") << "RO" << "Layers_EN.csv";
        QTest::newRow("en") << "en" << "Layers_EN.csv";
    }
    void defaultCatalogFollowsTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, catalog);
        if (language.isNull())
            QSettings().remove(QStringLiteral("language"));
        else
            QSettings().setValue(QStringLiteral("language"), language);
        QCOMPARE(DefaultLayerCatalogForLanguage(), catalog);
        NewProjectDialog dialog(QString(), nullptr);
        const char* radio = catalog == QLatin1String("Layers_RO.csv") ? "newproject.layercsv-radio-layers-ro"
                                                                       : "newproject.layercsv-radio-layers-en";
        QVERIFY(Named<QRadioButton>(dialog, radio)->isChecked());
        // With a bundled radio checked, the custom path field is disabled.
        QVERIFY(!Named<QLineEdit>(dialog, "newproject.layercsv")->isEnabled());
        // Removed again so later cases see no language.
        QSettings().remove(QStringLiteral("language"));
    }

    void suggestedParentNeverLiesInsideAProject()
    {
        QTemporaryDir dir;
        const QString root = test::MakeTempDir(dir);
        QDir(root).mkpath(QStringLiteral("Survey/inner"));
        // Both the upper-case .KVP and the nested .kvp mark a project folder.
        WriteText(root + "/Survey/Survey.KVP", "{}");
        WriteText(root + "/Survey/inner/other.kvp", "{}");
        // Starting in the nested project, the suggestion moves up past Survey, which is also a
        // project, to root.
        QCOMPARE(SuggestParentDirectory(root + "/Survey/inner"), QDir(root).absolutePath());
        QCOMPARE(SuggestParentDirectory(root + "/Survey"), QDir(root).absolutePath());
        QCOMPARE(SuggestParentDirectory(root), QDir(root).absolutePath());
        // A path that does not exist comes back unchanged.
        QCOMPARE(SuggestParentDirectory(root + "/missing"), root + "/missing");

        NewProjectDialog dialog(root + "/Survey", nullptr);
        // The constructor puts the suggestion in the parent field.
        QCOMPARE(Named<QLineEdit>(dialog, "newproject.parent-path")->text(), QDir(root).absolutePath());
    }

    // Every message of the form, one case per row; OK is disabled in each.
    void everyProblemIsShownBesideItsInput()
    {
        const QString parent = m_Root + "/parent";
        const QString defaults = QStringLiteral("ATRIBUT1, ATRIBUT2, ATRIBUT3");
        // One row sets the inputs and the expected text of each message label; an empty expected
        // text means the label must be hidden.
        struct Case {
            const char* tag;
            QString name;
            QString parent;
            QString layerCsv;  // empty: a bundled catalog
            QString layersFolder;
            QString schema;
            QStringList manual;  // non-empty: manual mode
            QString folderError;
            QString layerError;
            QString schemaError;
            QString schemaWarning;
            QString manualError;
            bool ok;
        };
        const std::vector<Case> cases{
            {"valid bundled", "Survey", parent, {}, {}, {}, {}, {}, {}, {}, {}, {}, true},
            {"colon in name", "Sur:vey", parent, {}, {}, {}, {}, {}, {}, {}, {}, {}, false},
            {"pipe in name", "a|b", parent, {}, {}, {}, {}, {}, {}, {}, {}, {}, false},
            {"missing parent", "Survey", m_Root + "/nowhere", {}, {}, {}, {}, {}, {}, {}, {}, {}, false},
            {"existing folder", "Taken", parent, {}, {}, {}, {},
             "A project folder named \"Taken\" already exists at this location.", {}, {}, {}, {}, false},
            {"custom csv", "Survey", parent, m_Root + "/good.csv", {}, {}, {}, {}, {}, {}, {}, {}, true},
            {"capital suffix", "Survey", parent, m_Root + "/GOOD2.CSV", {}, {}, {}, {}, {}, {}, {}, {}, true},
            {"wrong suffix", "Survey", parent, m_Root + "/layers.txt", {}, {}, {}, {},
             "File has an invalid extension (expected .csv): " + m_Root + "/layers.txt", {}, {}, {}, false},
            {"missing csv", "Survey", parent, m_Root + "/none.csv", {}, {}, {}, {},
             "File does not exist: " + m_Root + "/none.csv", {}, {}, {}, false},
            {"invalid csv", "Survey", parent, m_Root + "/bad.csv", {}, {}, {}, {},
             "File has an invalid format: Row 1: expected 3 fields, got 2", {}, {}, {}, false},
            {"missing bundled folder", "Survey", parent, {}, m_Root + "/nolayers", {}, {}, {},
             "The bundled catalog could not be found: Layers_EN.csv", {}, {}, {}, false},
            {"unreadable bundled catalog", "Survey", parent, {}, m_Root + "/badlayers", {}, {}, {},
             "The bundled layer catalog could not be loaded: Row 1: expected 3 fields, got 2", {}, {}, {}, false},
            {"schema csv", "Survey", parent, {}, {}, m_Root + "/schema.csv", {}, {}, {}, {}, {}, {}, true},
            {"schema missing", "Survey", parent, {}, {}, m_Root + "/none.csv", {}, {}, {},
             "File not found: " + m_Root + "/none.csv", {}, {}, false},
            {"schema of blank lines", "Survey", parent, {}, {}, m_Root + "/blank.csv", {}, {}, {}, {},
             "CSV contains no attribute names. The default schema will be used: " + defaults + ".", {}, true},
            {"schema with a blank in a name", "Survey", parent, {}, {}, m_Root + "/spaced.csv", {}, {}, {},
             "Attribute name \"my field\" contains whitespace.", {}, {}, false},
            {"shp without dbf", "Survey", parent, {}, {}, m_Root + "/lonely.shp", {}, {}, {},
             "Cannot open DBF sidecar", {}, {}, false},
            {"manual duplicate", "Survey", parent, {}, {}, {}, {" ab", "AB", ""}, {}, {}, {}, {},
             "Duplicate attribute name after normalisation: AB", false},
            {"manual distinct", "Survey", parent, {}, {}, {}, {"x", "", "y"}, {}, {}, {}, {}, {}, true},
        };
        // Made here rather than in initTestCase: a layers folder whose Layers_EN.csv has a
        // two-field row.
        QDir(m_Root).mkpath(QStringLiteral("badlayers"));
        WriteText(m_Root + "/badlayers/Layers_EN.csv", "Road,L\n");

        for (const Case& c : cases) {
            const QByteArray tag(c.tag);
            // A fresh dialog per row, so no earlier row's input or cached result carries over.
            NewProjectDialog dialog(QString(), nullptr);
            // Points the bundled-catalog lookup at the row's folder.
            if (!c.layersFolder.isEmpty())
                dialog.SetLayersFolder(c.layersFolder);
            Named<QLineEdit>(dialog, "newproject.name")->setText(c.name);
            Named<QLineEdit>(dialog, "newproject.parent-path")->setText(c.parent);
            if (!c.layerCsv.isEmpty()) {
                Named<QRadioButton>(dialog, "newproject.layercsv-radio-custom")->setChecked(true);
                Named<QLineEdit>(dialog, "newproject.layercsv")->setText(c.layerCsv);
            }
            if (!c.manual.isEmpty()) {
                // Manual mode is checked before the fields are filled.
                RadioTitled(dialog, QStringLiteral("Enter manually"))->setChecked(true);
                const QList<QLineEdit*> fields = ManualFields(dialog);
                for (int i = 0; i < c.manual.size(); ++i)
                    fields[i]->setText(c.manual[i]);
            } else {
                // Set even when empty, so the schema field's validation runs in every row.
                SchemaField(dialog)->setText(c.schema);
            }
            // The schema field's parent is the import panel, used to scope the label searches.
            QWidget* importPanel = SchemaField(dialog)->parentWidget();
            QCOMPARE_EQ(Shown(Named<QLabel>(dialog, "newproject.folder-error")), c.folderError);
            QVERIFY2(Shown(Named<QLabel>(dialog, "newproject.layercsv-error")) == c.layerError,
                     tag + ": " + Named<QLabel>(dialog, "newproject.layercsv-error")->text().toUtf8());
            const QString schemaError = Shown(LabelStyled(dialog, "color: #c0392b;", importPanel));
            // Schema errors are compared by prefix, as the DBF message may carry more detail.
            QVERIFY2(c.schemaError.isEmpty() ? schemaError.isEmpty() : schemaError.startsWith(c.schemaError),
                     tag + ": " + schemaError.toUtf8());
            QVERIFY2(Shown(LabelStyled(dialog, "color: #d68910;", importPanel)) == c.schemaWarning, tag);
            QLabel* manualError = nullptr;
            // The last red label inside the manual panel is taken as its error label.
            for (QLabel* label : dialog.findChildren<QLabel*>()) {
                if (label->styleSheet() == QLatin1String("color: #c0392b;") &&
                    ManualFields(dialog).first()->parentWidget()->isAncestorOf(label))
                    manualError = label;
            }
            // " ab" and "AB" normalise to the same name and clash, while the empty third field is
            // skipped; x, "", y passes.
            QVERIFY2(Shown(manualError) == c.manualError, tag + ": " + manualError->text().toUtf8());
            QVERIFY2(OkEnabled(dialog) == c.ok, tag);
        }
    }

    void folderPreviewAndAccessors()
    {
        const QString parent = m_Root + "/parent";
        NewProjectDialog dialog(QString(), nullptr);
        // The preview uses the trimmed name even while the colon keeps OK disabled.
        Named<QLineEdit>(dialog, "newproject.name")->setText(QStringLiteral("  Sur:vey "));
        Named<QLineEdit>(dialog, "newproject.parent-path")->setText(parent);
        // A bad character keeps OK disabled without a message; the preview stays.
        QCOMPARE(Named<QLabel>(dialog, "newproject.folder-preview")->text(), parent + "/Sur:vey/");
        Named<QLineEdit>(dialog, "newproject.name")->setText(QStringLiteral("  Survey "));
        QVERIFY(OkEnabled(dialog));
        QCOMPARE(dialog.ProjectName(), QStringLiteral("Survey"));
        // The folder is the parent plus the trimmed name.
        QCOMPARE(dialog.ProjectFolder(), parent + "/Survey");
        QCOMPARE(dialog.LayerCsvPath(), QDir(FindLayersResourceDir()).filePath("Layers_EN.csv"));
        // The default English catalog holds 30 layers, and an empty schema field gives no schema.
        QCOMPARE(dialog.Layers().Count(), 30);
        QVERIFY(dialog.AttributeSchema().empty());

        Named<QLineEdit>(dialog, "newproject.parent-path")->setText(m_Root + "/nowhere");
        // A parent that does not exist clears the preview.
        QVERIFY(Named<QLabel>(dialog, "newproject.folder-preview")->text().isEmpty());
    }

    void aBundledCatalogIgnoresTheDisabledPathField()
    {
        NewProjectDialog dialog(m_Root + "/parent", nullptr);
        Named<QLineEdit>(dialog, "newproject.name")->setText(QStringLiteral("Survey"));
        Named<QRadioButton>(dialog, "newproject.layercsv-radio-custom")->setChecked(true);
        Named<QLineEdit>(dialog, "newproject.layercsv")->setText(m_Root + "/bad.csv");
        QVERIFY(!OkEnabled(dialog));
        // Switching to a bundled catalog drops the bad path's error and enables OK.
        Named<QRadioButton>(dialog, "newproject.layercsv-radio-interior-ro")->setChecked(true);
        QVERIFY(!Named<QLineEdit>(dialog, "newproject.layercsv")->isEnabled());
        QVERIFY(Shown(Named<QLabel>(dialog, "newproject.layercsv-error")).isEmpty());
        QVERIFY(OkEnabled(dialog));
        // The interior Romanian catalog holds 20 layers.
        QCOMPARE(dialog.Layers().Count(), 20);
        QCOMPARE(QFileInfo(dialog.LayerCsvPath()).fileName(), QStringLiteral("InteriorLayers_RO.csv"));
    }

    void schemaCacheShowsTheEarlierFileAgain()
    {
        NewProjectDialog dialog(m_Root + "/parent", nullptr);
        Named<QLineEdit>(dialog, "newproject.name")->setText(QStringLiteral("Survey"));
        QLineEdit* schema = SchemaField(dialog);
        schema->setText(m_Root + "/blank.csv");
        // blank.csv has no names, so the three default names apply.
        QCOMPARE(dialog.AttributeSchema(), (std::vector<QString>{"ATRIBUT1", "ATRIBUT2", "ATRIBUT3"}));
        schema->setText(m_Root + "/schema.csv");
        QCOMPARE(dialog.AttributeSchema(), (std::vector<QString>{"KIND", "OWNER"}));
        // A missing file disables OK.
        schema->setText(m_Root + "/missing.csv");
        QVERIFY(!OkEnabled(dialog));
        // Going back to the earlier file enables OK again and gives the same schema.
        schema->setText(m_Root + "/schema.csv");
        QVERIFY(OkEnabled(dialog));
        QCOMPARE(dialog.AttributeSchema(), (std::vector<QString>{"KIND", "OWNER"}));
        QLabel* count = nullptr;
        // The last label starting with this text is the attribute count label.
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->text().startsWith(QLatin1String("Schema attributes")))
                count = label;
        }
        QVERIFY(count && count->isVisibleTo(&dialog));
        QCOMPARE(count->text(), QStringLiteral("Schema attributes (2):"));
    }

    void manualModeSwapsThePanels()
    {
        NewProjectDialog dialog(m_Root + "/parent", nullptr);
        QWidget* importPanel = SchemaField(dialog)->parentWidget();
        QWidget* manualPanel = ManualFields(dialog).first()->parentWidget();
        QVERIFY(importPanel->isVisibleTo(&dialog) && !manualPanel->isVisibleTo(&dialog));
        RadioTitled(dialog, QStringLiteral("Enter manually"))->setChecked(true);
        QVERIFY(!importPanel->isVisibleTo(&dialog) && manualPanel->isVisibleTo(&dialog));
        QCOMPARE(ManualFields(dialog).first()->maxLength(), 10);
        QCOMPARE(RadioTitled(dialog, QStringLiteral("Enter manually"))->text(),
                 QStringLiteral("Enter manually (up to 3 attributes, name max 10 chars, value max 50 chars)"));
    }

    void acceptRemembersOnlyACustomCatalog()
    {
        const QString key = QStringLiteral("korvane/lastLayerCsvPath");
        {
            NewProjectDialog dialog(m_Root + "/parent", nullptr);
            Named<QLineEdit>(dialog, "newproject.name")->setText(QStringLiteral("Survey"));
            // Reject writes nothing. Accept with a bundled catalog also leaves the key absent.
            dialog.reject();
            QVERIFY(!QSettings().contains(key));
            dialog.accept();  // a bundled catalog leaves the setting alone
            QVERIFY(!QSettings().contains(key));
        }
        {
            NewProjectDialog dialog(m_Root + "/parent", nullptr);
            Named<QLineEdit>(dialog, "newproject.name")->setText(QStringLiteral("Survey"));
            Named<QRadioButton>(dialog, "newproject.layercsv-radio-custom")->setChecked(true);
            Named<QLineEdit>(dialog, "newproject.layercsv")->setText(m_Root + "/good.csv");
            QVERIFY(OkEnabled(dialog));
            dialog.accept();
            // Accepting with a custom catalog stores its path.
            QCOMPARE(QSettings().value(key).toString(), m_Root + "/good.csv");
            QCOMPARE(dialog.Layers().Count(), 2);
            QCOMPARE(dialog.LayerCsvPath(), m_Root + "/good.csv");
        }
        // The remembered file preselects the custom radio next time.
        NewProjectDialog again(QString(), nullptr);
        QVERIFY(Named<QRadioButton>(again, "newproject.layercsv-radio-custom")->isChecked());
        QCOMPARE(Named<QLineEdit>(again, "newproject.layercsv")->text(), m_Root + "/good.csv");
        // Removed so later runs start without it.
        QSettings().remove(key);
    }

    void pickersGoThroughThePrompts()
    {
        test::ScriptedPrompts prompts;
        NewProjectDialog dialog(QString(), nullptr);
        dialog.SetPrompts(prompts);
        // Paths are used in call order; the empty second path is a cancel and leaves the catalog
        // field empty.
        prompts.paths = {m_Root + "/parent", QString(), m_Root + "/schema.csv"};
        dialog.OnBrowse();
        dialog.OnBrowseLayerCsv();
        dialog.OnBrowseAttribSchema();
        QCOMPARE(Named<QLineEdit>(dialog, "newproject.parent-path")->text(), m_Root + "/parent");
        QVERIFY(Named<QLineEdit>(dialog, "newproject.layercsv")->text().isEmpty());
        QCOMPARE(SchemaField(dialog)->text(), m_Root + "/schema.csv");
        QCOMPARE(prompts.asked.size(), 3u);
        QCOMPARE(prompts.asked[0].caption, QStringLiteral("Select Parent Directory"));
        // With no starting folder given, the parent picker opens at the home folder.
        QCOMPARE(prompts.asked[0].start, QDir::homePath());
        QCOMPARE(prompts.asked[1].filter, QStringLiteral("CSV files (*.csv);;All files (*)"));
        QCOMPARE(prompts.asked[2].caption, QStringLiteral("Select Attribute Schema Source (CSV or SHP)"));
    }

    void objectNamesAreExact()
    {
        NewProjectDialog dialog(QString(), nullptr);
        for (const char* name :
             {"newproject.name", "newproject.parent-path", "newproject.folder-preview", "newproject.folder-error",
              "newproject.layercsv", "newproject.layercsv-error", "newproject.layercsv-radio-custom",
              "newproject.layercsv-radio-layers-en", "newproject.layercsv-radio-layers-ro",
              "newproject.layercsv-radio-interior-en", "newproject.layercsv-radio-interior-ro"})
            QVERIFY2(dialog.findChild<QWidget*>(QLatin1String(name)), name);
        // Exactly the 11 names above carry the newproject. prefix; any other widget using the
        // prefix would raise the count.
        int named = 0;
        for (QWidget* widget : dialog.findChildren<QWidget*>())
            named += widget->objectName().startsWith(QLatin1String("newproject.")) ? 1 : 0;
        QCOMPARE(named, 11);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("New Project"));
    }
};

KORVANE_TEST(NewProjectDialogTest)
#include "NewProjectDialogTest.moc"
