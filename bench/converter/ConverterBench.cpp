// Octree conversion throughput: generated surveys (terrain, buildings, trees)
// as LAS and LAZ, converted with 1, 2 and all cores, against the raw LASzip
// read rate of the same file. With an input path and an output folder it
// converts that file exactly as the program does and keeps the octree.
//
//   bench_converter [--points N] [--format las|laz|both] [--keep FOLDER]
//   bench_converter INPUT.las|laz OUTPUT_FOLDER

#include "SurveyGenerator.h"
#include "converter/ConvertLasToOctree.h"
#include "converter/LasReader.h"
#include "converter/SamplerPoisson.h"
#include "converter/chunker_countsort_laszip.h"
#include "converter/indexer.h"
#include "support/BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <laszip/laszip_api.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>
#include <thread>

namespace {

void ResetPeakMemory()
{
    // Writing 5 resets the peak resident size the kernel reports as VmHWM.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The peak resident size since the last reset, read straight from the kernel.
double PeakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

double Seconds(const korvane::State& state, const std::string& key)
{
    auto found = state.values.find(key);
    if (found == state.values.end())
        return 0.0;
    std::string text = found->second;
    std::erase(text, '\'');
    return std::stod(text);
}

// Reads every point once on one thread: the rate the conversion is measured against.
std::uint64_t RawRead(const std::string& path, qint64* elapsedNs)
{
    QElapsedTimer timer;
    timer.start();
    std::uint64_t count = 0;
    try {
        // The converter's own reader, so the bench opens only headers it would accept.
        korvane::LasReader reader(path);
        const laszip_header* header = reader.header();
        count = std::max<std::uint64_t>(header->number_of_point_records, header->extended_number_of_point_records);
        for (std::uint64_t i = 0; i < count; ++i)
            laszip_read_point(reader.handle());
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return 0;
    }
    *elapsedNs = timer.nsecsElapsed();
    return count;
}

// The passes of one conversion, timed one by one.
bool ConvertTimed(const std::string& input, const std::string& output, int threads, double rawRate)
{
    korvane::setThreadLimit(threads);
    QDir(QString::fromStdString(output)).removeRecursively();
    QDir().mkpath(QString::fromStdString(output));
    ResetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    try {
        korvane::Vector3 headerMin, headerMax;
        const auto sources = korvane::MakeLasSource(input, std::nullopt, &headerMin, &headerMax);
        const korvane::Attributes layout = korvane::computeOutputAttributes(sources, {});
        const korvane::SourceStats stats = korvane::ComputeSourceStats(sources);
        korvane::State state;
        state.pointsTotal = stats.totalPoints;
        chunker_countsort_laszip::buildChunks(sources, output, stats.min, stats.max, state, layout);
        korvane::Options options;
        options.name = "bench";
        korvane::SamplerPoisson sampler;
        indexer::doIndexing(output, state, options, sampler);
        const double total = double(timer.nsecsElapsed()) / 1e9;
        const double points = double(stats.totalPoints);
        const double count = Seconds(state, "duration(chunking-count)");
        const double distribute = Seconds(state, "duration(chunking-distribute)");
        const double index = Seconds(state, "duration(indexing)");
        std::fprintf(stderr,
                     "RESULT threads=%d points=%.0f total=%.2fs rate=%.3g pts/s (%.2fx raw read) | "
                     "counting %.3g pts/s | chunking %.3g pts/s | indexing %.3g pts/s | peak %.0f MiB\n",
                     threads, points, total, points / total, points / total / rawRate,
                     points / std::max(count, 1e-9), points / std::max(distribute, 1e-9),
                     points / std::max(index, 1e-9), PeakResidentMiB());
        return true;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "conversion failed: %s\n", error.what());
        return false;
    }
}

int ConvertUserFile(const std::string& input, const std::string& output)
{
    qint64 rawNs = 0;
    const std::uint64_t points = RawRead(input, &rawNs);
    if (points == 0) {
        std::fprintf(stderr, "cannot read %s\n", input.c_str());
        return 1;
    }
    std::fprintf(stderr, "raw LASzip read: %.3g points/s, %.2f s\n", double(points) / (double(rawNs) / 1e9),
                 double(rawNs) / 1e9);
    ResetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    const std::string result = korvane::ConvertLasToOctree(input, output, nullptr, {});
    if (!result.empty()) {
        std::fprintf(stderr, "%s\n", result.c_str());
        return 1;
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::fprintf(stderr, "conversion (all cores): %.3g points/s, %.2f s, %.2fx raw read, peak %.0f MiB\n",
                 double(points) / seconds, seconds, (double(points) / seconds) / (double(points) / (double(rawNs) / 1e9)),
                 PeakResidentMiB());
    std::fprintf(stderr, "octree kept in %s\n", output.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && !args[0].startsWith("--"))
        return ConvertUserFile(args[0].toStdString(), args[1].toStdString());

    std::uint64_t points = 2'000'000;
    QString formats = "both";
    QString keep;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--points")
            points = args[i + 1].toULongLong();
        else if (args[i] == "--format")
            formats = args[i + 1];
        else if (args[i] == "--keep")
            keep = args[i + 1];
    }
    QTemporaryDir scratch;
    const QString folder = keep.isEmpty() ? scratch.path() : keep;
    QDir().mkpath(folder);
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (const QString& format : {QStringLiteral("las"), QStringLiteral("laz")}) {
        if (formats != "both" && formats != format)
            continue;
        const QString input = folder + "/survey." + format;
        QString error;
        QElapsedTimer timer;
        timer.start();
        // A survey kept from an earlier run with --keep is measured again as it is.
        if (!QFile::exists(input)) {
            if (!korvane::bench::WriteSurvey(input, points, format == "laz", &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            std::fprintf(stderr, "generated %s (%llu points) in %.1f s\n", qPrintable(input),
                         static_cast<unsigned long long>(points), double(timer.nsecsElapsed()) / 1e9);
        }
        qint64 rawNs = 0;
        const std::uint64_t read = RawRead(input.toStdString(), &rawNs);
        const double rawRate = double(read) / (double(rawNs) / 1e9);
        std::fprintf(stderr, "raw LASzip read %s: %.3g points/s, %.2f s\n", qPrintable(format), rawRate,
                     double(rawNs) / 1e9);
        std::vector<int> threadCounts{1};
        if (cores >= 2)
            threadCounts.push_back(2);
        if (cores > 2)
            threadCounts.push_back(cores);
        for (int threads : threadCounts) {
            if (!ConvertTimed(input.toStdString(), (folder + "/survey_" + format + "_octree").toStdString(),
                              threads, rawRate))
                return 1;
        }
    }
    return 0;
}
