#ifndef TEST_CALL_ACCEPTANCE_VIDEO_FIGURES_H_
#define TEST_CALL_ACCEPTANCE_VIDEO_FIGURES_H_

#include <stdint.h>

#include <string>
#include <vector>

#include <json/json.h>

#include "test/support/sanitizer_profile.h"
#include "test/support/scoped_temp_dir.h"

namespace kiv_test {

// How many frames each application pushes (30 a second): 10 s, 4 s in a
// sanitized build.
constexpr int kCallVideoFrames = kSanitizedBuild ? 120 : 300;

// What one application pushed (frame_number_code.h's numbered pictures) and
// what the other received of it from OnVideoDataReceived (participant_app's
// streamvideo and recordvideo files).
struct VideoRun {
  std::string name;        // names the scratch files of its figures
  std::string pushed_raw;  // packed I420, frame i stamped i
  int width = 0;
  int height = 0;
  std::string push_times;      // "<index> <monotonic ns>" a pushed frame
  std::string received_raw;    // the received frames' bytes, one after another
  std::string received_index;  // "<monotonic ns> <bytes> <track> <user>" a received frame
  // True: the frames received before the first push are a lead-in (of an
  // earlier push of the pictures), decoded with the rest but left out, and
  // so is one received before the push reached its number (a late one of
  // the lead-in's).
  bool lead_in = false;
};

// The receive time (CLOCK_MONOTONIC ns) and size of each frame of a
// received index (VideoRun::received_index), in order.
void ReadReceivedIndex(const std::string& path, std::vector<int64_t>* times,
                       std::vector<size_t>* bytes);

// The figures of a run: form ("decoded": the observer got I420 pictures;
// "h264": access units, decoded here by ffmpeg), pushed, lead_in (frames of
// the lead-in, VideoRun::lead_in), received (frames whose number read back),
// unreadable, distinct, received_fraction (distinct / pushed), out_of_order
// (a number not above the one before), first_number, last_number and steps
// (how often each difference between consecutive distinct numbers occurs:
// where the missing frames are), width, height (the first picture's),
// sizes (how many pictures of each "WxH" arrived, the lead-in's too), fps
// (received frames over their span), longest_gap_ms, delay_ms {median, p95, max} (push call to
// observer, one CLOCK_MONOTONIC), psnr_db {min, median} and ssim {min,
// median} of each received frame against the pushed frame of its number
// (ffmpeg's psnr and ssim filters; the pushed frame cropped and rescaled by
// ffmpeg as the sender did when the received size differs), below_25db (frames under 25 dB).
// Null with the reason in *why when they could not be made. With `frames`,
// also each received frame whose number read back, in order: number, size
// "WxH" it arrived at, psnr_db, delay_ms.
Json::Value VideoFigures(const VideoRun& run, const ScopedTempDir& scratch, std::string* why,
                         Json::Value* frames = nullptr);

// The figures of the received `frames` (VideoFigures') numbered
// first_number..last_number: distinct, of_meant (distinct / `meant`, the
// frames the sender was meant to send of them), out_of_order, psnr_db {min,
// median, p95, max}, below_30db and sizes (frames of each "WxH").
Json::Value WindowFigures(const Json::Value& frames, long first_number, long last_number,
                          double meant);

// Whether ffmpeg and our decoder (the receiver's, as the decode tool runs
// it access unit by access unit) agree bit for bit on the H.264 elementary
// stream at `path`: ffmpeg_pictures, our_pictures, differing (pictures whose
// framemd5 differ, counted over the shorter list), ffmpeg_errors (ffmpeg's
// error lines). The pictures keep their own sizes.
Json::Value DecoderAgreement(const std::string& path);

}  // namespace kiv_test

#endif  // TEST_CALL_ACCEPTANCE_VIDEO_FIGURES_H_
