#include "test/support/process_memory.h"

#include <stdlib.h>

#include <fstream>
#include <string>

namespace kiv_test {

long ResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, 6, "VmRSS:") == 0) return atol(line.c_str() + 6);
  }
  return -1;
}

}  // namespace kiv_test
