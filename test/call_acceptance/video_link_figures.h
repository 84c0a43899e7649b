#ifndef TEST_CALL_ACCEPTANCE_VIDEO_LINK_FIGURES_H_
#define TEST_CALL_ACCEPTANCE_VIDEO_LINK_FIGURES_H_

#include <stdint.h>

#include <string>
#include <vector>

#include <json/json.h>

#include "test/call_acceptance/video_figures.h"

namespace kiv_test {

// One step of the link's cap, as the forwarding stand-in prints it
// ("rate <kbit/s> <CLOCK_MONOTONIC ns> <wall seconds>").
struct RateStep {
  double kbps = 0;  // 0: no cap
  int64_t monotonic_ns = 0;
  double wall_s = 0;
};

// The steps in the stand-in's output, in order.
std::vector<RateStep> RateStepsOf(const std::string& standin_output);

// The wall seconds of a CLOCK_MONOTONIC instant (both clocks are the
// machine's, in every namespace).
double WallSecondsOf(int64_t monotonic_ns);

// The CLOCK_MONOTONIC ns of the first frame in a push-times file, 0 when none.
int64_t FirstPushNs(const std::string& push_times);

// Every line holding `text` of a service's logs below `log_dir`, in order,
// with its wall seconds (the log's local time brought to UTC).
std::vector<std::pair<double, std::string>> ServiceLogLines(const std::string& log_dir,
                                                            const std::string& text);

// The H.264 encoder's target of a sender's camera stream (the stream whose
// encoder reports the largest picture), from its service's logs below
// `log_dir`: (wall seconds, bit/s) of every rate it was set to.
std::vector<std::pair<double, int>> CameraEncoderTargets(const std::string& log_dir);

// Per step: what `run`'s viewer received while it held (frames, fps,
// kbit/s of the access units, sizes: how many pictures of each "WxH"; the
// pictures of the run's H.264 recording in order) and the sender's encoder
// target over the step's second half (`targets`, from
// CameraEncoderTargets, with the one it held when the half began:
// target_kbps {min, median, max}). The last step
// ends with the last frame received.
Json::Value StepFigures(const VideoRun& run, const std::vector<RateStep>& steps,
                        const std::vector<std::pair<double, int>>& targets);

// What the stand-in's capture (--pcap, decrypted) shows of video repair
// and feedback, each way: nack/pli/fir_from_subscribers and _to_publishers
// (RTCP generic NACK, PLI, FIR), transport_feedback_to_publishers (the
// stand-in's own), per payload type the RTP packets publishers sent
// (published_by_payload_type: media, RED/FEC, RTX), and per SSRC the
// pictures (distinct RTP timestamps) published and forwarded
// (frames_by_ssrc).
Json::Value VideoRepairOnTheWire(const std::string& pcap);

}  // namespace kiv_test

#endif  // TEST_CALL_ACCEPTANCE_VIDEO_LINK_FIGURES_H_
