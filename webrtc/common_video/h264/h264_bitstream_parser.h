#ifndef WEBRTC_COMMON_VIDEO_H264_H264_BITSTREAM_PARSER_H_
#define WEBRTC_COMMON_VIDEO_H264_H264_BITSTREAM_PARSER_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <vector>

#include "webrtc/common_video/h264/h264_common.h"
#include "webrtc/common_video/h264/pps_id_parser.h"
#include "webrtc/common_video/h264/sps_parser.h"

namespace webrtc {

// Follows an H.264 stream: keeps the latest SPS and PPS and reads each slice
// header up to slice_qp_delta, so that the QP of the last slice is known.
// Not thread-safe.
class H264BitstreamParser {
 public:
  enum class Result { kOk = 0, kInvalidStream = 1, kUnsupportedStream = 2 };

  H264BitstreamParser() = default;
  H264BitstreamParser(const H264BitstreamParser&) = delete;
  H264BitstreamParser& operator=(const H264BitstreamParser&) = delete;

  // Handles every NAL unit of the Annex B buffer in order.
  void ParseBitstream(const uint8_t* bitstream, size_t length);
  // 26 + pic_init_qp_minus26 + the last slice_qp_delta; false without a
  // parsed slice or when the sum lies outside 0..51.
  bool GetLastSliceQp(int* qp) const;

 private:
  void ParseSlice(const uint8_t* nalu, size_t length);
  // `nalu` includes its header byte.
  Result ParseNonParameterSetNalu(const uint8_t* nalu, size_t length,
                                  uint8_t nalu_type);
  // Reads the unescaped slice NAL unit (header byte included) up to
  // slice_qp_delta. `read_failed` tells a failed read from a refusal.
  Result ReadSliceHeader(const std::vector<uint8_t>& unescaped, uint8_t nalu_type,
                         bool log_failed_reads, bool* read_failed);

  std::optional<SpsParser::SpsState> sps_;
  std::optional<PpsIdParser::PpsState> pps_;
  std::optional<int32_t> last_slice_qp_delta_;
  // Reused from frame to frame: a stream's steady run of slices allocates
  // nothing once they hold its largest frame.
  std::vector<H264NaluIndex> nalu_indices_;
  std::vector<uint8_t> unescaped_;
};

}  // namespace webrtc

#endif  // WEBRTC_COMMON_VIDEO_H264_H264_BITSTREAM_PARSER_H_
