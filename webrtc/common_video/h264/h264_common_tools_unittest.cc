// The NAL unit search and the payload escaping over streams that x264 (and
// ffmpeg's SEI insertion) make at test time, against ffmpeg: its
// trace_headers (the access units it reads, the types of their units, the
// length of every parameter set's and SEI's raw payload) and the units it
// stores, length-prefixed, when it copies the stream into MP4.

#include <stdio.h>
#include <stdlib.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sox_tools.h"
#include "webrtc/common_video/h264/h264_common.h"

namespace webrtc {
namespace {

using kiv_test::RunCommand;

bool HaveTools() {
  return system("command -v x264 >/dev/null && command -v ffmpeg >/dev/null") == 0;
}

// One access unit as ffmpeg's trace shows it.
struct TracedAccessUnit {
  size_t size = 0;
  std::vector<int> types;
  // Bits of each traced SPS, PPS and SEI, in stream order, up to the end of
  // its trailing bits.
  std::vector<size_t> payload_bits;
};

// Reads "Packet: <n> bytes", the "nal_unit_type: <t>(" line of every unit,
// and the numbered syntax lines "<bit> <name> <bits> = <value>" of the
// parameter-set and SEI sections. What comes before the first packet (the
// extradata) is skipped.
std::vector<TracedAccessUnit> TraceAccessUnits(const std::string& stream) {
  std::istringstream lines(RunCommand("ffmpeg -nostdin -nostats -loglevel repeat+trace -i " + stream +
                                      " -c copy -bsf:v trace_headers -f null - 2>&1"));
  std::vector<TracedAccessUnit> units;
  bool in_payload_section = false;
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, 15, "[trace_headers ") != 0) continue;
    const size_t tag_end = line.find("] ");
    if (tag_end == std::string::npos) continue;
    const std::string body = line.substr(tag_end + 2);
    size_t size = 0;
    int type = 0;
    if (sscanf(body.c_str(), "Packet: %zu bytes", &size) == 1) {
      units.emplace_back();
      units.back().size = size;
      in_payload_section = false;
      continue;
    }
    if (units.empty()) continue;
    if (sscanf(body.c_str(), "nal_unit_type: %d(", &type) == 1) {
      units.back().types.push_back(type);
      continue;
    }
    size_t bit = 0;
    char bits[80];
    if (sscanf(body.c_str(), "%zu %*s %79s =", &bit, bits) == 2) {
      if (in_payload_section) units.back().payload_bits.back() = bit + strlen(bits);
      continue;
    }
    // A section title. Messages inside an SEI ("User Data Unregistered")
    // continue its section.
    if (body == "Sequence Parameter Set" || body == "Picture Parameter Set" ||
        body == "Supplemental Enhancement Information") {
      units.back().payload_bits.push_back(0);
      in_payload_section = true;
    } else if (body == "Slice Header" || body == "Access Unit Delimiter") {
      in_payload_section = false;
    }
  }
  return units;
}

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

// Every NAL unit ffmpeg stores when it copies `stream` into MP4: its media
// data box holds the samples one after another, each unit behind a 4-byte
// length.
std::vector<std::string> Mp4Units(const std::string& stream, const std::string& mp4) {
  RunCommand("ffmpeg -nostdin -loglevel error -y -i " + stream + " -c copy -f mp4 " + mp4);
  const std::string file = kiv_test::ScopedTempDir::ReadFile(mp4);
  std::vector<std::string> units;
  for (size_t box = 0; box + 8 <= file.size();) {
    const size_t size = BigEndian32(file, box);
    if (size < 8 || box + size > file.size()) break;
    if (file.compare(box + 4, 4, "mdat") == 0) {
      for (size_t at = box + 8; at + 4 <= box + size;) {
        const size_t length = BigEndian32(file, at);
        units.push_back(file.substr(at + 4, length));
        at += 4 + length;
      }
    }
    box += size;
  }
  return units;
}

struct Fixture {
  const char* what;
  const char* source;   // lavfi source
  const char* x264;     // x264 options
  const char* rewrite;  // ffmpeg bitstream filter applied afterwards, or ""
};

const Fixture kFixtures[] = {
    {"four slices per picture", "testsrc=size=320x240:rate=30", "--slices 4", ""},
    {"CBR with HRD SEIs and B frames", "testsrc2=size=640x360:rate=30",
     "--nal-hrd cbr --bitrate 400 --vbv-maxrate 400 --vbv-bufsize 800 --bframes 2", ""},
    {"baseline at high quality", "testsrc2=size=640x360:rate=30", "--profile baseline --slices 3 --qp 10",
     ""},
    {"SEI whose UUID needs emulation bytes", "testsrc=size=320x240:rate=30", "--slices 2",
     "h264_metadata=sei_user_data=00000000-0000-0000-0000-000000000000+kiv"},
};

