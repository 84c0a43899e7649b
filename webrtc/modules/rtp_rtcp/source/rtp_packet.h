#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PACKET_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PACKET_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtp_extension_type.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/rtc_base/copyonwritebuffer.h"

namespace webrtc {

class Random;
class RtpHeaderExtensionMap;

namespace rtp {

// An RTP packet (RFC 3550) in its serialised form, with the fixed header
// fields and the place of every one-byte header extension (RFC 8285,
// ids 1-15) cached, so that a field or an extension value can be read or
// rewritten in place. Copies share the bytes until one of them writes.
//
// Building goes: fixed fields and CSRCs, then extensions (each id once),
// then the payload, then padding; adding to the header after a payload or
// padding is refused. Not locked: one thread owns a packet at a time.
class Packet {
 public:
  static constexpr size_t kFixedHeaderSize = 12;
  static constexpr size_t kDefaultCapacity = 1500;
  static constexpr size_t kMaxCsrcs = 15;
  static constexpr int kMaxExtensionId = 15;

  // A value inside the packet; {nullptr, 0} when absent.
  struct View {
    const uint8_t* data = nullptr;
    size_t size = 0;
  };

  // An empty packet: the 12-byte fixed header, version 2, all else zero.
  Packet();
  // Knows the extension types of `extensions` (none when null).
  explicit Packet(const RtpHeaderExtensionMap* extensions,
                  size_t capacity = kDefaultCapacity);
  Packet(const Packet&) = default;
  Packet& operator=(const Packet&) = default;
  virtual ~Packet();

  // Takes the extension types of `extensions` again; positions stay.
  void IdentifyExtensions(const RtpHeaderExtensionMap& extensions);

  // Reads and copies a packet; false, leaving the packet cleared, when it
  // is malformed.
  bool Parse(const uint8_t* buffer, size_t size);
  // Back to the empty packet; extension types are kept.
  void Clear();

  bool Marker() const { return marker_; }
  uint8_t PayloadType() const { return payload_type_; }
  uint16_t SequenceNumber() const { return sequence_number_; }
  uint32_t Timestamp() const { return timestamp_; }
  uint32_t Ssrc() const { return ssrc_; }
  std::vector<uint32_t> Csrcs() const;
  size_t HeadersSize() const { return payload_offset_; }
  size_t PayloadSize() const { return payload_size_; }
  size_t PaddingSize() const { return padding_size_; }
  size_t Size() const { return payload_offset_ + payload_size_ + padding_size_; }
  size_t Capacity() const { return buffer_.capacity(); }
  // The first byte; null without a buffer.
  const uint8_t* Data() const { return buffer_.cdata(); }
  View Payload() const;
  const rtc::CopyOnWriteBuffer& Buffer() const { return buffer_; }

  // The value of the first id (in id order) that carries `type`; {null, 0}
  // when that id holds no value.
  View FindExtensionEntry(RTPExtensionType type) const;
  // Fills every field of `header` this packet holds (see RtpHeaderInfo);
  // the payload clock rate is set to 0.
  void GetHeader(RtpHeaderInfo* header) const;

  void SetMarker(bool marker_bit);
  void SetPayloadType(uint8_t payload_type);
  void SetSequenceNumber(uint16_t sequence_number);
  void SetTimestamp(uint32_t timestamp);
  void SetSsrc(uint32_t ssrc);
  // False (logged) for more than 15 CSRCs or once an extension, payload or
  // padding exists.
  bool SetCsrcs(const std::vector<uint32_t>& csrcs);
  // Takes the header of `other` (fixed fields, CSRCs, extensions) with no
  // payload and no padding.
  void CopyHeaderFrom(const Packet& other);

  // Reserves `length` (1-16) bytes for extension `id` (1-15), or finds them
  // when the id holds a value of that length already; null (logged) on a
  // length mismatch, after the payload or padding, or when full. The value
  // bytes are not cleared.
  uint8_t* AllocateRawExtension(int id, size_t length);
  // As AllocateRawExtension for the first id that carries `type`; null
  // when no id does.
  uint8_t* AllocateExtension(RTPExtensionType type, size_t length);

  // Typed access with the classes of rtp_header_extensions.h.
  template <typename Extension>
  bool HasExtension() const {
    return FindExtensionEntry(Extension::kId).data != nullptr;
  }
  template <typename Extension, typename... Values>
  bool GetExtension(Values... values) const {
    const View value = FindExtensionEntry(Extension::kId);
    return value.data != nullptr && Extension::Parse(value.data, value.size, values...);
  }
  template <typename Extension, typename... Values>
  bool SetExtension(const Values&... values) {
    uint8_t* data = AllocateExtension(Extension::kId, Extension::ValueSize(values...));
    return data != nullptr && Extension::Write(data, values...);
  }
  // Reserves the value, zero-filled, to be written later.
  template <typename Extension>
  bool ReserveExtension() {
    uint8_t* data = AllocateExtension(Extension::kId, Extension::kValueSizeBytes);
    if (data == nullptr) return false;
    for (size_t i = 0; i < Extension::kValueSizeBytes; ++i) data[i] = 0;
    return true;
  }

  // A writable payload of `size` bytes, or null (logged) beyond the
  // capacity. Only while there is no padding.
  uint8_t* SetPayloadSize(size_t size);
  // As SetPayloadSize, starting from an empty payload.
  uint8_t* AllocatePayload(size_t size);
  // `size` padding bytes: size - 1 bytes from `random`, then the count; 0
  // removes the padding. False (logged) beyond the capacity.
  bool SetPadding(uint8_t size, Random* random);

 private:
  struct ExtensionInfo {
    int32_t type = kRtpExtensionNone;
    uint16_t offset = 0;  // Absolute; 0 when absent.
    uint8_t length = 0;
  };

  // Reads the header fields and extension places without copying.
  bool ParseBuffer(const uint8_t* buffer, size_t size);
  uint8_t* WriteAt(size_t offset) { return buffer_.data() + offset; }

  bool marker_ = false;
  uint8_t payload_type_ = 0;
  uint8_t padding_size_ = 0;
  uint16_t sequence_number_ = 0;
  uint32_t timestamp_ = 0;
  uint32_t ssrc_ = 0;
  size_t payload_offset_ = kFixedHeaderSize;
  size_t payload_size_ = 0;
  ExtensionInfo extension_entries_[kMaxExtensionId];
  uint16_t extensions_size_ = 0;
  rtc::CopyOnWriteBuffer buffer_;
};

}  // namespace rtp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PACKET_H_
