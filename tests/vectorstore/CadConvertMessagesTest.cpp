/*
 * Checks the text the user reads when the converter refuses a drawing or reads it with errors.
 * DescribeCadRefusal takes the drawing's path and a CadConvertReport (exit code and the tool's
 * error output), and it also reads the drawing's first bytes. Each refusal row therefore writes a
 * real file with a given start. DescribeCadReadErrors takes only the report. An empty result
 * leaves the launcher's own message to be shown.
 */
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "vectorstore/CadConvertMessages.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace korvane;

namespace {

// A line of korvane-cad-convert's error output, as the tool writes it.
QString Said(const QString& text)
{
    // Each line ends in a newline so that several can be joined into one output, as the tool
    // writes them.
    return QStringLiteral("korvane-cad-convert v0.1.0: ") + text + u'\n';
}

// Closing advice for a damaged drawing of a release that can be read.
const QString kRepair = QStringLiteral("Open it in the CAD program that made it, repair it (RECOVER, then AUDIT) and "
                                       "save it again, or copy it again from its source.");
// Closing advice for a drawing whose release is not read.
const QString kSaveAs = QStringLiteral("Save it from the CAD program as AutoCAD 2000–2018 DWG or as DXF, and add that "
                                       "drawing to the project.");

} // namespace

