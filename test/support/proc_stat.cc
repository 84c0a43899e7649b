#include "test/support/proc_stat.h"

#include <fstream>
#include <sstream>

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

}  // namespace kiv_test
