// Time and peak memory of korvane-cad-convert in each direction (DXF in, DWG
// in, DWG out) and of the .kvlines read and write alone. Every step runs in a
// process of its own, so its peak memory is its own.
//
// Our writer makes AutoCAD 2000 drawings only, so the read of the other
// releases is timed on drawings AutoCAD saved (the test fixtures), each read
// many times over in one process, beside the same loop on the 2000 one.
//
// Usage: bench_cadconvert [vertices (default 1000000)] [folder]
#include "cadconvert/DwgReader.h"
#include "cadconvert/DwgWriter.h"
#include "cadconvert/Flatten.h"
#include "cadconvert/KvlinesForCad.h"

#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using namespace korvane;

namespace {

constexpr std::size_t kVerticesPerPolyline = 1000;

CadDocument MakeDocument(std::size_t vertices)
{
    CadDocument document;
    for (int i = 0; i < 20; ++i)
        document.m_Layers.Add("Strat " + std::to_string(i), 0xFF000000u | (0x0A0B0Cu * std::uint32_t(i)));
    for (std::size_t done = 0; done < vertices;) {
        const std::size_t count = std::min(kVerticesPerPolyline, vertices - done);
        CadPolyline& polyline = document.m_Polylines.Add(std::uint32_t(done / count % 20), 0);
        polyline.m_Coords.reserve(3 * count);
        for (std::size_t v = 0; v < count; ++v, ++done)
            polyline.AddVertex(500000.0 + done * 0.01, 4400000.0 + (v % 100) * 0.5, 100.0 + (v % 7) * 0.1);
    }
    return document;
}

// An ASCII DXF of lightweight polylines with the same vertices.
bool WriteDxf(const std::string& path, std::size_t vertices)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fprintf(file, "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n");
    for (std::size_t done = 0; done < vertices;) {
        const std::size_t count = std::min(kVerticesPerPolyline, vertices - done);
        std::fprintf(file, "0\nLWPOLYLINE\n8\nStrat %zu\n90\n%zu\n70\n0\n38\n100.0\n", done / count % 20, count);
        for (std::size_t v = 0; v < count; ++v, ++done)
            std::fprintf(file, "10\n%.3f\n20\n%.3f\n", 500000.0 + done * 0.01, 4400000.0 + (v % 100) * 0.5);
    }
    std::fprintf(file, "0\nENDSEC\n0\nEOF\n");
    return std::fclose(file) == 0;
}

// Runs work in a child process; prints its wall time and peak memory.
void Step(const char* name, double vertices, const std::function<int()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
        _exit(work());
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", name);
        std::exit(1);
    }
    std::printf("%s: %.3g vertices/s, %.2f s, peak %.1f MiB\n", name, vertices / seconds, seconds,
                double(usage.ru_maxrss) / 1024.0);
    std::fflush(stdout);
}

// Reads a drawing and flattens it; the number of vertices taken, or -1.
long long ReadAndFlatten(const std::string& path)
{
    CadDocument document;
    const CadReadResult read = ReadDwgFile(path.c_str(), [&document](const CadEntity& entity) {
        FlattenCadEntity(entity, document);
    });
    if (read.m_Status != 0)
        return -1;
    long long vertices = 0;
    for (const CadPolyline& polyline : document.m_Polylines.Polylines())
        vertices += static_cast<long long>(polyline.VertexCount());
    return vertices;
}

// The fixture read in a loop of about a second's work; prints its rate in
// vertices and in file bytes.
void FixtureLoop(const char* name, const std::string& file)
{
    const std::string path = std::string(KORVANE_DWG_FIXTURES) + "/" + file;
    const long long vertices = ReadAndFlatten(path);
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (vertices < 0 || !stream) {
        std::fprintf(stderr, "%s cannot be read\n", path.c_str());
        std::exit(1);
    }
    std::fseek(stream, 0, SEEK_END);
    const double bytes = double(std::ftell(stream));
    std::fclose(stream);
    int rounds = 0;
    const auto start = std::chrono::steady_clock::now();
    double seconds = 0.0;
    while (seconds < 1.0) {
        ReadAndFlatten(path);
        ++rounds;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::printf("%s (%s, %d reads): %.3g vertices/s, %.1f MiB/s of file, %.2f ms a read\n", name, file.c_str(), rounds,
                double(vertices) * rounds / seconds, bytes * rounds / seconds / (1024.0 * 1024.0),
                1000.0 * seconds / rounds);
    std::fflush(stdout);
}

int RunTool(const std::string& input, const std::string& output)
{
    execl(KORVANE_CAD_CONVERT, KORVANE_CAD_CONVERT, input.c_str(), output.c_str(), static_cast<char*>(nullptr));
    return 127;
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t vertices = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    QTemporaryDir temp;
    const std::string folder = argc > 2 ? std::string(argv[2]) : temp.path().toStdString();
    const std::string kvlines = folder + "/bench.kvlines";
    const std::string dxf = folder + "/bench.dxf";
    const std::string dwg = folder + "/bench.dwg";
    const double n = double(vertices);

    Step("prepare DXF input", n, [&] { return WriteDxf(dxf, vertices) ? 0 : 1; });
    Step(".kvlines write (document built first)", n,
         [&] { return WriteKvlinesForCad(kvlines.c_str(), MakeDocument(vertices)); });
    Step(".kvlines read", n, [&] {
        CadDocument document;
        return ReadKvlinesForCad(kvlines.c_str(), document);
    });
    Step("DWG out (.kvlines -> DWG)", n, [&] { return RunTool(kvlines, dwg); });
    Step("DWG in (DWG -> .kvlines)", n, [&] { return RunTool(dwg, folder + "/from-dwg.kvlines"); });
    Step("DXF in (DXF -> .kvlines)", n, [&] { return RunTool(dxf, folder + "/from-dxf.kvlines"); });
    FixtureLoop("DWG 2000 read, AutoCAD drawing", "example_2000.dwg");
    FixtureLoop("DWG R14 read, AutoCAD drawing", "example_r14.dwg");
    FixtureLoop("DWG 2007 read, AutoCAD drawing", "2007_Line.dwg");
    FixtureLoop("DWG 2007 read, AutoCAD drawing", "2007_Polyline.dwg");
    FixtureLoop("DWG 2018 read, AutoCAD drawing", "sample_2018.dwg");
    FixtureLoop("DWG 2018 read, AutoCAD drawing", "2018_PolyLine3D.dwg");
    return 0;
}
