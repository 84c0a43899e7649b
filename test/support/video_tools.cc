/*
 * Makes test streams with x264 and ffmpeg and turns what ffmpeg prints or writes back into values
 * a test can compare. The encoders run through RunTool and judge success by the file left on disk,
 * while TraceHeaders and FrameMd5 parse printed text line by line. ReadFileBytes underlies both
 * the success checks and the IVF reader.
 */
#include "test/support/video_tools.h"

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "test/support/child_process.h"

namespace kiv_test {

bool HaveVideoTools() {
  return system("command -v x264 >/dev/null && command -v ffmpeg >/dev/null && "
                "command -v ffprobe >/dev/null") == 0;
}

// A tool that does not start gives the same empty string as one that prints nothing, and the exit
// status is dropped, so callers look at the output or the file made. The timeout is handed to the
// read and to the wait separately.
std::string RunTool(const std::vector<std::string>& argv, int timeout_ms) {
  ChildProcess tool(argv, /*merge_stderr=*/true);
  if (!tool.started()) return "";
  tool.CloseStdin();
  std::string output = tool.ReadAll(timeout_ms);
  tool.Wait(timeout_ms);
  return output;
}

// Works in two steps: ffmpeg renders the pattern into a temporary .y4m file, x264 encodes that
// file, and the temporary is then removed.
std::string MakeX264Stream(const std::string& dir, const std::string& name, const std::string& size,
                           int frames, const std::vector<std::string>& options) {
  const std::string source = dir + "/" + name + ".y4m";
  const std::string path = dir + "/" + name;
  RunTool({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
           "testsrc2=size=" + size + ":rate=30", "-frames:v", std::to_string(frames), "-pix_fmt",
           "yuv420p", source});
  std::vector<std::string> x264 = {"x264", "--quiet", "--threads", "1"};
  x264.insert(x264.end(), options.begin(), options.end());
  x264.insert(x264.end(), {"-o", path, source});
  RunTool(x264);
  remove(source.c_str());
  // Neither tool's result is looked at above; a missing or empty output file is what counts as
  // failure.
  return ReadFileBytes(path).empty() ? "" : path;
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Fields are searched in printed order, so a repeated name yields its first value. nullopt keeps
// an absent field apart from one whose value is 0.
std::optional<int64_t> TraceSection::Get(const std::string& name) const {
  for (const auto& field : fields) {
    if (field.first == name) return field.second;
  }
  return std::nullopt;
}

// Copies the stream to a null output through the trace_headers filter and reads the log. Within
// the filter's lines, one that does not start with a digit opens a section, and one that does adds
// a field to the section opened last.
std::vector<TraceSection> TraceHeaders(const std::string& path, const std::string& format) {
  const std::string text = RunTool({"ffmpeg", "-loglevel", "debug", "-f", format, "-i", path, "-c",
                                    "copy", "-bsf:v", "trace_headers", "-f", "null", "-"});
  std::vector<TraceSection> sections;
  bool in_packets = false;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("[trace_headers", 0) != 0) continue;
    const size_t tag = line.find("] ");
    if (tag == std::string::npos) continue;
    const std::string body = line.substr(tag + 2);
    if (body.rfind("Packet:", 0) == 0) {
      in_packets = true;
      continue;
    }
    // Sections printed before the first "Packet:" line are dropped. The nal_unit_type lines start
    // with a letter and would otherwise be taken for section titles.
    if (!in_packets || body.rfind("nal_unit_type:", 0) == 0) continue;
    if (body.find_first_of("0123456789") != 0) {
      sections.push_back(TraceSection{body, {}});
      continue;
    }
    // "<bit position> <name> <bits> = <value>"
    char name[160];
    long long value = 0;
    // The starred conversions are skipped and not counted, so 2 means that name and value were
    // both read: "24 level_idc 00011110 = 30" gives {"level_idc", 30}. The width 159 leaves room
    // in name for the terminating null.
    if (!sections.empty() && sscanf(body.c_str(), "%*d %159s %*s = %lld", name, &value) == 2) {
      sections.back().fields.emplace_back(name, value);
    }
  }
  return sections;
}

std::string MakeVpxIvf(const std::string& dir, const std::string& name, const std::string& encoder,
                       const std::string& size, int frames, const std::vector<std::string>& options) {
  const std::string encoded = dir + "/encoded-" + name;
  const std::string path = dir + "/" + name;
  std::vector<std::string> argv = {"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                   "testsrc2=size=" + size + ":rate=30", "-frames:v",
                                   std::to_string(frames), "-c:v", encoder, "-threads", "1"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"-f", "ivf", encoded});
  RunTool(argv);
  // A VP9 superframe packs several frames into one packet. The second pass splits them without
  // encoding again, so each gets its own IVF record; other encoders' files only need the final
  // name.
  if (encoder == "libvpx-vp9") {
    RunTool({"ffmpeg", "-loglevel", "error", "-y", "-i", encoded, "-c", "copy", "-bsf:v",
             "vp9_superframe_split", "-f", "ivf", path});
    remove(encoded.c_str());
  } else {
    rename(encoded.c_str(), path.c_str());
  }
  return ReadFileBytes(path).empty() ? "" : path;
}

std::vector<std::vector<uint8_t>> ReadIvfFrames(const std::string& path) {
  constexpr size_t kFileHeaderSize = 32;
  constexpr size_t kFrameHeaderSize = 12;
  const std::vector<uint8_t> file = ReadFileBytes(path);
  std::vector<std::vector<uint8_t>> frames;
  size_t offset = kFileHeaderSize;
  while (offset + kFrameHeaderSize <= file.size()) {
    // The size is little-endian: bytes 10 27 00 00 (hex) give 10000. The top byte is widened
    // before its shift because a value of 0x80 or more, shifted by 24, does not fit a 32-bit int.
    const size_t size = file[offset] | (file[offset + 1] << 8) | (file[offset + 2] << 16) |
                        (static_cast<size_t>(file[offset + 3]) << 24);
    offset += kFrameHeaderSize;
    // The loop condition keeps offset within the file, so this subtraction cannot wrap, whereas
    // offset + size might on a narrow size_t. A cut-off last frame is left out and the complete
    // ones before it are kept.
    if (size > file.size() - offset) break;
    frames.emplace_back(file.begin() + offset, file.begin() + offset + size);
    offset += size;
  }
  return frames;
}

std::vector<std::string> FrameMd5(const std::string& path, const std::vector<std::string>& input_options) {
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-loglevel", "error"};
  argv.insert(argv.end(), input_options.begin(), input_options.end());
  argv.insert(argv.end(), {"-i", path, "-f", "framemd5", "-"});
  constexpr int kTimeoutMs = 300000;
  ChildProcess tool(argv, /*merge_stderr=*/true);
  tool.CloseStdin();
  const std::string output = tool.started() ? tool.ReadAll(kTimeoutMs) : "";
  const int status = tool.started() ? tool.Wait(kTimeoutMs) : -1;
  std::vector<std::string> hashes;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The hash is the last comma-separated column of a framemd5 row. It is kept as printed,
    // including any space after the comma, so compare it with other results of this function.
    const size_t comma = line.rfind(',');
    if (comma != std::string::npos) hashes.push_back(line.substr(comma + 1));
  }
  // A caller compares the hashes; without any, the failure says why.
  if (hashes.empty()) {
    fprintf(stderr, "ffmpeg -f framemd5 of %s gave no frame (%s, wait status %d): %s\n", path.c_str(),
            tool.started() ? "started" : "not started", status, output.c_str());
  }
  return hashes;
}

}  // namespace kiv_test
