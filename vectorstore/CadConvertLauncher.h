#pragma once

#include <atomic>
#include <string>

namespace korvane {

// Bounds of one converter run: a time limit in milliseconds (negative for
// none) and a flag that stops the run when set. A stopped or timed-out run is
// killed and reported as a failure.
struct CadConvertLimits {
    int timeoutMs = -1;
    const std::atomic<bool>* cancel = nullptr;
};

// The converter's file name: korvane-cad-convert, with ".exe" on Windows.
const char* CadConvertProgramName();

// The converter is looked up only beside the running program.
std::string CadConvertPath();
bool IsCadConvertAvailable();

// Runs the converter on input and output and waits for it; true when it
// exited normally with code 0. A run that succeeds may still have read the
// drawing with errors: `warnings` then receives what the tool said of it
// (empty when it said nothing). Blocks the calling thread.
bool RunCadConvert(const std::string& input, const std::string& output, std::string* error = nullptr,
                   const CadConvertLimits& limits = {}, std::string* warnings = nullptr);
// The converter's "--version" text; empty on any failure.
std::string CadConvertVersion();

// The same, for a converter at an explicit path.
bool RunCadConvertProgram(const std::string& program, const std::string& input, const std::string& output,
                          std::string* error = nullptr, const CadConvertLimits& limits = {},
                          std::string* warnings = nullptr);
std::string CadConvertVersionOf(const std::string& program);

// The exchange-file cache of a drawing: its full path followed by ".kvlines".
std::string KvlinesPathFor(const std::string& source);
bool IsCacheUpToDate(const std::string& source, const std::string& cache);

} // namespace korvane
