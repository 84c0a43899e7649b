// The SPS VUI rewriter over the fuzzer's bytes as an SPS payload. A
// rewritten SPS parses to the same state, and rewriting it again finds its
// VUI optimal.

#include <stdint.h>
#include <stdlib.h>

#include <optional>
#include <vector>

#include "webrtc/common_video/h264/sps_parser.h"
#include "webrtc/common_video/h264/sps_vui_rewriter.h"

namespace {

bool SameState(const webrtc::SpsParser::SpsState& a, const webrtc::SpsParser::SpsState& b) {
  return a.width == b.width && a.height == b.height && a.id == b.id &&
         a.max_num_ref_frames == b.max_num_ref_frames && a.pic_order_cnt_type == b.pic_order_cnt_type &&
         a.log2_max_frame_num_minus4 == b.log2_max_frame_num_minus4 &&
         a.frame_mbs_only_flag == b.frame_mbs_only_flag && a.chroma_array_type == b.chroma_array_type;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using webrtc::SpsVuiRewriter;
  std::optional<webrtc::SpsParser::SpsState> sps;
  std::vector<uint8_t> rewritten;
  const SpsVuiRewriter::ParseResult result =
      SpsVuiRewriter::ParseAndRewriteSps(data, size, &sps, &rewritten);
  if (result != SpsVuiRewriter::ParseResult::kVuiRewritten) {
    if (!rewritten.empty()) abort();
    return 0;
  }
  std::optional<webrtc::SpsParser::SpsState> again;
  std::vector<uint8_t> unchanged;
  if (SpsVuiRewriter::ParseAndRewriteSps(rewritten.data(), rewritten.size(), &again, &unchanged) !=
          SpsVuiRewriter::ParseResult::kVuiOk ||
      !unchanged.empty() || !again || !SameState(*sps, *again) || !again->vui_params_present) {
    abort();
  }
  return 0;
}
