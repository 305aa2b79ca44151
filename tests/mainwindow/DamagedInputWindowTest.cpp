// Damaged and unreadable inputs met the way a surveyor meets them, through
// the project panel's Add Files button and File > Open Project: the box says
// which file, what is wrong with it and what to do, and a file that failed
// keeps the same words on its row.
#include "support/DamagedTiff.h"
#include "support/TestRegistry.h"
#include "../vectorstore/Oracles.h"
#include "../vectorstore/ShapefileFixtures.h"
#include "DxfFixture.h"
#include "ViewportPixels.h"
#include "WindowFixture.h"

#include "mainwindow/files/FileLoading.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/ProjectDocument.h"
#include "vectorstore/CadConvertLauncher.h"
#include "vectorstore/Kvlines.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace korvane::test {

namespace {

// Shared advice, appended to the texts of the damaged and cut-short DWG rows and the DXF row.
const QString kRepair = QStringLiteral("Open it in the CAD program that made it, repair it (RECOVER, then AUDIT) and "
                                       "save it again, or copy it again from its source.");

// A damaged input and the words that stand for its numbers in the texts
// expected of it.
struct Fixture {
    // Empty when making the fixture failed, which the test reports with the row's kind.
    QString path;
    // Placeholder to value, for example "<cut>" to the byte count at which the file ends.
    QMap<QString, QString> words;
};

// A binary_compressed PCD of `count` points whose body is one block of
// literal LZF runs, then cut at two thirds.
Fixture CutShortPcd(const QString& folder)
{
    // The body is stored field by field, all x values, then all y, then all z: x = i % 50 and y =
    // i / 50 give a 50 by 40 grid, z runs 100 to 106.
    constexpr int count = 2000;
    QByteArray raw;
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i < count; ++i) {
            const float value = float(axis == 2 ? 100 + i % 7 : (axis == 0 ? i % 50 : i / 50));
            raw.append(reinterpret_cast<const char*>(&value), sizeof value);
        }
    }
    QByteArray block;
    // Each LZF literal run is a control byte holding its length minus one, then up to 32 bytes:
    // the 24000 raw bytes make 750 runs of 32, a block of 24750 bytes.
    for (qsizetype at = 0; at < raw.size(); at += 32) {
        const QByteArray run = raw.mid(at, 32);
        block += char(run.size() - 1) + run;
    }
    const QByteArray header = "# .PCD v0.7\nVERSION 0.7\nFIELDS x y z\nSIZE 4 4 4\nTYPE F F F\nCOUNT 1 1 1\n"
                              "WIDTH 2000\nHEIGHT 1\nVIEWPOINT 0 0 0 1 0 0 0\nPOINTS 2000\nDATA binary_compressed\n";
    // Compressed then uncompressed size, four bytes each in the machine's byte order, as the
    // binary_compressed header expects.
    const quint32 sizes[2] = {quint32(block.size()), quint32(raw.size())};
    const QByteArray whole = header + QByteArray(reinterpret_cast<const char*>(sizes), 8) + block;
    const QString path = folder + QStringLiteral("/scan.pcd");
    // Two thirds of header, sizes and block ends inside the block, so the file is shorter than its
    // own sizes say; "<cut>" and "<whole>" carry those two lengths into the expected text.
    if (!WriteAll(path, whole.left(whole.size() * 2 / 3)))
        return {};
    return {path, {{"<cut>", QString::number(whole.size() * 2 / 3)}, {"<whole>", QString::number(whole.size())}}};
}

// A DWG written by korvane-cad-convert itself (AutoCAD 2000), then changed.
QString WrittenDwg(const QString& path)
{
    // One polyline of two 3D vertices on a ROAD layer, written to an exchange file beside the
    // target and turned into a DWG by the real converter program.
    LineGeometry geometry;
    geometry.m_Styles.push_back(LineStyle{"ROAD", 0xFFFF0000u});
    LinePolyline line;
    line.m_Coords = {500000.0, 400000.0, 100.0, 500050.0, 400020.0, 101.0};
    geometry.m_Polylines.push_back(line);
    const std::string exchange = (path + QStringLiteral(".source.kvlines")).toStdString();
    std::string error;
    if (!WriteKvlines(exchange, geometry, &error)
        || !RunCadConvertProgram(KORVANE_CAD_CONVERT_PATH, exchange, path.toStdString(), &error))
        qFatal("the DWG fixture could not be written: %s", error.c_str());
    // Only the DWG is left in the folder.
    QFile::remove(QString::fromStdString(exchange));
    return path;
}

