#include "webrtc/modules/video_coding/test/x264_access_units.h"

#include <stdlib.h>

#include "test/support/scoped_temp_dir.h"
#include "webrtc/modules/video_coding/test/packet_sequence_builder.h"

namespace webrtc {

bool HaveX264Tools() {
  return system("command -v x264 >/dev/null && command -v ffmpeg >/dev/null") == 0;
}

std::vector<std::vector<uint8_t>> MakeX264AccessUnits(int frames, const std::string& size,
                                                      const std::string& options) {
  kiv_test::ScopedTempDir dir("kiv_x264_");
  if (dir.path().empty()) return {};
  const std::string source = dir.File("in.y4m");
  const std::string output = dir.File("out.264");
  const std::string make_source = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=" + size +
                                  ":rate=30 -frames:v " + std::to_string(frames) +
                                  " -pix_fmt yuv420p " + source;
  const std::string encode = "x264 --quiet --aud " + options + " -o " + output + " " + source +
                             " >/dev/null 2>&1";
  if (system(make_source.c_str()) != 0 || system(encode.c_str()) != 0) return {};
  const std::string bytes = dir.Read("out.264");
  return PacketSequenceBuilder::SplitAtDelimiters(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace webrtc
