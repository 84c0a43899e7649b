#ifndef WEBRTC_COMMON_VIDEO_H264_SPS_VUI_REWRITER_H_
#define WEBRTC_COMMON_VIDEO_H264_SPS_VUI_REWRITER_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <vector>

#include "webrtc/common_video/h264/sps_parser.h"
#include "webrtc/rtc_base/log_summary.h"

namespace webrtc {

// Rewrites an H.264 SPS so that its VUI forbids frame reordering
// (max_num_reorder_frames 0, max_dec_frame_buffering = max_num_ref_frames),
// which lets decoders output every frame at once. Stateless.
class SpsVuiRewriter {
 public:
  enum class ParseResult { kFailure = 0, kPocOk = 1, kVuiOk = 2, kVuiRewritten = 3 };

  SpsVuiRewriter() = delete;

  // `buffer` is the escaped SPS payload after its NAL header byte. On every
  // result but kFailure `sps` receives the parsed state. Only kVuiRewritten
  // appends the rewritten, escaped payload to `destination` (required);
  // kPocOk (picture order count type 2 or more) and kVuiOk (the VUI already
  // forbids reordering) leave it untouched. kVuiOk logs a line, one an
  // interval through `optimal_vui_lines` when given: a sender may repeat its
  // SPS in every padding packet.
  static ParseResult ParseAndRewriteSps(const uint8_t* buffer, size_t length,
                                        std::optional<SpsParser::SpsState>* sps,
                                        std::vector<uint8_t>* destination,
                                        rtc::LogSummary* optimal_vui_lines = nullptr);
};

}  // namespace webrtc

#endif  // WEBRTC_COMMON_VIDEO_H264_SPS_VUI_REWRITER_H_
