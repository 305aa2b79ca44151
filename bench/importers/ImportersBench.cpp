// Throughput of the file importers on generated input.
// Usage: bench_importers [points=10000000] [text|pcd|e57|ply|cache ...]
#include "importers/E57Import.h"
#include "importers/PcdImport.h"
#include "importers/SplatCache.h"
#include "importers/SplatFileLoader.h"
#include "importers/TextPoints.h"
#include "importers/e57/E57Writer.h"
#include "support/BenchSupport.h"
#include "SplatPly.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

using namespace korvane;

namespace {

// Deterministic survey-like coordinates: a 2 km square around a UTM origin.
struct PointSource {
    std::mt19937_64 random{12345};
    std::uniform_real_distribution<double> unit{0.0, 1.0};
    void Next(double& x, double& y, double& z)
    {
        x = 500000.0 + unit(random) * 2000.0;
        y = 4100000.0 + unit(random) * 2000.0;
        z = 100.0 + unit(random) * 50.0;
    }
};

bool Check(bool ok, const QString& what, const QString& error)
{
    if (!ok)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(what), qPrintable(error));
    return ok;
}

void BenchText(const QString& dir, std::uint64_t points)
{
    const QString path = dir + "/points.csv";
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        PointSource source;
        QByteArray chunk;
        for (std::uint64_t i = 0; i < points; ++i) {
            double x, y, z;
            source.Next(x, y, z);
            chunk += "P" + QByteArray::number(qulonglong(i)) + "," + QByteArray::number(x, 'f', 3) + ","
                     + QByteArray::number(y, 'f', 3) + "," + QByteArray::number(z, 'f', 3) + "\n";
            if (chunk.size() > (1 << 20)) {
                file.write(chunk);
                chunk.clear();
            }
        }
        file.write(chunk);
    }
    QElapsedTimer timer;
    timer.start();
    TextPoints read;
    QString error;
    if (Check(ReadTextPoints(path, read, &error), "text read", error)
        && Check(WriteTextPointsToLas(read, dir + "/text.las", &error), "text write", error))
        bench::Report("text csv -> las", double(points), "points", timer.nsecsElapsed());
    QFile::remove(path);
    QFile::remove(dir + "/text.las");
}

// binary_compressed PCD, its LZF payload written as literal runs only.
void BenchPcd(const QString& dir, std::uint64_t points)
{
    const QString path = dir + "/cloud.pcd";
    std::vector<float> columns(points * 4);
    PointSource source;
    for (std::uint64_t i = 0; i < points; ++i) {
        double x, y, z;
        source.Next(x, y, z);
        columns[i] = float(x - 500000.0);
        columns[points + i] = float(y - 4100000.0);
        columns[2 * points + i] = float(z);
        columns[3 * points + i] = float(i % 4096);
    }
    const char* raw = reinterpret_cast<const char*>(columns.data());
    const std::uint64_t rawSize = columns.size() * sizeof(float);
    QByteArray lzf;
    lzf.reserve(qsizetype(rawSize + rawSize / 32 + 1));
    for (std::uint64_t at = 0; at < rawSize; at += 32) {
        const std::uint64_t run = std::min<std::uint64_t>(32, rawSize - at);
        lzf.append(char(run - 1));
        lzf.append(raw + at, qsizetype(run));
    }
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        const QByteArray count = QByteArray::number(qulonglong(points));
        file.write("VERSION 0.7\nFIELDS x y z intensity\nSIZE 4 4 4 4\nTYPE F F F F\nCOUNT 1 1 1 1\nWIDTH " + count
                   + "\nHEIGHT 1\nVIEWPOINT 0 0 0 1 0 0 0\nPOINTS " + count + "\nDATA binary_compressed\n");
        const std::uint32_t sizes[2] = {std::uint32_t(lzf.size()), std::uint32_t(rawSize)};
        file.write(reinterpret_cast<const char*>(sizes), sizeof sizes);
        file.write(lzf);
    }
    columns = {};
    lzf = {};
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (Check(ConvertPcdToLas(path, dir + "/pcd.las", &error), "pcd", error))
        bench::Report("pcd binary_compressed -> las", double(points), "points", timer.nsecsElapsed());
    QFile::remove(path);
    QFile::remove(dir + "/pcd.las");
}

