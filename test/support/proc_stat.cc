#include "test/support/proc_stat.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace kiv_test {

std::optional<long long> ProcStatField(const std::string& path, int number) {
  constexpr int kFirstFieldAfterName = 3;
  if (number < kFirstFieldAfterName) return std::nullopt;
  const std::string line = ProcStatLine(path);
  const size_t end_of_name = line.rfind(')');
  if (end_of_name == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(end_of_name + 1));
  std::string field;
  for (int i = kFirstFieldAfterName; i <= number; ++i) {
    if (!(fields >> field)) return std::nullopt;
  }
  size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(field, &used);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (used != field.size()) return std::nullopt;
  return value;
}

std::string ProcStatLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

std::optional<double> ProcessCpuSeconds(pid_t pid) {
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  const std::optional<long long> utime = ProcStatField(stat, 14);
  const std::optional<long long> stime = ProcStatField(stat, 15);
  if (!utime || !stime) return std::nullopt;
  return static_cast<double>(*utime + *stime) / sysconf(_SC_CLK_TCK);
}

std::optional<double> ProcessCpuPercentOver(pid_t pid, int seconds) {
  const std::optional<double> before = ProcessCpuSeconds(pid);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const std::optional<double> after = ProcessCpuSeconds(pid);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!before || !after) return std::nullopt;
  return 100.0 * (*after - *before) / wall;
}

}  // namespace kiv_test
