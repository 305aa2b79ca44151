#include "cadconvert/CadMessages.h"

#include <cstdarg>
#include <cstdio>

namespace korvane {

void CadMessage(const char* format, ...)
{
    std::fprintf(stderr, "korvane-cad-convert v%s: ", kCadConvertVersion);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}

} // namespace korvane
