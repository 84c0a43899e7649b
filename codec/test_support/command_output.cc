/*
 * Runs a shell command and returns what it wrote to standard output, or an empty string when no
 * pipe opens.
 */
#include "codec/test_support/command_output.h"

#include <stdio.h>

namespace wels_test {

std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

}  // namespace wels_test