std::vector<uint8_t> ReadBytes(const std::string& path) {
  const std::string text = kiv_test::ScopedTempDir::ReadFile(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(H264CommonToolsTest, UnitsOfX264StreamsEqualFfmpegsTraceAndRoundTrip) {
  if (!HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  kiv_test::ScopedTempDir dir;
  ASSERT_FALSE(dir.path().empty());
  std::set<size_t> start_code_sizes;
  size_t units_with_emulation_bytes = 0;
  std::set<int> types_with_emulation_bytes;
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.what);
    const std::string source = dir.File("source.y4m");
    std::string stream = dir.File("x264.h264");
    RunCommand(std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i ") + fixture.source +
               " -frames:v 12 -pix_fmt yuv420p " + source);
    RunCommand(std::string("x264 --quiet ") + fixture.x264 + " -o " + stream + " " + source +
               " 2>/dev/null");
    if (*fixture.rewrite != '\0') {
      const std::string rewritten = dir.File("rewritten.h264");
      RunCommand("ffmpeg -nostdin -loglevel error -y -i " + stream + " -c copy -bsf:v " +
                 fixture.rewrite + " " + rewritten);
      stream = rewritten;
    }
    const std::vector<uint8_t> bytes = ReadBytes(stream);
    ASSERT_GT(bytes.size(), 1000u);
    const std::vector<TracedAccessUnit> traced = TraceAccessUnits(stream);
    ASSERT_EQ(traced.size(), 12u);

    const std::vector<H264NaluIndex> units = H264FindNaluIndices(bytes.data(), bytes.size());
    // Unit by unit, the bytes ffmpeg stores: each payload up to its last
    // non-zero byte (the zeros after it belong to the byte stream).
    const std::vector<std::string> stored = Mp4Units(stream, dir.File("copy.mp4"));
    ASSERT_EQ(stored.size(), units.size());
    for (size_t n = 0; n < units.size(); ++n) {
      std::string payload(bytes.begin() + units[n].payload_start_offset,
                          bytes.begin() + units[n].payload_start_offset + units[n].payload_size);
      payload.erase(payload.find_last_not_of('\0') + 1);
      EXPECT_EQ(payload, stored[n]) << "unit " << n << " at " << units[n].start_offset;
    }
    size_t next = 0;  // our next unit
    size_t offset = 0;
    for (size_t au = 0; au < traced.size(); ++au) {
      SCOPED_TRACE("access unit " + std::to_string(au));
      const size_t end = offset + traced[au].size;
      ASSERT_LT(next, units.size());
      EXPECT_EQ(units[next].start_offset, offset);
      std::vector<int> types;
      std::vector<size_t> payload_bits;
      for (; next < units.size() && units[next].start_offset < end; ++next) {
        const H264NaluIndex& unit = units[next];
        const uint8_t* payload = bytes.data() + unit.payload_start_offset;
        start_code_sizes.insert(unit.payload_start_offset - unit.start_offset);
        const int type = H264ParseNaluType(payload[0]);
        types.push_back(type);

        std::vector<uint8_t> raw = H264ParseRbsp(payload, unit.payload_size);
        if (raw.size() < unit.payload_size) {
          ++units_with_emulation_bytes;
          types_with_emulation_bytes.insert(type);
        }
        std::vector<uint8_t> escaped;
        H264WriteRbsp(raw.data(), raw.size(), &escaped);
        EXPECT_EQ(escaped, std::vector<uint8_t>(payload, payload + unit.payload_size))
            << "unit at " << unit.start_offset;
        if (type == 6 || type == 7 || type == 8) {
          while (!raw.empty() && raw.back() == 0) raw.pop_back();
          payload_bits.push_back(raw.size() * 8);
        }
        if (next + 1 == units.size() || units[next + 1].start_offset >= end) {
          EXPECT_EQ(unit.payload_start_offset + unit.payload_size, end);
        }
      }
      EXPECT_EQ(types, traced[au].types);
      EXPECT_EQ(payload_bits, traced[au].payload_bits);
      offset = end;
    }
    EXPECT_EQ(next, units.size());
    EXPECT_EQ(offset, bytes.size());
  }
  // The fixtures hold what the checks are about.
  EXPECT_EQ(start_code_sizes, (std::set<size_t>{3, 4}));
  EXPECT_GT(units_with_emulation_bytes, 4u);
  for (int type : {1, 6, 7}) EXPECT_EQ(types_with_emulation_bytes.count(type), 1u) << type;
}

}  // namespace
}  // namespace webrtc
