#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_H264_TEST_READERS_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_H264_TEST_READERS_H_

#include <stdint.h>

#include <optional>
#include <vector>

#include "webrtc/modules/rtp_rtcp/source/h264_parameter_set_readers.h"

namespace webrtc {

// Parameter-set readers that answer what the test scripted and remember
// what they were given.
class ScriptedH264Readers : public H264ParameterSetReaders {
 public:
  SpsVuiRewriter::ParseResult ParseAndRewriteSps(const uint8_t* buffer, size_t length,
                                                 std::optional<SpsParser::SpsState>* sps,
                                                 std::vector<uint8_t>* destination) const override {
    sps_bodies.emplace_back(buffer, buffer + length);
    if (sps_result != SpsVuiRewriter::ParseResult::kFailure) *sps = sps_state;
    if (sps_result == SpsVuiRewriter::ParseResult::kVuiRewritten) {
      destination->insert(destination->end(), rewritten_sps_body.begin(), rewritten_sps_body.end());
    }
    return sps_result;
  }
  bool ParseSpsPpsIds(const uint8_t*, size_t, uint32_t* pps_id, uint32_t* sps_id) const override {
    if (!pps_ids) return false;
    *pps_id = pps_ids->first;
    *sps_id = pps_ids->second;
    return true;
  }
  std::optional<uint32_t> ParsePpsIdFromSlice(const uint8_t*, size_t) const override { return slice_pps_id; }
  bool IsFirstMBOfSlice(const uint8_t* nalu, size_t length) const override {
    first_mb_questions.emplace_back(nalu, nalu + length);
    return first_mb;
  }

  SpsVuiRewriter::ParseResult sps_result = SpsVuiRewriter::ParseResult::kVuiOk;
  SpsParser::SpsState sps_state;
  std::vector<uint8_t> rewritten_sps_body;
  std::optional<std::pair<uint32_t, uint32_t>> pps_ids{{0, 0}};
  std::optional<uint32_t> slice_pps_id = 0;
  bool first_mb = true;
  mutable std::vector<std::vector<uint8_t>> sps_bodies;
  mutable std::vector<std::vector<uint8_t>> first_mb_questions;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_H264_TEST_READERS_H_
