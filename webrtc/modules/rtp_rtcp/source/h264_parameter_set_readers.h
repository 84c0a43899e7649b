#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_H264_PARAMETER_SET_READERS_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_H264_PARAMETER_SET_READERS_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <vector>

#include "webrtc/common_video/h264/sps_parser.h"
#include "webrtc/common_video/h264/sps_vui_rewriter.h"

namespace webrtc {

// The SPS, PPS and slice-header readers the H.264 payload formats call, as
// one interface so that tests can script their answers. Each takes the
// escaped bytes after the NAL header byte unless it says otherwise.
class H264ParameterSetReaders {
 public:
  // SpsVuiRewriter, PpsIdParser and IsFirstMBOfSlice; lives for the process.
  static const H264ParameterSetReaders& Default();

  virtual ~H264ParameterSetReaders() = default;
  virtual SpsVuiRewriter::ParseResult ParseAndRewriteSps(const uint8_t* buffer, size_t length,
                                                         std::optional<SpsParser::SpsState>* sps,
                                                         std::vector<uint8_t>* destination) const = 0;
  virtual bool ParseSpsPpsIds(const uint8_t* data, size_t length, uint32_t* pps_id, uint32_t* sps_id) const = 0;
  virtual std::optional<uint32_t> ParsePpsIdFromSlice(const uint8_t* data, size_t length) const = 0;
  // `nalu` with its header byte.
  virtual bool IsFirstMBOfSlice(const uint8_t* nalu, size_t length) const = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_H264_PARAMETER_SET_READERS_H_
