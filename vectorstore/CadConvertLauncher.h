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

// What korvane-cad-convert said of one run: its exit code (-1 when it did
// not run to its own end: not found, not started, crashed or stopped) and
// its messages on standard error, trimmed. A run that succeeds speaks only
// to warn of a drawing read with errors.
struct CadConvertReport {
    int exitCode = -1;
    std::string messages;
};

// Runs the converter on input and output and waits for it; true when it
// exited normally with code 0. `report`, when given, receives what the tool
// said, after a failure as after a success. Blocks the calling thread.
bool RunCadConvert(const std::string& input, const std::string& output, std::string* error = nullptr,
                   const CadConvertLimits& limits = {}, CadConvertReport* report = nullptr);
// The converter's "--version" text; empty on any failure.
std::string CadConvertVersion();

// The same, for a converter at an explicit path.
bool RunCadConvertProgram(const std::string& program, const std::string& input, const std::string& output,
                          std::string* error = nullptr, const CadConvertLimits& limits = {},
                          CadConvertReport* report = nullptr);
std::string CadConvertVersionOf(const std::string& program);

// The exchange-file cache of a drawing: its full path followed by ".kvlines".
std::string KvlinesPathFor(const std::string& source);
bool IsCacheUpToDate(const std::string& source, const std::string& cache);

} // namespace korvane
