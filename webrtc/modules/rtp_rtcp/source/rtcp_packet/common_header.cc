/*
 * Decodes the 4-byte RTCP header and finds the bounds of its payload, so that a caller can step
 * through a compound packet with NextPacket. The checks run in an order that keeps each read
 * inside the buffer: header size, then payload size, then the padding byte. A failed Parse may
 * already have overwritten some fields, so they mean nothing after false.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace rtcp {
namespace {

constexpr uint8_t kVersion = 2;
constexpr uint8_t kPaddingBit = 0x20;

}  // namespace

bool CommonHeader::Parse(const uint8_t* buffer, size_t size) {
  if (size < kHeaderSizeBytes) {
    RTC_LOG(LS_VERBOSE) << "Too little data (" << size << " byte" << (size != 1 ? "s" : "")
                        << ") remaining in buffer to parse RTCP header (4 bytes).";
    return false;
  }
  const uint8_t version = buffer[0] >> 6;
  if (version != kVersion) {
    RTC_LOG(LS_VERBOSE) << "Invalid RTCP header: Version must be " << static_cast<int>(kVersion)
                        << " but was " << static_cast<int>(version);
    return false;
  }
  const bool has_padding = (buffer[0] & kPaddingBit) != 0;
  count_or_format_ = buffer[0] & 0x1F;
  packet_type_ = buffer[1];
  // The length field counts 32-bit words after the header: 0x0006 gives 24 bytes. The largest
  // value, 65535 words, still fits in 32 bits.
  payload_size_ = 4u * ((static_cast<uint32_t>(buffer[2]) << 8) | buffer[3]);
  payload_ = buffer + kHeaderSizeBytes;
  padding_size_ = 0;
  // Has to come before the padding step, which reads the last byte of the payload.
  if (size < kHeaderSizeBytes + payload_size_) {
    RTC_LOG(LS_VERBOSE) << "Buffer too small (" << size
                        << " bytes) to fit an RtcpPacket with a header and " << payload_size_
                        << " bytes.";
    return false;
  }
  if (has_padding) {
    if (payload_size_ == 0) {
      RTC_LOG(LS_VERBOSE) << "Invalid RTCP header: Padding bit set but 0 payload size specified.";
      return false;
    }
    // The last padding byte holds the padding's size, itself included, which is why zero is
    // refused.
    padding_size_ = payload_[payload_size_ - 1];
    if (padding_size_ == 0) {
      RTC_LOG(LS_VERBOSE) << "Invalid RTCP header: Padding bit set but 0 padding size specified.";
      return false;
    }
    if (padding_size_ > payload_size_) {
      RTC_LOG(LS_VERBOSE) << "Invalid RTCP header: Too many padding bytes ("
                          << static_cast<int>(padding_size_) << ") for a packet payload size of "
                          << payload_size_ << " bytes.";
      return false;
    }
    // With 8 payload bytes and 4 of padding, 4 are left. packet_size and NextPacket add the
    // padding back, so stepping on is unaffected.
    payload_size_ -= padding_size_;
  }
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
