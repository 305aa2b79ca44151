// Octree conversion throughput: generated surveys (terrain, buildings, trees)
// as LAS and LAZ, converted with 1, 2 and all cores, against the raw LASzip
// read rate of the same file. With an input path and an output folder it
// converts that file exactly as the program does and keeps the octree.
//
//   bench_converter [--points N] [--format las|laz|both] [--keep FOLDER] [--generate-only]
//   bench_converter INPUT.las|laz OUTPUT_FOLDER [--runs N]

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
#include <QFileInfo>
#include <QTemporaryDir>

#include <laszip/laszip_api.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>
#include <thread>

namespace {

// Only the kernel's counter is reset. If the file cannot be opened, the later VmHWM read covers
// the whole life of the process.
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
    // Scans for the VmHWM line. The kernel gives its value in kB, so dividing by 1024 yields MiB.
    // Returns 0 if the line is absent.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

// Parses a duration that is stored as text under key in the converter's state. A missing key
// counts as 0 s.
double Seconds(const korvane::State& state, const std::string& key)
{
    auto found = state.values.find(key);
    if (found == state.values.end())
        return 0.0;
    std::string text = found->second;
    // Every apostrophe is removed first, because std::stod stops at the first character it cannot
    // parse and would otherwise read 1'234.5 as 1.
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
        // Takes the larger of the legacy and extended point counts, so whichever one the header
        // fills is used.
        count = std::max<std::uint64_t>(header->number_of_point_records, header->extended_number_of_point_records);
        for (std::uint64_t i = 0; i < count; ++i)
            laszip_read_point(reader.handle());
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        // On failure it returns 0 and leaves *elapsedNs untouched. ConvertUserFile treats 0 as an
        // unreadable input.
        return 0;
    }
    *elapsedNs = timer.nsecsElapsed();
    return count;
}

// Wall and CPU seconds per pass (1 counting, 2 distribution, 3 indexing),
// sampled on a thread of its own: CPU over wall is the cores a pass kept busy.
class PassMeter
{
public:
    explicit PassMeter(const korvane::State& state) : m_state(state)
    {
        // Sampling starts in the constructor and reads state until it stops. In ConvertPhased,
        // state is declared before the meter, so it outlives the meter.
        m_thread = std::thread([this] { Run(); });
    }
    ~PassMeter() { Stop(); }
    // Can be called more than once. After the first join the thread is no longer joinable, so the
    // destructor's call does nothing. The join also makes the sums visible to the calling thread.
    void Stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }
    // For example, 4 s of CPU over 1 s of wall time in pass 2 gives 4 cores. The CPU clock covers
    // the whole process, so it also counts the meter's own thread and any other thread.
    double Cores(int pass) const { return m_wall[pass] > 0 ? m_cpu[pass] / m_wall[pass] : 0.0; }
    double PeakMiB(int pass) const { return m_peak[pass]; }
    double CpuSeconds(int pass) const { return m_cpu[pass]; }

private:
    static double ProcessCpuSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }
    void Run()
    {
        QElapsedTimer clock;
        clock.start();
        double lastWall = 0.0;
        double lastCpu = ProcessCpuSeconds();
        // Each 5 ms slice is charged wholly to the pass current when it ends, so time near a pass
        // boundary can land in the next pass. Pass values outside 0..3 are clamped, and pass 0
        // gathers the time outside passes 1 to 3.
        while (m_running) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const double wall = double(clock.nsecsElapsed()) / 1e9;
            const double cpu = ProcessCpuSeconds();
            const int pass = std::clamp(m_state.currentPass.load(), 0, 3);
            // The per-pass peak is the highest sampled resident size, so a spike shorter than one
            // 5 ms sleep can be missed.
            m_peak[pass] = std::max(m_peak[pass], korvane::bench::ResidentMemoryMiB());
            m_wall[pass] += wall - lastWall;
            m_cpu[pass] += cpu - lastCpu;
            lastWall = wall;
            lastCpu = cpu;
        }
    }

    const korvane::State& m_state;
    std::atomic<bool> m_running{true};
    double m_wall[4] = {};
    double m_cpu[4] = {};
    double m_peak[4] = {};
    std::thread m_thread;
};