// Writes a valid DWG, reads it back, applies `change` in memory and overwrites it; an empty
// Fixture when the write back fails.
Fixture ChangedDwg(const QString& folder, const QString& name, const std::function<void(QByteArray&)>& change)
{
    const QString path = WrittenDwg(folder + u'/' + name);
    QByteArray bytes = ReadAll(path);
    change(bytes);
    return WriteAll(path, bytes) ? Fixture{path, {}} : Fixture{};
}

// A 256 x 128 GeoTIFF of 1 m pixels in 64-pixel tiles (4 x 2), or in strips,
// whose upper-left corner is at (500000, 400128), made by GDAL.
QString GdalOrthophoto(const QString& path, bool tiled)
{
    const QString program = FindProgram(QStringLiteral("gdal_create"));
    // Without gdal_create no orthophoto row can be built, so the whole run stops.
    if (program.isEmpty())
        qFatal("gdal_create (gdal-bin) is needed to make orthophoto fixtures");
    // All three bands are burnt to 200, so every readable pixel is grey (200, 200, 200); the
    // corners span 256 by 128 metres at 1 m per pixel.
    QStringList arguments{"-of", "GTiff", "-outsize", "256", "128", "-bands", "3", "-burn", "200",
                          "-a_srs", "EPSG:3844", "-a_ullr", "500000", "400128", "500256", "400000"};
    if (tiled)
        arguments << "-co" << "TILED=YES" << "-co" << "BLOCKXSIZE=64" << "-co" << "BLOCKYSIZE=64";
    QString err;
    if (!RunProgram(program, arguments << path, nullptr, &err))
        qFatal("gdal_create failed: %s", qPrintable(err));
    return path;
}

// An unknown kind gives an empty Fixture, which the test reports with the kind's name.
Fixture MakeFixture(const QString& kind, const QString& folder, MainWindow& window)
{
    if (kind == "pcd")
        return CutShortPcd(folder);
    if (kind == "dwg of a release not read")
        return ChangedDwg(folder, QStringLiteral("old.dwg"), [](QByteArray& b) { b.replace(0, 6, "AC1009"); });
    if (kind == "damaged dwg") {
        // Its section locators, behind the version mark.
        return ChangedDwg(folder, QStringLiteral("site.dwg"), [](QByteArray& b) {
            // Inverting every bit of bytes 0x19 to 0x2F leaves the version mark intact, so the
            // file still reads as AutoCAD 2000 but its sections cannot be found.
            for (qsizetype i = 0x19; i < 0x30; ++i)
                b[i] = char(b[i] ^ 0xFF);
        });
    }
    if (kind == "cut dwg")
        return ChangedDwg(folder, QStringLiteral("cut.dwg"), [](QByteArray& b) { b.truncate(b.size() / 3); });
    if (kind == "dxf") {
        QByteArray lines;
        // 40 LINE entities on layer ROAD, the i-th from (0, i, 5) to (50, i, 5).
        for (int i = 0; i < 40; ++i) {
            const QByteArray y = QByteArray::number(i);
            lines += "0\nLINE\n8\nROAD\n10\n0\n20\n" + y + "\n30\n5\n11\n50\n21\n" + y + "\n31\n5\n";
        }
        const QByteArray whole = SmallDxf({{"ROAD", 1}}, lines);
        const QString path = folder + QStringLiteral("/plan.dxf");
        // The cut falls at the ENTITIES keyword plus half the entity text, so the file ends
        // partway through its entities and the reader finishes with errors.
        return WriteAll(path, whole.left(whole.indexOf("ENTITIES") + lines.size() / 2)) ? Fixture{path, {}}
                                                                                          : Fixture{};
    }
    if (kind == "strips")
        return {GdalOrthophoto(folder + QStringLiteral("/strips.tif"), false), {}};
    if (kind == "damaged tile") {
        const QString path = GdalOrthophoto(folder + QStringLiteral("/torn.tif"), true);
        // Tile (1, 1): pixels x 64-127, y 64-127.
        return DamageTiffTile(path, 5, TileDamage::Missing) ? Fixture{path, {}} : Fixture{};
    }
    if (kind == "project") {
        // The project made by CreateProject is copied at half its length into a separate "other"
        // folder, so the damaged copy never replaces the open project's file.
        const QByteArray whole = ReadAll(window.findChild<ProjectDocument*>()->ProjectFilePath());
        const QString path = folder + QStringLiteral("/other/other.KVP");
        QDir(folder).mkdir(QStringLiteral("other"));
        return WriteAll(path, whole.left(whole.size() / 2))
                   ? Fixture{path, {{"<cut>", QString::number(whole.size() / 2)}}}
                   : Fixture{};
    }
    return {};
}

