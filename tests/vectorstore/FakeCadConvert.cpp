// Stands in for korvane-cad-convert in the launcher and window tests. Its
// behaviour is chosen by the input name: "usage" fails with code 2, "crash"
// aborts, "hang" never finishes, anything else is copied to the output (a
// drawing written as .kvlines bytes thus converts into that cache). The
// environment variable FAKE_CAD_CONVERT_MODE, "fail" or "hang", applies to
// every input; "warn" copies as well but warns of a read with errors, as the
// real tool does for a damaged drawing. "--version" prints
// FAKE_CAD_CONVERT_VERSION (nothing when unset). FAKE_CAD_CONVERT_DELEGATE,
// the path of the real tool, hands every run to it, for window tests that
// load real drawings.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (const char* delegate = std::getenv("FAKE_CAD_CONVERT_DELEGATE"); delegate && *delegate) {
        argv[0] = const_cast<char*>(delegate);
        execv(delegate, argv);
        std::fprintf(stderr, "korvane-cad-convert 0.1.0: cannot run %s\n", delegate);
        return 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        if (const char* version = std::getenv("FAKE_CAD_CONVERT_VERSION"))
            std::printf("  %s\n", version);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "korvane-cad-convert 0.1.0: usage: korvane-cad-convert <input> <output>\n");
        return 2;
    }
    if (std::strstr(argv[1], "usage")) {
        std::fprintf(stderr, "korvane-cad-convert 0.1.0: unsupported input\n");
        return 2;
    }
    if (std::strstr(argv[1], "crash"))
        std::abort();
    const char* mode = std::getenv("FAKE_CAD_CONVERT_MODE");
    const bool hang = std::strstr(argv[1], "hang") || (mode && std::strcmp(mode, "hang") == 0);
    if (hang) {
        // Longer than any test waits; the launcher must stop it.
        std::this_thread::sleep_for(std::chrono::minutes(10));
        return 0;
    }
    if (mode && std::strcmp(mode, "fail") == 0) {
        std::fprintf(stderr, "korvane-cad-convert 0.1.0: the drawing holds no objects\n");
        return 3;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ofstream out(argv[2], std::ios::binary);
    if (!in || !out) {
        std::fprintf(stderr, "korvane-cad-convert 0.1.0: cannot read %s\n", argv[1]);
        return 1;
    }
    out << in.rdbuf();
    if (mode && std::strcmp(mode, "warn") == 0)
        std::fprintf(stderr, "korvane-cad-convert v0.1.0: warning: %s loaded with errors (libredwg err=128), "
                             "proceeding with partial data\n", argv[1]);
    return 0;
}