// One conversion as the program runs it (chunking, indexing, the tight box),
// with the time of each phase and the cores each pass kept busy.
struct TimedRun {
    double points = 0.0;
    double total = 0.0;
    double counting = 0.0;
    double lut = 0.0;
    double distribution = 0.0;
    double indexingChunks = 0.0;
    double indexingSampling = 0.0;
    double indexingWriting = 0.0;
    // These three arrays are indexed by pass number 1 to 3, and index 0 stays 0.
    double cores[4] = {};
    double cpuSeconds[4] = {};
    double passPeakMiB[4] = {};
    double peakMiB = 0.0;
};

std::optional<TimedRun> ConvertPhased(const std::string& input, const std::string& output)
{
    // The output folder is emptied and recreated so each run writes a fresh octree. The peak
    // counter is reset so peakMiB covers this conversion only.
    QDir(QString::fromStdString(output)).removeRecursively();
    QDir().mkpath(QString::fromStdString(output));
    ResetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    TimedRun run;
    try {
        korvane::Vector3 headerMin, headerMax;
        const auto sources = korvane::MakeLasSource(input, std::nullopt, &headerMin, &headerMax);
        const korvane::Attributes layout = korvane::computeOutputAttributes(sources, {});
        const korvane::SourceStats stats = korvane::ComputeSourceStats(sources);
        korvane::State state;
        state.pointsTotal = stats.totalPoints;
        // The meter starts only here. Opening the sources and computing the statistics therefore
        // fall outside the per-pass figures but inside total.
        PassMeter meter(state);
        chunker_countsort_laszip::buildChunks(sources, output, stats.min, stats.max, state, layout);
        korvane::Options options;
        options.name = QFileInfo(QString::fromStdString(input)).completeBaseName().toStdString();
        options.method = "poisson";
        options.encoding = "DEFAULT";
        options.chunkMethod = "LASZIP";
        korvane::SamplerPoisson sampler;
        indexer::doIndexing(output, state, options, sampler);
        korvane::WriteTightBoundingBox(output + "/metadata.json", headerMin, headerMax);
        // total is taken before meter.Stop(), which can wait up to one 5 ms sleep for the sampling
        // thread.
        run.total = double(timer.nsecsElapsed()) / 1e9;
        run.points = double(stats.totalPoints);
        meter.Stop();
        run.counting = Seconds(state, "duration(chunking-count)");
        run.lut = Seconds(state, "duration(chunking-lut)");
        // The lookup time is subtracted from the distribute duration to leave distribution alone.
        // Likewise, writing is what remains of indexing after chunks and sampling.
        run.distribution = Seconds(state, "duration(chunking-distribute)") - run.lut;
        run.indexingChunks = Seconds(state, "duration(indexing-chunks)");
        run.indexingSampling = Seconds(state, "duration(indexing-sampling)");
        run.indexingWriting = Seconds(state, "duration(indexing)") - run.indexingChunks - run.indexingSampling;
        for (int pass = 1; pass <= 3; ++pass) {
            run.cores[pass] = meter.Cores(pass);
            run.cpuSeconds[pass] = meter.CpuSeconds(pass);
            run.passPeakMiB[pass] = meter.PeakMiB(pass);
        }
        run.peakMiB = PeakResidentMiB();
        return run;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "conversion failed: %s\n", error.what());
        return std::nullopt;
    }
}

// One conversion on `threads` threads, printed on one line.
bool ConvertTimed(const std::string& input, const std::string& output, int threads, double rawRate)
{
    // The limit is set before the conversion and stays in force for later calls until it is set
    // again.
    korvane::setThreadLimit(threads);
    const std::optional<TimedRun> run = ConvertPhased(input, output);
    if (!run)
        return false;
    const double index = run->indexingChunks + run->indexingSampling + run->indexingWriting;
    // Each phase rate divides the point count by the phase time floored at 1 ns, so a phase that
    // recorded 0 s prints a huge rate instead of dividing by zero.
    std::fprintf(stderr,
                 "RESULT threads=%d points=%.0f total=%.2fs rate=%.3g pts/s (%.2fx raw read) | "
                 "counting %.3g pts/s | chunking %.3g pts/s | indexing %.3g pts/s | peak %.0f MiB\n",
                 threads, run->points, run->total, run->points / run->total, run->points / run->total / rawRate,
                 run->points / std::max(run->counting, 1e-9),
                 run->points / std::max(run->lut + run->distribution, 1e-9), run->points / std::max(index, 1e-9),
                 run->peakMiB);
    return true;
}

