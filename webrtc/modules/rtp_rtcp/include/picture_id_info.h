#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_PICTURE_ID_INFO_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_PICTURE_ID_INFO_H_

#include <stdint.h>

namespace webrtc {

// The value of the picture id header extension: which H.264 picture a
// packet belongs to, its temporal layer and reference, and the sender's own
// packet counter. A default record means "no picture id" and is written as
// picture id 0x7FFF with every flag clear.
struct PictureIdInfo {
  static constexpr uint16_t kNoPictureId = 0xFFFF;  // -1 as a 16-bit value.
  static constexpr uint8_t kNoValue = 0xFF;

  uint16_t picid = kNoPictureId;  // 15 bits when present.
  bool has_tid = false;
  uint8_t tid = kNoValue;  // 2 bits, meaningful when has_tid.
  bool has_rpicdelta = false;
  uint8_t rpicdelta = kNoValue;  // 4 bits, meaningful when has_rpicdelta.
  bool has_real_seq_num = false;
  uint16_t real_seq_num = 0;
  bool d_bit = false;
  bool e_bit = false;
  uint8_t w_value = 0;  // 2 bits.

  bool operator==(const PictureIdInfo& other) const;
  bool operator!=(const PictureIdInfo& other) const { return !(*this == other); }
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_PICTURE_ID_INFO_H_
