#ifndef WEBRTC_MODULES_VIDEO_CODING_CODECS_H264_INCLUDE_H264_CODEC_SWITCHES_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODECS_H264_INCLUDE_H264_CODEC_SWITCHES_H_

#include <atomic>

namespace webrtc {

// The media side's copy of the server switches the H.264 encoder and
// decoder wrappers follow (the SDK core writes it when it applies its
// configuration). Read relaxed at each use: an encoder takes the values
// of the moment it initialises or codes a frame.
struct H264CodecSwitches {
  // 1: long-term references with receiver feedback.
  std::atomic<int> openh264_ltr{0};
  // The remote description offered "nack rpsi".
  std::atomic<bool> remote_nack_rpsi{false};
  // Bits of the encoder strategy.
  std::atomic<int> openh264_tlweights{0};
  std::atomic<bool> fix_spsppsid{false};
  std::atomic<bool> wrenlo_sccopt{false};
  std::atomic<bool> wrenlo_maxqp{false};
  std::atomic<bool> enable_cabac{false};
  // Screen content coding at the lowest QP.
  std::atomic<bool> openh264_scc{false};
  // The pre-processing profile, with the content-adaptive sharpening
  // (strength in percent) and the Bide filter it selects.
  std::atomic<int> pxf_params_profile{0};
  std::atomic<bool> pxf_cas_enabled{false};
  std::atomic<int> pxf_cas_strength_percent{0};
  std::atomic<bool> pxf_bide_enabled{false};
};

// The process's switches.
inline H264CodecSwitches& GetH264CodecSwitches() {
  static H264CodecSwitches switches;
  return switches;
}

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODECS_H264_INCLUDE_H264_CODEC_SWITCHES_H_
