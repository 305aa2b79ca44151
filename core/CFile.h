#pragma once

#include <cstdio>
#include <memory>

namespace korvane {

// A C stream closed when it goes out of scope; code that must see the result
// of fclose (a write) releases and closes it itself.
struct CFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using CFilePtr = std::unique_ptr<std::FILE, CFileCloser>;

} // namespace korvane
