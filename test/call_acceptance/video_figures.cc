/*
 * Turns the files of one video run into JSON figures. VideoFigures reads the push times and the
 * received index, has ReceivedPictures bring the received bytes to pictures of one size, reads the
 * number stamped in each and pairs it with the pushed picture of that number for ffmpeg's psnr and
 * ssim. Position ties the data together: picture i belongs to entry i of the index, and measured
 * value k to the k-th number read, so ffmpeg's counts are checked before its results are used.
 * WindowFigures works on the per-frame list VideoFigures gives out. DecoderAgreement stands apart
 * and compares two decoders on one stream.
 */
#include "test/call_acceptance/video_figures.h"

#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "test/support/ffmpeg_raw_video.h"
#include "test/support/frame_number_code.h"
#include "test/support/video_tools.h"

namespace kiv_test {
namespace {

// A full luma plane and two chroma planes whose sides are halved and rounded up: 640x360 takes
// 230400 + 2 * 320 * 180 = 345600 bytes, and 5x3 takes 15 + 2 * 3 * 2 = 27. The casts come first
// so that the products are made in size_t, not int.
size_t I420Size(int width, int height) {
  return static_cast<size_t>(width) * height +
         2 * static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
}

// The value at fraction q of the sorted values.
double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // The index is cut, not rounded or interpolated: of 10 values the median is the one at index 5,
  // the upper of the middle two, and q = 0.95 gives index 9. The min keeps a q of 1 inside the
  // vector.
  return values[std::min(values.size() - 1, static_cast<size_t>(q * values.size()))];
}

// No values give zeros, so a reader must look at the counts to tell them from measured zeros.
// Quantile sorts its own copy, which leaves the caller's values in frame order.
Json::Value Spread(const std::vector<double>& values) {
  Json::Value spread;
  spread["min"] = values.empty() ? 0 : *std::min_element(values.begin(), values.end());
  spread["median"] = Quantile(values, 0.5);
  spread["p95"] = Quantile(values, 0.95);
  spread["max"] = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
  return spread;
}

// The per-frame values after `key` ("psnr_avg:", "All:") in an ffmpeg stats file.
std::vector<double> StatsValues(const std::string& path, const std::string& key) {
  std::vector<double> values;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(key);
    if (at == std::string::npos) continue;
    const std::string value = line.substr(at + key.size());
    // ffmpeg writes "inf" for the psnr of two identical pictures; 99 stands in for it so that the
    // spread stays finite. atof stops at the space after the number, so the rest of the line does
    // no harm.
    values.push_back(value.rfind("inf", 0) == 0 ? 99.0 : atof(value.c_str()));
  }
  return values;
}

