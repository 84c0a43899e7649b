#ifndef TEST_SUPPORT_SOX_TOOLS_H_
#define TEST_SUPPORT_SOX_TOOLS_H_

#include <map>
#include <string>

namespace kiv_test {

// The standard output of a shell command, read until it ends (60 s at most).
std::string RunCommand(const std::string& command);

// The named figures of "sox <file> -n stats" (e.g. "RMS lev dB").
std::map<std::string, double> SoxStats(const std::string& wav);

// The frequency with the largest power in "sox <file> -n stat -freq", the
// channels mixed to one.
double SoxPeakFrequency(const std::string& wav);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_SOX_TOOLS_H_
