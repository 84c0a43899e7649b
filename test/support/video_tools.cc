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

std::string RunTool(const std::vector<std::string>& argv, int timeout_ms) {
  ChildProcess tool(argv, /*merge_stderr=*/true);
  if (!tool.started()) return "";
  tool.CloseStdin();
  std::string output = tool.ReadAll(timeout_ms);
  tool.Wait(timeout_ms);
  return output;
}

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
  return ReadFileBytes(path).empty() ? "" : path;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::optional<int64_t> TraceSection::Get(const std::string& name) const {
  for (const auto& field : fields) {
    if (field.first == name) return field.second;
  }
  return std::nullopt;
}

std::vector<TraceSection> TraceH264Headers(const std::string& path) {
  const std::string text = RunTool({"ffmpeg", "-loglevel", "debug", "-f", "h264", "-i", path, "-c",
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
    if (!in_packets || body.rfind("nal_unit_type:", 0) == 0) continue;
    if (body.find_first_of("0123456789") != 0) {
      sections.push_back(TraceSection{body, {}});
      continue;
    }
    // "<bit position> <name> <bits> = <value>"
    char name[160];
    long long value = 0;
    if (!sections.empty() && sscanf(body.c_str(), "%*d %159s %*s = %lld", name, &value) == 2) {
      sections.back().fields.emplace_back(name, value);
    }
  }
  return sections;
}

std::vector<std::string> FrameMd5(const std::string& path, const std::vector<std::string>& input_options) {
  std::vector<std::string> argv = {"ffmpeg", "-loglevel", "error"};
  argv.insert(argv.end(), input_options.begin(), input_options.end());
  argv.insert(argv.end(), {"-i", path, "-f", "framemd5", "-"});
  std::vector<std::string> hashes;
  std::istringstream lines(RunTool(argv));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t comma = line.rfind(',');
    if (comma != std::string::npos) hashes.push_back(line.substr(comma + 1));
  }
  return hashes;
}

}  // namespace kiv_test