// The received frames as packed I420 pictures of *width x *height, one per
// entry of `sizes`: the recording itself when every frame is a picture
// `run.width` wide (decoded frames, *form "decoded"; a sender stretches the
// height to whole macroblocks, never the width), else ffmpeg's decoding of
// it as an H.264 elementary stream (access units, *form "h264"; pictures
// after a change of size scaled by ffmpeg to the first one's, as a viewer
// shows them, each size's count in *seen_sizes and each picture's own "WxH"
// in *picture_sizes). Empty with the reason in *why when neither holds.
std::string ReceivedPictures(const VideoRun& run, const std::vector<size_t>& sizes,
                             const ScopedTempDir& scratch, std::string* form, int* width,
                             int* height, Json::Value* seen_sizes,
                             std::vector<std::string>* picture_sizes, std::string* why) {
  const std::vector<uint8_t> received = ReadFileBytes(run.received_raw);
  if (sizes.empty()) {
    *why = "no frame received";
    return "";
  }
  // The height that would explain the first size: 345600 * 2 / 3 / 640 = 360. The divisions cut,
  // so the result is only a guess until I420Size gives back the very same byte count below.
  const int picture_height = static_cast<int>(sizes[0] * 2 / 3 / run.width);
  bool pictures = true;
  // One frame of another size is enough to take the whole recording as H.264.
  for (size_t size : sizes) pictures = pictures && size == I420Size(run.width, picture_height);
  if (pictures) {
    *form = "decoded";
    *width = run.width;
    *height = picture_height;
    const std::string size = std::to_string(*width) + "x" + std::to_string(*height);
    (*seen_sizes)[size] = static_cast<Json::UInt64>(sizes.size());
    picture_sizes->assign(sizes.size(), size);
    return std::string(received.begin(), received.end());
  }
  *form = "h264";
  const std::string probe = RunTool({"ffprobe", "-v", "error", "-f", "h264", "-show_entries",
                                     "frame=width,height", "-of", "csv=p=0", run.received_raw});
  std::istringstream frames(probe);
  for (std::string line; std::getline(frames, line);) {
    int w = 0, h = 0;
    // Lines without two numbers, such as error text, are no pictures and are passed over.
    if (sscanf(line.c_str(), "%d,%d", &w, &h) != 2) continue;
    // A width of 0 means that no picture has been seen yet, so the caller must pass in zeros; the
    // first picture then fixes the size for the run.
    if (*width == 0) {
      *width = w;
      *height = h;
    }
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    (*seen_sizes)[size] = (*seen_sizes)[size].asInt() + 1;
    picture_sizes->push_back(size);
  }
  if (*width == 0) {
    *why = "ffprobe reads no picture size in the received access units: " + probe;
    return "";
  }
  const std::string decoded = scratch.File(run.name + "_decoded.yuv");
  // Passthrough keeps ffmpeg from repeating or dropping pictures to even out the frame rate, which
  // would break the match between picture i and index entry i.
  const std::string output =
      RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "h264", "-i", run.received_raw,
               "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p", decoded});
  const std::vector<uint8_t> bytes = ReadFileBytes(decoded);
  // The decoded bytes must make exactly one picture for each index entry. With 299 pictures for
  // 300 entries nothing tells which one is absent, and those after it would get the wrong receive
  // times.
  if (bytes.size() != I420Size(*width, *height) * sizes.size()) {
    *why = "ffmpeg decodes " + std::to_string(bytes.size() / I420Size(*width, *height)) +
           " pictures of " + std::to_string(sizes.size()) + " access units: " + output;
    return "";
  }
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// Appends to both vectors without clearing them, always in pairs, so that entry i of one belongs
// to entry i of the other. Words after the first two are ignored, and a line that doesn't start
// with two numbers adds nothing.
void ReadReceivedIndex(const std::string& path, std::vector<int64_t>* times,
                       std::vector<size_t>* bytes) {
  std::ifstream index(path);
  for (std::string line; std::getline(index, line);) {
    std::istringstream words(line);
    int64_t ns = 0;
    size_t size = 0;
    if (words >> ns >> size) {
      times->push_back(ns);
      bytes->push_back(size);
    }
  }
}

