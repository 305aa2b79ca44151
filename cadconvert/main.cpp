#include "cadconvert/CadConvertMain.h"

#include <csignal>

int main(int argc, char** argv)
{
#ifdef SIGXFSZ
    // A file-size limit must fail the write, which the tool reports, rather
    // than end the process with a cut output.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    return korvane::CadConvertMain(argc, argv);
}
