#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTP_FRAGMENTATION_HEADER_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTP_FRAGMENTATION_HEADER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

namespace webrtc {

// Where each fragment (NAL unit) of an encoded frame lies, as an encoder
// tells the packetizers.
class RTPFragmentationHeader {
 public:
  RTPFragmentationHeader() = default;
  RTPFragmentationHeader(const RTPFragmentationHeader&) = delete;
  RTPFragmentationHeader& operator=(const RTPFragmentationHeader&) = delete;

  // Grows every array to `size` entries (taken as 16 bits), keeping the old
  // entries and zeroing the new ones; never shrinks.
  void VerifyAndAllocateFragmentationHeader(size_t size);

  uint16_t fragmentation_count = 0;
  std::unique_ptr<size_t[]> fragmentation_offset;
  std::unique_ptr<size_t[]> fragmentation_length;
  std::unique_ptr<uint16_t[]> fragmentation_time_diff;
  std::unique_ptr<uint8_t[]> fragmentation_pl_type;
  // The send stream's layer of the track (0..3), sent as the picture id
  // extension's W field.
  uint8_t layer_index = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTP_FRAGMENTATION_HEADER_H_
