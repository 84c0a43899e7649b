#ifndef UA_PLAYER_TEST_SUPPORT_FFMPEG_TEST_CLIPS_H_
#define UA_PLAYER_TEST_SUPPORT_FFMPEG_TEST_CLIPS_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Clips made at test time by ffmpeg, and ffmpeg's own decode of them, for
// the player's tests.
class TestClips {
 public:
  TestClips();
  ~TestClips();
  TestClips(const TestClips&) = delete;
  TestClips& operator=(const TestClips&) = delete;

  // Runs ffmpeg with `args` writing `name` in the clip directory; its path.
  std::string Make(const std::string& name, const std::string& args);
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

// Output of a shell command (empty when it failed).
std::string RunCommand(const std::string& command);
// Hex MD5 of the bytes.
std::string Md5Hex(const uint8_t* data, size_t size);
// ffmpeg's `-f framemd5 -pix_fmt yuv420p` pictures of the first video
// stream, keyed by their pts in milliseconds.
std::map<int64_t, std::string> FfmpegPictureMd5s(const std::string& clip);
// ffmpeg's `-f s16le -ac channels` decode of the first audio stream.
std::vector<uint8_t> FfmpegPcm(const std::string& clip, int channels);
// ffprobe's container duration in milliseconds (rounded), -1 when unknown.
int64_t FfprobeDurationMs(const std::string& clip);

#endif  // UA_PLAYER_TEST_SUPPORT_FFMPEG_TEST_CLIPS_H_
