#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_FEC_PROTECTION_PARAMS_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_FEC_PROTECTION_PARAMS_H_

namespace webrtc {

// Which table the XOR code takes its masks from: spread for random losses,
// or in overlapping pairs for bursts (blocks of at most 12 packets).
enum FecMaskType { kFecMaskRandom = 0, kFecMaskBursty = 1 };

// How strongly the video sender protects the next frames of one kind.
struct FecProtectionParams {
  int fec_rate = 0;  // 0-255: FEC packets per media packet x 256.
  int max_fec_frames = 1;
  FecMaskType fec_mask_type = kFecMaskRandom;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_FEC_PROTECTION_PARAMS_H_
