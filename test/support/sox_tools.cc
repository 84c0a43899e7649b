#include "test/support/sox_tools.h"

#include <stdio.h>
#include <stdlib.h>

#include <sstream>

#include "test/support/child_process.h"

namespace kiv_test {

std::string RunCommand(const std::string& command) {
  ChildProcess tool({"sh", "-c", command});
  return tool.ReadAll(60000);
}

std::map<std::string, double> SoxStats(const std::string& wav) {
  std::map<std::string, double> figures;
  std::istringstream lines(RunCommand("sox " + wav + " -n stats 2>&1"));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t split = line.find_last_of(' ');
    if (split == std::string::npos || line.size() < 12) continue;
    std::string name = line.substr(0, 12);
    name.erase(name.find_last_not_of(' ') + 1);
    figures[name] = atof(line.c_str() + split + 1);
  }
  return figures;
}

double SoxPeakFrequency(const std::string& wav) {
  // stat reads a multichannel file's samples as one channel (a stereo tone
  // shows at half its frequency): the channels are mixed to one first.
  std::istringstream lines(RunCommand("sox " + wav + " -n remix - stat -freq 2>&1"));
  double peak_frequency = -1;
  double peak_power = -1;
  double frequency;
  double power;
  std::string line;
  while (std::getline(lines, line)) {
    if (sscanf(line.c_str(), "%lf %lf", &frequency, &power) == 2 && power > peak_power) {
      peak_power = power;
      peak_frequency = frequency;
    }
  }
  return peak_frequency;
}

}  // namespace kiv_test
