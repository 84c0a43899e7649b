#ifndef WEBRTC_MODULES_VIDEO_CODING_H264_SPROP_PARAMETER_SETS_H_
#define WEBRTC_MODULES_VIDEO_CODING_H264_SPROP_PARAMETER_SETS_H_

#include <stdint.h>

#include <string>
#include <vector>

namespace webrtc {

// Splits and decodes the SDP value "sprop-parameter-sets": an SPS and a PPS
// NAL unit in strict Base64, separated by a comma.
class H264SpropParameterSets {
 public:
  H264SpropParameterSets() = default;
  H264SpropParameterSets(const H264SpropParameterSets&) = delete;
  H264SpropParameterSets& operator=(const H264SpropParameterSets&) = delete;

  // False (logged) when the comma is missing, first or last, or either
  // part is not strict Base64.
  bool DecodeSprop(const std::string& sprop);
  const std::vector<uint8_t>& sps_nalu() const { return sps_; }
  const std::vector<uint8_t>& pps_nalu() const { return pps_; }

 private:
  std::vector<uint8_t> sps_;
  std::vector<uint8_t> pps_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_H264_SPROP_PARAMETER_SETS_H_