void PrintFigure(const char* name, const std::vector<double>& samples, const char* unit)
{
    // Prints the median and the 99th percentile of the samples on one aligned line.
    std::fprintf(stderr, "  %-34s median %8.3f %s, p99 %8.3f %s\n", name, korvane::bench::Percentile(samples, 0.5),
                 unit, korvane::bench::Percentile(samples, 0.99), unit);
}

// Converts the file `runs` times (the octree of the last run is kept) and
// prints each phase with its median and p99, the single-thread LASzip read
// measured before every run, and the goal the rate is held to.
int ConvertUserFile(const std::string& input, const std::string& output, int runs)
{
    std::fprintf(stderr, "load before: %s\n", qPrintable(korvane::bench::MachineLoad()));
    std::vector<double> readRates, rates, ratios, totals, counting, lut, distribution, chunks, sampling,
        writing, peaks, cores[4], cpu[4], passPeaks[4];
    std::uint64_t points = 0;
    // The raw read is repeated before every conversion, so each ratio compares the conversion with
    // a read made under the same machine load.
    for (int r = 0; r < runs; ++r) {
        qint64 rawNs = 0;
        points = RawRead(input, &rawNs);
        if (points == 0) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 1;
        }
        const double readRate = double(points) / (double(rawNs) / 1e9);
        const std::optional<TimedRun> run = ConvertPhased(input, output);
        if (!run)
            return 1;
        const double rate = double(points) / run->total;
        std::fprintf(stderr,
                     "run %d (load %s): %.3g points/s, %.2f s, %.2fx the raw read of %.3g points/s, "
                     "peak %.0f MiB\n",
                     r + 1, qPrintable(korvane::bench::MachineLoad()), rate, run->total, rate / readRate, readRate,
                     run->peakMiB);
        // Rates are stored in millions of points per second to match the M points/s units printed
        // below.
        readRates.push_back(readRate / 1e6);
        rates.push_back(rate / 1e6);
        ratios.push_back(rate / readRate);
        totals.push_back(run->total);
        counting.push_back(run->counting);
        lut.push_back(run->lut);
        distribution.push_back(run->distribution);
        chunks.push_back(run->indexingChunks);
        sampling.push_back(run->indexingSampling);
        writing.push_back(run->indexingWriting);
        peaks.push_back(run->peakMiB);
        for (int pass = 1; pass <= 3; ++pass) {
            cores[pass].push_back(run->cores[pass]);
            cpu[pass].push_back(run->cpuSeconds[pass]);
            passPeaks[pass].push_back(run->passPeakMiB[pass]);
        }
    }
    // Compression is judged only by a .laz extension, in any letter case.
    const bool compressed = QString::fromStdString(input).endsWith(".laz", Qt::CaseInsensitive);
    std::fprintf(stderr, "%s, %llu points, %d runs, %d cores, load after: %s\n", input.c_str(),
                 static_cast<unsigned long long>(points), runs, korvane::hardwareThreads(),
                 qPrintable(korvane::bench::MachineLoad()));
    PrintFigure("raw single-thread LASzip read", readRates, "M points/s");
    PrintFigure("conversion", rates, "M points/s");
    PrintFigure("conversion / raw read", ratios, "x         ");
    PrintFigure("total", totals, "s");
    PrintFigure("counting", counting, "s");
    PrintFigure("chunk lookup", lut, "s");
    PrintFigure("distribution", distribution, "s");
    PrintFigure("indexing: chunks", chunks, "s");
    PrintFigure("indexing: sampling the chunk roots", sampling, "s");
    PrintFigure("indexing: writing", writing, "s");
    PrintFigure("cores busy while counting", cores[1], "");
    PrintFigure("cores busy while distributing", cores[2], "");
    PrintFigure("cores busy while indexing", cores[3], "");
    PrintFigure("CPU time of counting", cpu[1], "s");
    PrintFigure("CPU time of distributing", cpu[2], "s");
    PrintFigure("CPU time of indexing", cpu[3], "s");
    PrintFigure("resident while counting (sampled)", passPeaks[1], "MiB");
    PrintFigure("resident while distributing (sampled)", passPeaks[2], "MiB");
    PrintFigure("resident while indexing (sampled)", passPeaks[3], "MiB");
    PrintFigure("peak memory", peaks, "MiB");
    // A LAZ input is held to a ratio over the raw read and a LAS input to an absolute rate, both
    // judged on the median. For example, 60 M LAZ points need at least 3x and 20 M need 2x.
    const double median = korvane::bench::Percentile(compressed ? ratios : rates, 0.5);
    if (compressed) {
        const double goal = points >= 50'000'000 ? 3.0 : 2.0;
        std::fprintf(stderr, "goal: at least %.0fx the raw read on 8 cores; median %.2fx: %s\n", goal, median,
                     median >= goal ? "met" : "not met");
    } else {
        std::fprintf(stderr, "goal: at least 12 M points/s on 8 cores; median %.3g M points/s: %s\n", median,
                     median >= 12.0 ? "met" : "not met");
    }
    std::fprintf(stderr, "octree kept in %s\n", output.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Two or more arguments, with a first one not starting with --, select the user-file mode.
    // --runs counts only as exactly the third and fourth arguments, and a value below 1 becomes 1.
    if (args.size() >= 2 && !args[0].startsWith("--")) {
        const int runs = args.size() == 4 && args[2] == "--runs" ? std::max(1, args[3].toInt()) : 1;
        return ConvertUserFile(args[0].toStdString(), args[1].toStdString(), runs);
    }

    std::uint64_t points = 2'000'000;
    QString formats = "both";
    QString keep;
    // Only writes the surveys (into --keep), for measuring them later as
    // INPUT files with repeated runs.
    const bool generateOnly = args.contains(QStringLiteral("--generate-only"));
    // Stops one short of the end so that each option has a value to take. A trailing --points,
    // --format or --keep with no value is ignored, as are unknown arguments.
    for (int i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--points")
            points = args[++i].toULongLong();
        else if (args[i] == "--format")
            formats = args[++i];
        else if (args[i] == "--keep")
            keep = args[++i];
    }
    QTemporaryDir scratch;
    // Without --keep, the surveys and octrees live in a temporary folder that is removed when
    // scratch is destroyed at the end of main.
    const QString folder = keep.isEmpty() ? scratch.path() : keep;
    QDir().mkpath(folder);
    // hardware_concurrency may report 0, so at least 1 core is assumed.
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
        if (generateOnly)
            continue;
        qint64 rawNs = 0;
        const std::uint64_t read = RawRead(input.toStdString(), &rawNs);
        // The raw rate is measured once per format and shared by every thread count below.
        const double rawRate = double(read) / (double(rawNs) / 1e9);
        std::fprintf(stderr, "raw LASzip read %s: %.3g points/s, %.2f s\n", qPrintable(format), rawRate,
                     double(rawNs) / 1e9);
        // For example, 8 cores give runs on 1, 2 and 8 threads, 2 cores give 1 and 2, and 1 core
        // gives only 1.
        std::vector<int> threadCounts{1};
        if (cores >= 2)
            threadCounts.push_back(2);
        if (cores > 2)
            threadCounts.push_back(cores);
        for (int threads : threadCounts) {
            // Every thread count writes to the same octree folder, which ConvertPhased empties
            // first, so only the last run's octree remains.
            if (!ConvertTimed(input.toStdString(), (folder + "/survey_" + format + "_octree").toStdString(),
                              threads, rawRate))
                return 1;
        }
    }
    return 0;
}
