#include "test/support/sdp_lines.h"

#include <sstream>

namespace kiv_test {

std::vector<std::string> SdpAttributeValues(const std::string& sdp, const std::string& attribute) {
  std::vector<std::string> values;
  std::istringstream in(sdp);
  const std::string prefix = "a=" + attribute + ":";
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, prefix.size(), prefix) == 0) values.push_back(line.substr(prefix.size()));
  }
  return values;
}

}  // namespace kiv_test
