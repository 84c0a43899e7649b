#ifndef CODEC_DECODER_X264_STREAM_H_
#define CODEC_DECODER_X264_STREAM_H_

// x264 streams made at test time, split into NAL units, with ffmpeg's
// trace_headers fields and ffprobe's stream values beside them.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "codec/decoder/annexb_units.h"
#include "codec/decoder/nal_unit.h"

namespace wels_test {

using wels::FindNalStart;

inline std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

// The bytes of a file; none when it cannot be read.
inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  int c;
  while ((c = fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  fclose(f);
  return bytes;
}

inline bool HaveTools() { return system("command -v x264 >/dev/null && command -v ffmpeg >/dev/null") == 0; }

struct Nal {
  int type;
  std::vector<uint8_t> rbsp;  // after the header byte, emulation prevention removed
  uint8_t header;
  // The header byte and the RBSP, as the decoder's NAL parsing takes them.
  std::vector<uint8_t> Unit() const {
    std::vector<uint8_t> unit(1, header);
    unit.insert(unit.end(), rbsp.begin(), rbsp.end());
    return unit;
  }
};

// The stream's NAL units, split at start codes.
inline std::vector<Nal> SplitNals(const std::vector<uint8_t>& stream) {
  std::vector<Nal> nals;
  int32_t offset = 0;
  const uint8_t* p = FindNalStart(stream.data(), static_cast<int32_t>(stream.size()), &offset);
  while (p != nullptr) {
    const uint8_t* end = stream.data() + stream.size();
    const uint8_t* next = FindNalStart(p, static_cast<int32_t>(end - p), &offset);
    const uint8_t* stop = next != nullptr ? next - 3 : end;
    while (stop > p && stop[-1] == 0) --stop;
    if (stop > p) {
      Nal nal{p[0] & 0x1f, {}, p[0]};
      int zeros = 0;
      for (const uint8_t* q = p + 1; q < stop; ++q) {
        if (zeros >= 2 && *q == 3) {
          zeros = 0;
          continue;
        }
        zeros = *q == 0 ? zeros + 1 : 0;
        nal.rbsp.push_back(*q);
      }
      nals.push_back(nal);
    }
    p = next;
  }
  return nals;
}

using wels::AccessUnits;
using wels::ChunkStartsPicture;
using wels::ChunkType;
using wels::NalChunks;

typedef std::vector<std::pair<std::string, int64_t>> TraceSection;

// Every section of this title ("Sequence Parameter Set", ...) that ffmpeg's
// trace_headers prints for the H.264 stream at path, in stream order, its
// fields in syntax order (names keep their subscripts: "luma_weight_l0[1]").
inline std::vector<TraceSection> TraceHeaderSections(const std::string& path, const std::string& title,
                                                     size_t limit = SIZE_MAX) {
  const std::string text =
      Run("ffmpeg -loglevel debug -f h264 -i " + path + " -c copy -bsf:v trace_headers -f null - 2>&1");
  std::vector<TraceSection> sections;
  bool inside = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    const std::string line = text.substr(pos, eol - pos);
    pos = eol + 1;
    const size_t start = line.find("[trace_headers");
    const size_t tag = line.find("] ", start);
    if (start == std::string::npos || tag == std::string::npos) continue;
    const std::string body = line.substr(tag + 2);
    if (body.find_first_of("0123456789") != 0) {
      inside = body == title;
      if (inside) {
        if (sections.size() == limit) break;
        sections.emplace_back();
      }
      continue;
    }
    if (!inside) continue;
    char name[128];
    long long value = 0;
    if (sscanf(body.c_str(), "%*d %127s %*s = %lld", name, &value) == 2) sections.back().emplace_back(name, value);
  }
  return sections;
}

class X264Stream {
 public:
  // frames pictures of ffmpeg's test pattern at 30 fps, coded by x264 with options.
  explicit X264Stream(const std::string& options, const std::string& size = "176x144", int frames = 2) {
    char dir_template[] = "/tmp/x264_stream_XXXXXX";
    dir_ = mkdtemp(dir_template);
    path_ = dir_ + "/out.264";
    Run("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=" + size + ":rate=30 -frames:v " +
        std::to_string(frames) + " -pix_fmt yuv420p " + dir_ + "/in.y4m");
    Run("x264 --quiet " + options + " -o " + path_ + " " + dir_ + "/in.y4m 2>&1");
    bytes_ = ReadFile(path_);
  }
  ~X264Stream() { Run("rm -rf " + dir_); }

  const Nal* First(int type) const {
    for (const Nal& nal : nals_) {
      if (nal.type == type) return &nal;
    }
    return nullptr;
  }
  void Split() { nals_ = SplitNals(bytes_); }

  // The fields of the first section of this title ("Sequence Parameter Set", ...).
  std::map<std::string, int64_t> Trace(const std::string& title) const {
    std::map<std::string, int64_t> fields;
    const std::vector<Section> sections = TraceSections(title, 1);
    if (!sections.empty()) fields.insert(sections[0].begin(), sections[0].end());
    return fields;
  }

  // Every section of this title in stream order (TraceHeaderSections).
  typedef TraceSection Section;
  std::vector<Section> TraceSections(const std::string& title, size_t limit = SIZE_MAX) const {
    return TraceHeaderSections(path_, title, limit);
  }

  std::map<std::string, std::string> Probe() const {
    std::map<std::string, std::string> out;
    const std::string text = Run("ffprobe -v error -show_streams " + path_);
    size_t pos = 0;
    while (pos < text.size()) {
      size_t eol = text.find('\n', pos);
      if (eol == std::string::npos) eol = text.size();
      const std::string line = text.substr(pos, eol - pos);
      const size_t eq = line.find('=');
      if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
      pos = eol + 1;
    }
    return out;
  }

  bool ok() const { return !bytes_.empty(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  const std::vector<Nal>& nals() const { return nals_; }
  const std::string& path() const { return path_; }

 private:
  std::string dir_, path_;
  std::vector<uint8_t> bytes_;
  std::vector<Nal> nals_;
};

}  // namespace wels_test

#endif  // CODEC_DECODER_X264_STREAM_H_
