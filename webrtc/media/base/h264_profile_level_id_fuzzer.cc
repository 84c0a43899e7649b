// Feeds arbitrary text to the profile-level-id reader and the answer rule as
// a peer's offered parameters. Checks what must hold for any input: a value
// that reads writes a text that reads back to it, and an answer carries a
// value that reads.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <map>
#include <string>

#include "webrtc/media/base/h264_profile_level_id.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto parsed = webrtc::ParseProfileLevelId(text);
  if (parsed) {
    const auto written = webrtc::H264ProfileLevelIdToString(*parsed);
    if (written && !(*webrtc::ParseProfileLevelId(*written) == *parsed)) abort();
  }
  const std::map<std::string, std::string> local = {{"profile-level-id", "42e01f"},
                                                    {"level-asymmetry-allowed", "1"}};
  const std::map<std::string, std::string> offered = {
      {"profile-level-id", text}, {"level-asymmetry-allowed", size > 0 ? text.substr(0, 1) : ""}};
  std::map<std::string, std::string> answer;
  webrtc::H264AnswerProfileLevelId(local, offered, &answer);
  auto it = answer.find("profile-level-id");
  if (it != answer.end() && !webrtc::ParseProfileLevelId(it->second)) abort();
  return 0;
}