Json::Value VideoFigures(const VideoRun& run, const ScopedTempDir& scratch, std::string* why,
                         Json::Value* frames) {
  // An empty *why is how success is told from failure after ReceivedPictures, so text left from an
  // earlier call must go first.
  why->clear();
  std::map<long, int64_t> pushed_at;
  {
    std::ifstream in(run.push_times);
    long index;
    int64_t ns;
    while (in >> index >> ns) pushed_at[index] = ns;
  }
  const std::vector<uint8_t> pushed = ReadFileBytes(run.pushed_raw);
  const size_t sent_size = I420Size(run.width, run.height);
  // Past this check pushed_at has a first entry to take the start from, and the received fraction
  // has a divisor that isn't 0.
  if (pushed_at.empty() || pushed.size() < sent_size) {
    *why = "no pushed frames in " + run.push_times;
    return Json::Value();
  }
  std::vector<int64_t> times;
  std::vector<size_t> sizes;
  ReadReceivedIndex(run.received_index, &times, &sizes);
  std::string form;
  int width = 0, height = 0;
  Json::Value seen_sizes(Json::objectValue);
  std::vector<std::string> picture_sizes;
  const std::string pictures = ReceivedPictures(run, sizes, scratch, &form, &width, &height,
                                                &seen_sizes, &picture_sizes, why);
  if (!why->empty()) return Json::Value();
  const size_t picture_size = I420Size(width, height);
  // The map is ordered by index, so this is the push time of the lowest index.
  const int64_t first_push = pushed_at.begin()->second;
  // Counts the unbroken run of early frames at the head of the recording. They stay in `times` and
  // `pictures`, and the loops below start after them instead, so that the indexes still match.
  size_t lead_in = 0;
  while (run.lead_in && lead_in < times.size() && times[lead_in] < first_push) ++lead_in;
  std::vector<long> numbers;
  std::vector<std::string> number_sizes;  // the size each of `numbers` arrived at
  std::vector<double> delays;
  long unreadable = 0, out_of_order = 0, late_lead_in = 0;
  std::string ours, theirs;  // the received frames that read, and what was pushed as each
  for (size_t i = lead_in; i < times.size(); ++i) {
    const uint8_t* frame = reinterpret_cast<const uint8_t*>(pictures.data()) + picture_size * i;
    // Both sizes go in because the received picture may be a scaled form of the sent one.
    const std::optional<uint16_t> number =
        ReadFrameNumber(frame, width, height, run.width, run.height);
    // A number that reads but was not pushed is counted as unreadable too, which also keeps
    // pushed_at[*number] below from adding an entry.
    if (!number || !pushed_at.count(*number)) {
      ++unreadable;
      continue;
    }
    // The lead-in pushed the same numbered pictures: one that comes after the
    // measured push began but before that push reached its number is the
    // lead-in's (under ThreadSanitizer, through loss, one came 2.4 s late,
    // after the recordings had stayed still for a second), not a measured
    // picture seen 3.5 s before it was pushed.
    if (run.lead_in && times[i] < pushed_at[*number]) {
      // For example, with pushes 33.3 ms apart, picture 15 is pushed 500 ms after the first; a 15
      // that arrives at 223 ms must be the earlier one.
      ++late_lead_in;
      continue;
    }
    // The comparison is with the frame just before, not with the highest so far, and a repeat
    // counts: 3, 4, 4, 2, 3 gives two, for the second 4 and for the 2.
    if (!numbers.empty() && *number <= numbers.back()) ++out_of_order;
    numbers.push_back(*number);
    number_sizes.push_back(i < picture_sizes.size() ? picture_sizes[i] : "");
    delays.push_back((times[i] - pushed_at[*number]) / 1e6);
    // Both strings grow by one picture for each entry of `numbers`, in arrival order, so that
    // ffmpeg's k-th pair is numbers[k]. Repeats and late pictures are measured as well.
    ours.append(reinterpret_cast<const char*>(frame), picture_size);
    theirs.append(reinterpret_cast<const char*>(pushed.data()) + sent_size * *number, sent_size);
  }
  Json::Value figures;
  figures["form"] = form;
  figures["pushed"] = static_cast<Json::Int64>(pushed_at.size());
  figures["lead_in"] = static_cast<Json::UInt64>(lead_in + late_lead_in);
  figures["received"] = static_cast<Json::Int64>(numbers.size());
  figures["unreadable"] = static_cast<Json::Int64>(unreadable);
  // Sorted as a copy, since `numbers` must keep the arrival order that the delays and ffmpeg's
  // values share.
  std::vector<long> distinct = numbers;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  figures["distinct"] = static_cast<Json::Int64>(distinct.size());
  // Repeats don't raise it: 285 different numbers of 300 pushed give 0.95, however often each
  // came.
  figures["received_fraction"] = static_cast<double>(distinct.size()) / pushed_at.size();
  figures["out_of_order"] = static_cast<Json::Int64>(out_of_order);
  // Where the missing frames are: before the first, after the last, or in
  // the steps between the numbers received (a step of 2 is one frame left out).
  Json::Value steps(Json::objectValue);
  // Numbers 0, 1, 3, 4 give {"1": 2, "2": 1}. A key not yet there reads as null, whose asInt is 0,
  // so counting needs no first case.
  for (size_t i = 1; i < distinct.size(); ++i) {
    const std::string step = std::to_string(distinct[i] - distinct[i - 1]);
    steps[step] = steps[step].asInt() + 1;
  }
  figures["first_number"] = distinct.empty() ? -1 : static_cast<Json::Int64>(distinct.front());
  figures["last_number"] = distinct.empty() ? -1 : static_cast<Json::Int64>(distinct.back());
  figures["steps"] = steps;
  figures["width"] = width;
  figures["height"] = height;
  figures["sizes"] = seen_sizes;
  double longest_gap_ms = 0;
  // Goes by every frame after the lead-in, unreadable ones too, since they also arrived. Starting
  // one past the first leaves out the pause between the lead-in and the measured push.
  for (size_t i = lead_in + 1; i < times.size(); ++i)
    longest_gap_ms = std::max(longest_gap_ms, (times[i] - times[i - 1]) / 1e6);
  figures["longest_gap_ms"] = longest_gap_ms;
  const size_t measured = times.size() - lead_in;
  // Frames less one are the intervals: 31 frames over 1 s make 30 fps. A single frame has no span,
  // hence the 0.
  figures["fps"] = measured > 1 ? (measured - 1) / ((times.back() - times[lead_in]) / 1e9) : 0;
  figures["delay_ms"] = Spread(delays);
  // Without a number there is nothing to compare, so the figures made so far go back with the
  // reason and without psnr and ssim.
  if (numbers.empty()) {
    *why = "no received frame reads back a pushed number";
    return figures;
  }
  const std::string ours_path = scratch.Write(run.name + "_received.yuv", ours);
  const std::string theirs_path = scratch.Write(run.name + "_matched.yuv", theirs);
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string sent = std::to_string(run.width) + "x" + std::to_string(run.height);
  const std::string psnr_file = scratch.File(run.name + "_psnr.txt"),
                    ssim_file = scratch.File(run.name + "_ssim.txt");
  const SentRegion region = VisibleRegion(width, height, run.width, run.height);
  // Input 0 is the received pictures, input 1 the pushed ones. The pushed side is cropped to the
  // visible region and scaled to the received size, because psnr and ssim need two pictures of
  // equal size. A filter's output can be read once only, so each side is split for the two
  // measurements.
  const std::string graph = "[1]crop=" + std::to_string(region.width) + ":" +
                            std::to_string(region.height) + ":" + std::to_string(region.x) + ":" +
                            std::to_string(region.y) + ",scale=" + std::to_string(width) + ":" +
                            std::to_string(height) +
                            ":flags=bicubic[ref];[0]split[a][b];[ref]split[c][d];"
                            "[a][c]psnr=stats_file=" + psnr_file + "[p];[b][d]ssim=stats_file=" +
                            ssim_file + "[s]";
  // Raw video has no header, so each input is told its own size. Both results go to null outputs,
  // as the values wanted are in the stats files; mapping each one is what makes its filter run.
  const std::string output = RunTool(
      {"ffmpeg", "-nostdin", "-v", "error", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size,
       "-i", ours_path, "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", sent, "-i", theirs_path,
       "-filter_complex", graph, "-map", "[p]", "-f", "null", "-", "-map", "[s]", "-f", "null", "-"});
  const std::vector<double> psnr = StatsValues(psnr_file, "psnr_avg:");
  const std::vector<double> ssim = StatsValues(ssim_file, "All:");
  // A value short or over would put later ones beside the wrong number and delay.
  if (psnr.size() != numbers.size() || ssim.size() != numbers.size()) {
    *why = "ffmpeg measured " + std::to_string(psnr.size()) + " frames of " +
           std::to_string(numbers.size()) + ": " + output;
    return Json::Value();
  }
  figures["psnr_db"] = Spread(psnr);
  figures["ssim"] = Spread(ssim);
  figures["below_25db"] = static_cast<Json::Int64>(
      std::count_if(psnr.begin(), psnr.end(), [](double db) { return db < 25; }));
  // *frames is written at this point alone, so after an earlier return it still holds what the
  // caller had in it.
  if (frames) {
    *frames = Json::Value(Json::arrayValue);
    for (size_t i = 0; i < numbers.size(); ++i) {
      Json::Value frame;
      frame["number"] = static_cast<Json::Int64>(numbers[i]);
      frame["size"] = number_sizes[i];
      frame["psnr_db"] = psnr[i];
      frame["delay_ms"] = delays[i];
      frames->append(frame);
    }
  }
  return figures;
}