// The expected text as a pattern: <any> stands for what the tool says in
// its own words, the fixture's words for its numbers.
QRegularExpression Expected(QString text, const Fixture& fixture)
{
    // Paths are shown in native form, so the placeholder is filled the same way.
    text.replace(QStringLiteral("<path>"), QDir::toNativeSeparators(fixture.path));
    for (auto it = fixture.words.cbegin(); it != fixture.words.cend(); ++it)
        text.replace(it.key(), it.value());
    // Everything is escaped first and only the escaped "<any>" turned back into ".+", so no other
    // character acts as pattern syntax.
    QString pattern = QRegularExpression::escape(text);
    pattern.replace(QRegularExpression::escape(QStringLiteral("<any>")), QStringLiteral(".+"));
    // \A and \z make the whole message match, and dot-matches-all lets "<any>" cover a tool's
    // message that spans lines.
    return QRegularExpression(QStringLiteral("\\A") + pattern + QStringLiteral("\\z"),
                              QRegularExpression::DotMatchesEverythingOption);
}

} // namespace

class DamagedInputWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void theBoxNamesTheFileTheCauseAndTheWayOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("failed"); // the file's row is marked failed with the same text

        const int critical = QMessageBox::Critical;
        const int warning = QMessageBox::Warning;
        QTest::newRow("a cut-short PCD")
            << "pcd" << "Conversion Error" << critical
            << "Failed to convert PCD to LAS:\nscan.pcd\n\nFailed to load PCD file <path>: the file is cut short or "
               "damaged: it ends at byte <cut>, but its compressed 2000 points run to byte <whole>. Copy or export it "
               "again from its source."
            << true;
        QTest::newRow("a DWG of a release not read")
            << "dwg of a release not read" << "CAD Conversion Error" << critical
            << "Failed to convert CAD file:\nold.dwg\n\nold.dwg was saved by AutoCAD R11/R12, a release that Korvane "
               "does not read. Save it from the CAD program as AutoCAD 2000–2018 DWG or as DXF, and add that drawing "
               "to the project."
            << true;
        QTest::newRow("a damaged DWG")
            << "damaged dwg" << "CAD Conversion Error" << critical
            << "Failed to convert CAD file:\nsite.dwg\n\nsite.dwg (AutoCAD 2000) is damaged or cut short: "
               "korvane-cad-convert could not read it (<any>). "
                   + kRepair
            << true;
        QTest::newRow("a DWG cut short")
            << "cut dwg" << "CAD Conversion Error" << critical
            << "Failed to convert CAD file:\ncut.dwg\n\ncut.dwg (AutoCAD 2000) is damaged or cut short: "
               "korvane-cad-convert could not read it (<any>). "
                   + kRepair
            << true;
        QTest::newRow("a DXF read with errors")
            << "dxf" << "CAD Drawing Incomplete" << warning
            << "plan.dxf was read with errors: some of its entities may be missing.\n\nThe file is damaged or cut "
               "short. "
                   + kRepair
            << false;
        QTest::newRow("a strip-organised GeoTIFF")
            << "strips" << "Orthophoto Load Error" << critical
            << "strips.tif cannot be shown: it is stored in strips, and Korvane shows only orthophotos stored in "
               "tiles.\n\nRe-save it tiled, for example with GDAL:\ngdal_translate -co TILED=YES \"strips.tif\" "
               "\"strips_tiled.tif\"\nthen add strips_tiled.tif to the project."
            << true;
        QTest::newRow("an orthophoto with a damaged tile")
            << "damaged tile" << "Orthophoto Damaged" << warning
            << "torn.tif is damaged: 1 of its 8 tiles cannot be read. The unreadable area (pixels x 64–127, y "
               "64–127) is left empty; the rest of the orthophoto is shown.\n\nCopy or export the orthophoto again "
               "from its source to fill the gap."
            << false;
        // The project row adds no file, so its id stays empty and no row is checked.
        QTest::newRow("a project file cut short")
            << "project" << "Error" << critical
            << "Failed to open project:\nThe project file <path> is cut short: it ends at byte <cut>, in the middle "
               "of the project.\n\nThe shapefiles, point clouds and other files in its folder are untouched. Restore "
               "the project file from a backup, or create a new project and add those files to it.\n\nTechnical "
               "details: <any>"
            << false;
    }
    void theBoxNamesTheFileTheCauseAndTheWayOut()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(int, icon);
        QFETCH(QString, text);
        QFETCH(bool, failed);
        QTemporaryDir dir;
        const RealConverter converter;
        const auto window = MakeWindow();
        // The project is created before the fixture because the "project" kind copies its file.
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        const Fixture fixture = MakeFixture(kind, dir.path(), *window);
        QVERIFY2(!fixture.path.isEmpty(), qPrintable(kind));

        // Prompts already asked are counted so the wait below looks for exactly two new ones.
        const qsizetype asked = window->Prompts().Asked().size();
        std::string id;
        if (kind == "project") {
            // The queued path answers the picker and Ok answers the box; the window must be active
            // for Ctrl+O to reach its shortcut.
            window->Prompts().QueuePaths({fixture.path});
            window->Prompts().QueueAnswer(QMessageBox::Ok);
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
        } else {
            id = AddWithButton(*window, fixture.path);
            QVERIFY(!id.empty());
        }
        // The picker, then the box.
        QVERIFY(QTest::qWaitFor([&] { return window->Prompts().Asked().size() >= asked + 2; }, 120000));
        const QString shown = window->Prompts().Asked().back();
        // The box is recorded as its title, ": ", then its text.
        const QRegularExpression expected = Expected(title + QStringLiteral(": ") + text, fixture);
        QVERIFY2(expected.match(shown).hasMatch(), qPrintable(shown + "\n--- expected ---\n" + expected.pattern()));
        QCOMPARE(int(window->Prompts().AskedIcons().back()), icon);

        if (failed) {
            // Load errors are keyed by file id; the row's tooltip must end with the same text, so
            // row and box agree.
            const QString error = window->Files().LoadErrors().value(QString::fromStdString(id));
            QVERIFY2(Expected(text, fixture).match(error).hasMatch(), qPrintable(error));
            QTreeWidgetItem* row = TreeRow(Named<QTreeWidget>(window.get(), "panel.project.tree"), id);
            QVERIFY(row);
            QVERIFY2(row->toolTip(0).endsWith(error), qPrintable(row->toolTip(0)));
        }
        if (kind == "damaged tile") {
            // The rest is shown and the damaged tile is not: a hole where the
            // box says.
            PointCloudGLWidget& gl = *window->Viewer()->GlWidget();
            QVERIFY(gl.HasOrthophoto(id));
            const QColor burnt(200, 200, 200);
            // (500032, 400096) is pixel (32, 32) in tile (0, 0), which must show the burnt grey;
            // (500096, 400032) is pixel (96, 96) in the damaged tile (1, 1), which must not.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    ViewportCapture capture;
                    QString captureError;
                    return gl.CaptureViewport(false, capture, captureError)
                           && Near(ColorAt(capture.image, gl, Vec3d{500032, 400096, 0}), burnt)
                           && !Near(ColorAt(capture.image, gl, Vec3d{500096, 400032, 0}), burnt);
                },
                30000));
        }
        if (kind == "project")
            QCOMPARE(window->findChild<ProjectDocument*>()->Name(), QStringLiteral("site"));
        // Files are unloaded before the window and then the temporary folder are destroyed at the
        // end of scope.
        window->Files().UnloadAll();
    }
};

KORVANE_TEST(DamagedInputWindowTest)

} // namespace korvane::test

#include "DamagedInputWindowTest.moc"