// What the user reads about a drawing korvane-cad-convert refused or read
// with errors, from what the tool said and the drawing's own start: the
// drawing's name, the cause the evidence supports, and what to do.
class CadConvertMessagesTest : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("start"); // the drawing's first bytes
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");     // <path> stands for the drawing's path
        QTest::addColumn<QString>("expected"); // <folder> for its folder

        // Each refusal row adds this generic I/O line after the specific one, and the description
        // must settle on the specific cause.
        const QString ioError = Said("I/O error reading <path> (libredwg err=4096)");
        // Here the tool itself names the release.
        QTest::newRow("a release not read")
            << "old.dwg" << QByteArray("AC1009") << 3
            << Said("<path>: DWG version AC1009 (AutoCAD R11/R12) cannot be read; save the drawing as AutoCAD 2000 "
                    "or 2004 DWG or as DXF")
                   + ioError
            << "old.dwg was saved by AutoCAD R11/R12, a release that Korvane does not read. " + kSaveAs;
        // The tool only says "not a DWG drawing"; the drawing's start is what leads to the
        // older-release message.
        QTest::newRow("a release older than R13")
            << "older.dwg" << QByteArray("AC1006") << 3 << Said("<path>: not a DWG drawing") + ioError
            << "older.dwg was saved by an AutoCAD release older than R13, which Korvane does not read. " + kSaveAs;
        // A release mark that is not known is echoed exactly as it appears at the drawing's start.
        QTest::newRow("a mark beyond the releases known")
            << "newer.dwg" << QByteArray("AC1040") << 3 << Said("<path>: not a DWG drawing") + ioError
            << "newer.dwg is marked as a DWG release that Korvane does not know (AC1040): it was saved by a CAD "
               "release newer than AutoCAD 2018, or its start is damaged. "
                   + kSaveAs;
        // The explicit length of 9 keeps the embedded zero bytes. The start marks a release that
        // is read, so the tool's reason is quoted inside the damage message.
        QTest::newRow("a damaged drawing of a release read")
            << "site.dwg" << QByteArray("AC1032\0\0\0", 9) << 3
            << Said("<path>: the DWG file header is damaged") + ioError
            << "site.dwg (AutoCAD 2018) is damaged or cut short: korvane-cad-convert could not read it (the DWG "
               "file header is damaged). "
                   + kRepair;
        // With no release mark at its start, the tool's not-a-DWG line is taken at its word.
        QTest::newRow("not a DWG at all")
            << "notes.dwg" << QByteArray("hello") << 3 << Said("<path>: not a DWG drawing") + ioError
            << "notes.dwg is not a DWG drawing: it does not begin as one. It may be another kind of file, or damaged "
               "at its start. Check that it is the drawing you meant, or copy it again from its source.";
        // The tool's reason is quoted in parentheses after the general explanation.
        QTest::newRow("a DXF that does not read")
            << "plan.dxf" << QByteArray("\x01\x02") << 3 << Said("<path>: not an ASCII DXF file") + ioError
            << "plan.dxf cannot be read as a DXF drawing: it is damaged, cut short or not a DXF file (not an ASCII "
               "DXF file). Save it again as DXF from the CAD program, or copy it again from its source.";
        // No objects with err=0 means an empty drawing; the err=128 row below means damage
        // instead.
        QTest::newRow("an empty drawing")
            << "empty.dxf" << QByteArray("0\nEOF\n") << 3 << Said("no objects in <path> (libredwg err=0)")
            << "empty.dxf holds no objects: the drawing is empty. Check in the CAD program that it holds the "
               "drawing, and save it again.";
        QTest::newRow("not one object read")
            << "torn.dxf" << QByteArray("0\nSECTION\n") << 3 << Said("no objects in <path> (libredwg err=128)")
            << "torn.dxf is damaged or cut short: not one of its objects could be read. " + kRepair;
        // Exit code 1 on the output file. The folder is shown with native separators.
        QTest::newRow("its copy cannot be written")
            << "site.dwg" << QByteArray("AC1032") << 1 << Said("cannot open output: <path>.kvlines.partial")
            << "The converted copy of site.dwg could not be written in <folder>: the folder may be read-only or the "
               "disk full.";
        // Not the tool's refusal: the launcher's own message stands.
        QTest::newRow("stopped or not started") << "site.dwg" << QByteArray("AC1032") << -1 << QString() << QString();
        // A usage line with exit code 2 also gives an empty result.
        QTest::newRow("wrong arguments")
            << "site.dwg" << QByteArray("AC1032") << 2 << Said("Usage: korvane-cad-convert <input.dxf|.dwg>") << QString();
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, start);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        const QString path = folder + u'/' + name;
        QFile drawing(path);
        // 64 zero bytes are appended after the given start, so every drawing file has content
        // beyond the start bytes.
        QVERIFY(drawing.open(QIODevice::WriteOnly) && drawing.write(start + QByteArray(64, '\0')) > 0);
        drawing.close();
        // The placeholder is replaced with the real path and the text trimmed, so the report holds
        // the tool's words without the final newline.
        const CadConvertReport report{exitCode, said.replace(QStringLiteral("<path>"), path).trimmed().toStdString()};
        QCOMPARE(DescribeCadRefusal(path, report),
                 expected.replace(QStringLiteral("<folder>"), QDir::toNativeSeparators(folder)));
    }

    void readErrors_data()
    {
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("expected");
        const QString warning = Said("warning: /data/plan.dxf loaded with errors (libredwg err=128), proceeding "
                                     "with partial data");
        // A plain warning gives only the damage explanation and the repair advice.
        QTest::newRow("cut or damaged") << warning << "The file is damaged or cut short. " + kRepair;
        // The count of objects not read is carried into the message.
        QTest::newRow("objects not read")
            << Said("warning: /data/site.dwg loaded with errors (libredwg err=128), proceeding with partial data; "
                    "objects that could not be located or read: 12")
            << "The file is damaged or cut short; objects that could not be read: 12. " + kRepair;
        // Text that is not recognised is returned as given, trimmed.
        QTest::newRow("anything else is passed on") << Said("something new") << Said("something new").trimmed();
        // Nothing said gives an empty description.
        QTest::newRow("nothing said") << QString() << QString();
    }
    void readErrors()
    {
        QFETCH(QString, said);
        QFETCH(QString, expected);
        // Exit code 0 marks a converted drawing; only the tool's words vary between rows.
        QCOMPARE(DescribeCadReadErrors(CadConvertReport{0, said.trimmed().toStdString()}), expected);
    }
};

KORVANE_TEST(CadConvertMessagesTest)
#include "CadConvertMessagesTest.moc"