// Expects `frames` in arrival order, as VideoFigures leaves them. Both ends of the window belong
// to it; an empty window gives zeros, not null.
Json::Value WindowFigures(const Json::Value& frames, long first_number, long last_number,
                          double meant) {
  std::vector<long> distinct;
  std::vector<double> psnr;
  Json::Value sizes(Json::objectValue);
  // Starting at -1 lets number 0 come first without counting as out of order.
  long out_of_order = 0, last = -1;
  for (const Json::Value& frame : frames) {
    const long number = static_cast<long>(frame["number"].asInt64());
    if (number < first_number || number > last_number) continue;
    if (number <= last) ++out_of_order;
    // Drops only repeats that follow each other; the sort and unique below catch the others.
    if (number != last) distinct.push_back(number);
    last = number;
    psnr.push_back(frame["psnr_db"].asDouble());
    sizes[frame["size"].asString()] = sizes[frame["size"].asString()].asInt() + 1;
  }
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  Json::Value window;
  window["first_number"] = static_cast<Json::Int64>(first_number);
  window["last_number"] = static_cast<Json::Int64>(last_number);
  window["distinct"] = static_cast<Json::UInt64>(distinct.size());
  // With 50 frames meant and 45 different numbers seen this is 0.9. It passes 1 when more came
  // than were meant.
  window["of_meant"] = meant > 0 ? distinct.size() / meant : 0.0;
  window["out_of_order"] = static_cast<Json::Int64>(out_of_order);
  window["psnr_db"] = Spread(psnr);
  window["below_30db"] = static_cast<Json::Int64>(
      std::count_if(psnr.begin(), psnr.end(), [](double db) { return db < 30; }));
  window["sizes"] = sizes;
  return window;
}

