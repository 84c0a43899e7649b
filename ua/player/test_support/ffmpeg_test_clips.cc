/*
 * Makes clips with the ffmpeg command line and derives reference picture hashes, PCM and durations
 * from them. The tools run through RunCommand, which turns failure into an empty string, so the
 * readers then return an empty map, an empty vector or -1.
 */
#include "ua/player/test_support/ffmpeg_test_clips.h"

#include <stdio.h>
#include <stdlib.h>

#include <cmath>
#include <sstream>

extern "C" {
#include <libavutil/md5.h>
}

TestClips::TestClips() {
  char pattern[] = "/tmp/kiv_player_clips_XXXXXX";
  const char* made = mkdtemp(pattern);
  dir_ = made ? made : "";
}

TestClips::~TestClips() {
  // dir_ is empty when mkdtemp failed, and then there is nothing to remove.
  if (!dir_.empty())
    RunCommand("rm -rf '" + dir_ + "'");
}

std::string TestClips::Make(const std::string& name, const std::string& args) {
  std::string path = dir_ + "/" + name;
  // The cd lets args name earlier clips by bare file name.
  RunCommand("cd '" + dir_ + "' && ffmpeg -nostdin -hide_banner -loglevel error -y " + args +
             " '" + path + "' && echo ok");
  return path;
}

std::string RunCommand(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return "";
  std::string out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    out.append(buffer, n);
  // A non-zero exit discards output already read, so a partial decode never passes for a whole
  // one.
  return pclose(pipe) == 0 ? out : "";
}

std::string Md5Hex(const uint8_t* data, size_t size) {
  uint8_t digest[16];
  av_md5_sum(digest, data, size);
  // 32 digits and a terminator; each pair overwrites the null before it.
  char hex[33];
  for (int i = 0; i < 16; ++i)
    snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return hex;
}

std::map<int64_t, std::string> FfmpegPictureMd5s(const std::string& clip) {
  std::string text = RunCommand("ffmpeg -nostdin -hide_banner -loglevel error -i '" + clip +
                                "' -copyts -map 0:v:0 -fps_mode passthrough -enc_time_base -1 -pix_fmt yuv420p -f framemd5 -");
  std::map<int64_t, std::string> md5s;
  std::istringstream lines(text);
  std::string line;
  int64_t num = 1, den = 1;
  while (std::getline(lines, line)) {
    // Must precede the '#' test, which would skip the time base too.
    if (sscanf(line.c_str(), "#tb 0: %ld/%ld", &num, &den) == 2)
      continue;
    if (line.empty() || line[0] == '#')
      continue;
    long long stream, dts, pts, duration, size;
    char hash[64];
    // Keys are whole milliseconds, rounded down: pts 1001 at 1/30000 is 33.37, so 33. Pictures
    // sharing a millisecond keep the last hash.
    if (sscanf(line.c_str(), "%lld, %lld, %lld, %lld, %lld, %63s", &stream, &dts, &pts, &duration,
               &size, hash) == 6)
      md5s[static_cast<int64_t>(std::floor(pts * 1000.0 * num / den))] = hash;
  }
  return md5s;
}

std::vector<uint8_t> FfmpegPcm(const std::string& clip, int channels) {
  std::string pcm = RunCommand("ffmpeg -nostdin -hide_banner -loglevel error -i '" + clip +
                               "' -map 0:a:0 -f s16le -ac " + std::to_string(channels) + " -");
  return std::vector<uint8_t>(pcm.begin(), pcm.end());
}

int64_t FfprobeDurationMs(const std::string& clip) {
  std::string out = RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
                               clip + "'");
  double seconds = 0;
  if (sscanf(out.c_str(), "%lf", &seconds) != 1)
    return -1;
  // Rounds to nearest: 1.0017 seconds gives 1002.
  return std::llround(seconds * 1000);
}
