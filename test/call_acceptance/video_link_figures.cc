#include "test/call_acceptance/video_link_figures.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "test/support/files_below.h"
#include "test/support/tshark_reader.h"
#include "test/support/video_tools.h"

namespace kiv_test {
namespace {

// The address that splits the capture: packets sent to it come from the call's clients, and
// packets from it go to them.
const char kStandIn[] = "10.0.255.1";

// The wall seconds of a log line's "[YYYY-MM-DD HH:MM:SS.mmm]" read as UTC,
// or -1 when it has none.
double LineSeconds(const std::string& line) {
  struct tm fields = {};
  int millis = 0;
  // All seven fields must be read, so a line that continues a message, with no stamp of its own,
  // gives -1.
  if (sscanf(line.c_str(), "[%d-%d-%d %d:%d:%d.%d]", &fields.tm_year, &fields.tm_mon,
             &fields.tm_mday, &fields.tm_hour, &fields.tm_min, &fields.tm_sec, &millis) != 7)
    return -1;
  // struct tm counts years from 1900 and months from 0.
  fields.tm_year -= 1900;
  fields.tm_mon -= 1;
  return static_cast<double>(timegm(&fields)) + millis / 1000.0;
}

// The thread id of a log line ("[...] [<id>] ...").
std::string LineThread(const std::string& line) {
  const size_t open = line.find("] [");
  if (open == std::string::npos) return "";
  // The 3 steps over "] [": in "[time] [1234] text" this gives "1234".
  return line.substr(open + 3, line.find(']', open + 3) - open - 3);
}

// No values give null, which keeps "no target known" apart from a target of 0. With an even count
// the median is the upper of the middle two.
Json::Value SpreadOf(std::vector<double> values) {
  Json::Value spread;
  if (values.empty()) return spread;
  std::sort(values.begin(), values.end());
  spread["min"] = values.front();
  spread["median"] = values[values.size() / 2];
  spread["max"] = values.back();
  return spread;
}

// Each matching packet gives one frame.number, so the number of rows is the number of packets. The
// port rules make tshark read the two ports as RTP and RTCP.
int Count(const std::string& pcap, const std::string& filter) {
  return static_cast<int>(
      TsharkFields(pcap, filter, {"frame.number"}, {"udp.port==5004,rtp", "udp.port==5005,rtcp"})
          .size());
}

}  // namespace

std::vector<RateStep> RateStepsOf(const std::string& standin_output) {
  std::vector<RateStep> steps;
  std::istringstream lines(standin_output);
  for (std::string line; std::getline(lines, line);) {
    RateStep step;
    // %lld needs a long long, which int64_t is not on every platform, so the value goes through a
    // local.
    long long ns = 0;
    if (sscanf(line.c_str(), "rate %lf %lld %lf", &step.kbps, &ns, &step.wall_s) != 3) continue;
    step.monotonic_ns = ns;
    steps.push_back(step);
  }
  return steps;
}

// Reads both clocks now and carries their difference back: a moment 20 s ago on the monotonic
// clock becomes the wall time now less 20 s. It holds as long as the wall clock was not set in
// between.
double WallSecondsOf(int64_t monotonic_ns) {
  timespec monotonic, wall;
  clock_gettime(CLOCK_MONOTONIC, &monotonic);
  clock_gettime(CLOCK_REALTIME, &wall);
  return monotonic_ns / 1e9 + (wall.tv_sec + wall.tv_nsec / 1e9) -
         (monotonic.tv_sec + monotonic.tv_nsec / 1e9);
}

int64_t FirstPushNs(const std::string& push_times) {
  std::ifstream in(push_times);
  long index = 0;
  int64_t ns = 0;
  // 0 stands for a file that is absent, empty or does not start with two numbers.
  return in >> index >> ns ? ns : 0;
}

std::vector<std::pair<double, std::string>> ServiceLogLines(const std::string& log_dir,
                                                            const std::string& text) {
  std::vector<std::pair<double, std::string>> found;
  for (const FileText& file : FilesBelow(log_dir)) {
    if (file.content.find(text) == std::string::npos) continue;
    // The log's clock is the service's local time: its offset from UTC is
    // the whole quarter hours between the last line and the file's change.
    struct stat status;
    if (stat(file.path.c_str(), &status) != 0) continue;
    std::vector<std::string> lines;
    std::istringstream in(file.content);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    double last = -1;
    // Goes backwards to the last line that has a stamp, since a file may end inside a message of
    // several lines.
    for (auto it = lines.rbegin(); it != lines.rend() && last < 0; ++it) last = LineSeconds(*it);
    // If the last stamp is 7200.4 s ahead of the file's change, 8.0004 quarter hours round to 8
    // and the offset is 7200 s. The rounding takes up a delay of less than seven and a half
    // minutes between the two.
    const double offset = std::round((last - status.st_mtime) / 900.0) * 900.0;
    for (const std::string& line : lines)
      if (line.find(text) != std::string::npos) found.emplace_back(LineSeconds(line) - offset, line);
  }
  // Lines were gathered file by file; sorting by time merges the files into one sequence.
  std::sort(found.begin(), found.end());
  return found;
}

// Works in two passes: the thread that reports the widest picture is taken as the camera's, then
// the targets logged on that thread are collected. This relies on an encoder logging both messages
// from one thread. Each pair is wall seconds and bits per second.
std::vector<std::pair<double, int>> CameraEncoderTargets(const std::string& log_dir) {
  std::string camera;
  int widest = 0;
  for (const auto& line : ServiceLogLines(log_dir, "EncoderStatistics: SpatialId = ")) {
    const size_t at = line.second.find("EncoderStatistics: SpatialId = ");
    int id = 0, width = 0, height = 0;
    if (sscanf(line.second.c_str() + at, "EncoderStatistics: SpatialId = %d,%dx%d", &id, &width,
               &height) == 3 &&
        width > widest) {
      widest = width;
      camera = LineThread(line.second);
    }
  }
  std::vector<std::pair<double, int>> targets;
  const char kTarget[] = "SetRateAllocation:: target_bitrate=";
  for (const auto& line : ServiceLogLines(log_dir, kTarget)) {
    if (LineThread(line.second) != camera) continue;
    // The text is sure to be found, because ServiceLogLines returns only lines that contain it.
    targets.emplace_back(line.first,
                         atoi(line.second.c_str() + line.second.find(kTarget) + strlen(kTarget)));
  }
  std::sort(targets.begin(), targets.end());
  return targets;
}

Json::Value StepFigures(const VideoRun& run, const std::vector<RateStep>& steps,
                        const std::vector<std::pair<double, int>>& targets) {
  std::vector<int64_t> times;
  std::vector<size_t> bytes;
  ReadReceivedIndex(run.received_index, &times, &bytes);
  std::vector<std::string> sizes;
  std::istringstream probe(RunTool({"ffprobe", "-v", "error", "-f", "h264", "-show_entries",
                                    "frame=width,height", "-of", "csv=p=0", run.received_raw}));
  for (std::string line; std::getline(probe, line);) {
    int w = 0, h = 0;
    if (sscanf(line.c_str(), "%d,%d", &w, &h) == 2)
      sizes.push_back(std::to_string(w) + "x" + std::to_string(h));
  }
  Json::Value figures(Json::arrayValue);
  for (size_t s = 0; s < steps.size(); ++s) {
    const int64_t start = steps[s].monotonic_ns;
    // A step ends where the next begins. The last one ends 1 ns after the last frame, because the
    // end is exclusive and that frame has to count.
    const int64_t end = s + 1 < steps.size() ? steps[s + 1].monotonic_ns
                                             : (times.empty() ? start : times.back() + 1);
    Json::Value step;
    step["cap_kbps"] = steps[s].kbps;
    step["seconds"] = (end - start) / 1e9;
    long frames = 0;
    size_t total = 0;
    Json::Value seen(Json::objectValue);
    for (size_t i = 0; i < times.size(); ++i) {
      if (times[i] < start || times[i] >= end) continue;
      ++frames;
      total += bytes[i];
      // Picture i goes with index entry i. Frames past the last size ffprobe gave still count as
      // frames, but under no size.
      if (i < sizes.size()) seen[sizes[i]] = seen[sizes[i]].asInt() + 1;
    }
    step["frames"] = static_cast<Json::Int64>(frames);
    step["fps"] = end > start ? frames / ((end - start) / 1e9) : 0;
    // Bits over milliseconds are kilobits per second: 1,250,000 bytes in 10 s are 10,000,000 /
    // 10,000 = 1000 kbps.
    step["kbps"] = end > start ? total * 8 / ((end - start) / 1e6) : 0;
    step["sizes"] = seen;
    // Only the second half of the step is looked at, when the encoder has had time to follow the
    // new cap: for a 10 s step, seconds 5 to 10.
    const double from = steps[s].wall_s + (end - start) / 2e9, to = steps[s].wall_s + (end - start) / 1e9;
    // The target set last before the half began holds into it.
    std::vector<double> in_step;
    double held = -1;
    for (const auto& target : targets) {
      // The targets are in time order, so the last one written here is the latest before the half.
      // With 900 kbps set at second 3 and 600 at second 7 of a 10 s step, the spread runs from 600
      // to 900.
      if (target.first < from) held = target.second / 1000.0;
      if (target.first >= from && target.first < to) in_step.push_back(target.second / 1000.0);
    }
    if (held >= 0) in_step.push_back(held);
    step["target_kbps"] = SpreadOf(in_step);
    figures.append(step);
  }
  return figures;
}

Json::Value VideoRepairOnTheWire(const std::string& pcap) {
  Json::Value seen;
  const std::string to = " && ip.dst == " + std::string(kStandIn);
  const std::string from = " && ip.src == " + std::string(kStandIn);
  const std::map<std::string, std::string> kinds = {
      {"nack", "rtcp.pt == 205 && rtcp.rtpfb.fmt == 1"},
      {"pli", "rtcp.pt == 206 && rtcp.psfb.fmt == 1"},
      {"fir", "rtcp.pt == 206 && rtcp.psfb.fmt == 4"}};
  for (const auto& kind : kinds) {
    seen[kind.first + "_from_subscribers"] = Count(pcap, kind.second + to);
    seen[kind.first + "_to_publishers"] = Count(pcap, kind.second + from);
  }
  seen["transport_feedback_to_publishers"] =
      Count(pcap, "rtcp.pt == 205 && rtcp.rtpfb.fmt == 15" + from);
  Json::Value published(Json::objectValue);
  for (const std::vector<std::string>& row :
       TsharkFieldTable(pcap, "rtp" + to, {"rtp.p_type"}, {"udp.port==5004,rtp"})) {
    if (row.empty() || row[0].empty()) continue;
    published[row[0]] = published[row[0]].asInt() + 1;
  }
  seen["published_by_payload_type"] = published;
  // The pictures each stream carried (its distinct RTP timestamps; an RTX
  // stream's are those of the packets it resends), as the publishers sent
  // them and as the stand-in forwarded them.
  Json::Value frames(Json::objectValue);
  for (const char* way : {"published", "forwarded"}) {
    // A set, because the packets of one picture share a timestamp: 30 packets of 3 pictures count
    // as 3.
    std::map<std::string, std::set<std::string>> timestamps;
    for (const std::vector<std::string>& row :
         TsharkFieldTable(pcap, "rtp" + std::string(*way == 'p' ? to : from),
                          {"rtp.ssrc", "rtp.timestamp"}, {"udp.port==5004,rtp"})) {
      if (row.size() == 2 && !row[0].empty()) timestamps[row[0]].insert(row[1]);
    }
    // A stream seen in one direction only has no entry for the other, rather than a 0.
    for (const auto& stream : timestamps)
      frames[stream.first][way] = static_cast<int>(stream.second.size());
  }
  seen["frames_by_ssrc"] = frames;
  return seen;
}

}  // namespace kiv_test
