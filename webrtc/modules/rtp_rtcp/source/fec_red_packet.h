#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_FEC_RED_PACKET_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_FEC_RED_PACKET_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

namespace webrtc {

// An RTP packet carrying one RED (RFC 2198) block: the RTP header, one RED
// header byte naming the block's payload type (F bit 0), the block. Its
// length is its capacity, fixed at construction.
class FecRedPacket {
 public:
  explicit FecRedPacket(size_t capacity);
  FecRedPacket(const FecRedPacket&) = delete;
  FecRedPacket& operator=(const FecRedPacket&) = delete;

  // Copies `header_length` header bytes, sets the RED payload type (the
  // marker bit is kept) and the RED header byte; false (unchanged) when
  // header and RED byte do not fit.
  bool CreateHeader(const uint8_t* rtp_header, size_t header_length, int red_payload_type,
                    int block_payload_type);
  // Copies the block after the header; false (unchanged) when it does not fit.
  bool AssignPayload(const uint8_t* payload, size_t length);
  void ClearMarkerBit();

  uint8_t* data() const { return data_.get(); }
  size_t length() const { return capacity_; }
  size_t header_length() const { return header_length_; }

 private:
  const std::unique_ptr<uint8_t[]> data_;
  const size_t capacity_;
  size_t header_length_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_FEC_RED_PACKET_H_