void BenchE57(const QString& dir, std::uint64_t points)
{
    const QString path = dir + "/scan.e57";
    using e57::WriterField;
    e57::WriterScan scan;
    scan.name = "bench";
    auto scaled = [](const char* name, double offset) {
        WriterField field;
        field.name = QLatin1String(name);
        field.kind = WriterField::Kind::ScaledInteger;
        field.minimum = 0;
        field.maximum = 2000000;
        field.scale = 0.001;
        field.offset = offset;
        return field;
    };
    auto integer = [](const char* name, std::int64_t maximum) {
        WriterField field;
        field.name = QLatin1String(name);
        field.kind = WriterField::Kind::Integer;
        field.maximum = maximum;
        return field;
    };
    scan.fields = {scaled("cartesianX", 500000.0), scaled("cartesianY", 4100000.0), scaled("cartesianZ", 0.0),
                   integer("intensity", 2047), integer("colorRed", 255), integer("colorGreen", 255),
                   integer("colorBlue", 255)};
    scan.recordCount = points;
    scan.value = [](std::size_t field, std::uint64_t record) {
        const double r = double(record);
        switch (field) {
        case 0: return 500000.0 + std::fmod(r * 0.7, 2000.0);
        case 1: return 4100000.0 + std::fmod(r * 0.013, 2000.0);
        case 2: return std::fmod(r * 0.0011, 150.0);
        case 3: return double(record % 2048);
        default: return double((record * (field + 1)) % 256);
        }
    };
    QString error;
    if (!Check(e57::WriteE57File(path, {scan}, &error), "e57 fixture", error))
        return;
    QElapsedTimer timer;
    timer.start();
    if (Check(ConvertE57ToLas(path, dir + "/e57.las", &error), "e57", error))
        bench::Report("e57 -> las", double(points), "points", timer.nsecsElapsed());
    QFile::remove(path);
    QFile::remove(dir + "/e57.las");
}

void BenchPly(const QString& dir, std::uint64_t points)
{
    const QString path = dir + "/splats.ply";
    if (!Check(bench::WriteSplatPly(path, points), "ply fixture", path))
        return;
    QElapsedTimer timer;
    timer.start();
    QString error;
    SplatConvertStats stats;
    if (Check(SplatFileLoader::Convert(path, dir + "/splats.las", &error, &stats, dir + "/splats.kvs", SplatTransform{}),
              "ply splats", error))
        bench::Report("ply splats -> las + cache", double(points), "points", timer.nsecsElapsed());
    QFile::remove(path);
    QFile::remove(dir + "/splats.las");
}

void BenchCache(const QString& dir, std::uint64_t points)
{
    const QString path = dir + "/splats.kvs";
    if (!QFile::exists(path)) {
        const double origin[3] = {0, 0, 0};
        SplatCacheWriter writer;
        QString error;
        writer.Open(path, points, origin, 1.0f, error);
        std::mt19937 random(3);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (std::uint64_t i = 0; i < points; ++i) {
            splat::OutPoint p;
            p.x = unit(random);
            p.alpha = std::uint16_t(unit(random) * 65535.0f);
            p.maxScale = unit(random) * 0.1;
            writer.Add(p);
        }
        if (!Check(writer.Finish(error), "cache fixture", error))
            return;
    }
    QElapsedTimer timer;
    timer.start();
    SplatSet set;
    QString error;
    if (Check(ReadSplatCache(path, set, error, 3000000), "cache read", error))
        bench::Report("splat cache read, budget 3000000", double(set.totalCount), "splats", timer.nsecsElapsed());
    QFile::remove(path);
}

} // namespace

int main(int argc, char** argv)
{
    std::uint64_t points = 10000000;
    QStringList formats;
    for (int i = 1; i < argc; ++i) {
        bool number = false;
        const qulonglong value = QByteArray(argv[i]).toULongLong(&number);
        if (number)
            points = value;
        else
            formats << QString::fromLocal8Bit(argv[i]);
    }
    if (formats.isEmpty())
        formats = {"text", "pcd", "e57", "ply", "cache"};
    QTemporaryDir dir;
    for (const QString& format : formats) {
        if (format == "text")
            BenchText(dir.path(), points);
        else if (format == "pcd")
            BenchPcd(dir.path(), points);
        else if (format == "e57")
            BenchE57(dir.path(), points);
        else if (format == "ply")
            BenchPly(dir.path(), points);
        else if (format == "cache")
            BenchCache(dir.path(), points);
        else
            std::fprintf(stderr, "unknown format %s\n", qPrintable(format));
    }
    return 0;
}