Json::Value DecoderAgreement(const std::string& path) {
  Json::Value agreement;
  std::vector<std::string> theirs;
  Json::Value errors(Json::arrayValue);
  // With autoscale off ffmpeg hashes each picture at its own size, as the tool's pictures are
  // hashed below.
  std::istringstream lines(RunTool({"ffmpeg", "-nostdin", "-v", "error", "-f", "h264", "-i", path,
                                    "-autoscale", "0", "-fps_mode", "passthrough", "-f",
                                    "framemd5", "-"}));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t comma = line.rfind(',');
    // A picture's line is a comma-separated row that ends in its hash. One that starts with a
    // bracket, as ffmpeg's messages from a component do, is an error even if it has commas.
    if (line[0] == '[' || comma == std::string::npos)
      errors.append(line);
    else
      theirs.push_back(line.substr(line.find_first_not_of(' ', comma + 1)));
  }
  const std::string out = path + ".ours.yuv";
  std::istringstream ours_lines(RunTool({KIV_H264_DECODE, path, out}));
  const std::vector<uint8_t> file = ReadFileBytes(out);
  const std::string bytes(file.begin(), file.end());
  std::vector<std::string> ours;
  size_t offset = 0;
  for (std::string line; std::getline(ours_lines, line);) {
    int number = 0, width = 0, height = 0;
    // The tool's lines give each picture's size, which is needed to cut the file, where pictures
    // of different sizes follow each other without a mark.
    if (sscanf(line.c_str(), "%d %dx%d", &number, &width, &height) != 3) continue;
    const size_t size = I420Size(width, height);
    // Stops when the file ends before the picture a line announces, so a part of a picture is
    // never hashed.
    if (offset + size > bytes.size()) break;
    ours.push_back(Md5Hex(bytes.substr(offset, size)));
    offset += size;
  }
  long differing = 0;
  // Pairs by position, so one picture left out by a decoder makes those after it differ, and
  // surplus pictures show in the counts alone. Full agreement is therefore equal counts and 0
  // differing.
  for (size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) differing += ours[i] != theirs[i];
  agreement["ffmpeg_pictures"] = static_cast<Json::UInt64>(theirs.size());
  agreement["our_pictures"] = static_cast<Json::UInt64>(ours.size());
  agreement["differing"] = static_cast<Json::Int64>(differing);
  agreement["ffmpeg_errors"] = errors;
  return agreement;
}

}  // namespace kiv_test
