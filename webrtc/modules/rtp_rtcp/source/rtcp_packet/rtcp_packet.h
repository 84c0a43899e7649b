#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RTCP_PACKET_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RTCP_PACKET_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {
namespace rtcp {

// Receives each finished datagram while packets are written.
class PacketReadyCallback {
 public:
  virtual void OnPacketReady(uint8_t* data, size_t length) = 0;

 protected:
  virtual ~PacketReadyCallback() = default;
};

// One RTCP packet that knows its length and writes itself into a caller's
// buffer. When the next packet does not fit, the bytes written so far go to
// the callback as one datagram and writing starts again at the buffer's
// beginning, so compounds of any length leave through a fixed buffer.
class RtcpPacket {
 public:
  virtual ~RtcpPacket() = default;

  // Bytes the packet occupies, header included; a multiple of 4.
  virtual size_t BlockLength() const = 0;
  // Writes the packet at `*index`, flushing through `callback` when full;
  // false when the packet cannot fit even an empty buffer.
  virtual bool Create(uint8_t* packet, size_t* index, size_t max_length,
                      PacketReadyCallback* callback) const = 0;

  // Writes into `buffer` and hands the last datagram to `callback`; false when
  // creation fails or writes nothing (the callback is then not called for it).
  bool BuildExternalBuffer(uint8_t* buffer, size_t max_length, PacketReadyCallback* callback) const;
  // The same with a buffer of its own of `max_length` bytes (at most 1500).
  bool Build(size_t max_length, PacketReadyCallback* callback) const;

 protected:
  static constexpr size_t kHeaderLength = 4;
  static constexpr size_t kMaxBuildLength = 1500;

  // Writes version 2, `count_or_format`, `packet_type` and `length_in_words`.
  static void CreateHeader(size_t count_or_format, uint8_t packet_type, size_t length_in_words,
                           uint8_t* buffer, size_t* index);
  // Hands a non-empty buffer to `callback` and restarts it; false when empty.
  static bool OnBufferFull(uint8_t* packet, size_t* index, PacketReadyCallback* callback);
  // The header's length field: words after the first.
  size_t HeaderLength() const { return (BlockLength() - kHeaderLength) / 4; }
  // Flushes until `BlockLength` fits at `*index`; false when it never can.
  bool MakeRoom(uint8_t* packet, size_t* index, size_t max_length, PacketReadyCallback* callback) const;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_RTCP_PACKET_H_
