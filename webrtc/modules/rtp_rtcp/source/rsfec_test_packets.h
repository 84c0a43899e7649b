#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_TEST_PACKETS_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_TEST_PACKETS_H_

// Packets for the RS-FEC tests: media RTP packets as the H.264 packetizer
// sends them (a 24-byte header carrying only the picture id, or a plain
// 12-byte header) and the receiver's feeding of the coder.

#include <stdint.h>
#include <string.h>

#include <list>
#include <memory>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/picture_id_info.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/modules/rtp_rtcp/source/rs_forward_error_correction.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {
namespace rsfec_test {

constexpr uint8_t kPictureIdExtensionId = 7;
constexpr int kMediaPayloadType = 96;
constexpr int kFecPayloadType = 100;
constexpr int kRedPayloadType = 101;
constexpr uint32_t kSsrc = 0x11223344;

struct MediaFields {
  uint16_t sequence_number;
  uint32_t timestamp = 9000;
  bool marker = false;
  size_t payload_size = 100;
  bool picture_id = true;
  uint8_t tid = 0;
  uint32_t ssrc = kSsrc;
  uint8_t w_value = 0;
};

// A media packet; the payload bytes follow from the sequence number.
inline std::vector<uint8_t> MediaPacket(const MediaFields& fields) {
  std::vector<uint8_t> p(fields.picture_id ? 24 : 12);
  p[0] = fields.picture_id ? 0x90 : 0x80;
  p[1] = static_cast<uint8_t>((fields.marker ? 0x80 : 0) | kMediaPayloadType);
  ByteWriter<uint16_t>::WriteBigEndian(&p[2], fields.sequence_number);
  ByteWriter<uint32_t>::WriteBigEndian(&p[4], fields.timestamp);
  ByteWriter<uint32_t>::WriteBigEndian(&p[8], fields.ssrc);
  if (fields.picture_id) {
    const uint8_t block[] = {0xBE, 0xDE, 0x00, 0x02, (kPictureIdExtensionId << 4) | 5};
    memcpy(&p[12], block, sizeof(block));
    PictureIdInfo info;
    info.picid = static_cast<uint16_t>(fields.timestamp / 3000 & 0x7FFF);
    info.has_tid = true;
    info.tid = fields.tid;
    info.w_value = fields.w_value;
    PictureIdExtension::Write(&p[17], info);
  }
  for (size_t i = 0; i < fields.payload_size; ++i)
    p.push_back(static_cast<uint8_t>(fields.sequence_number * 31 + i * 7 + (i >> 8)));
  return p;
}

// An RsfecPacket holding `bytes`, with one reference for its holder.
inline RsfecPacket* NewPacket(const std::vector<uint8_t>& bytes) {
  RsfecPacket* packet = new RsfecPacket();
  packet->Assign(bytes.data(), bytes.size());
  packet->AddRef();
  return packet;
}

// Owns the media packets of one block.
class MediaBlock {
 public:
  explicit MediaBlock(const std::vector<MediaFields>& fields_list) {
    for (const MediaFields& fields : fields_list) {
      bytes_.push_back(MediaPacket(fields));
      packets_.push_back(NewPacket(bytes_.back()));
    }
  }
  ~MediaBlock() {
    for (RsfecPacket* p : packets_)
      p->Release();
  }
  const std::list<RsfecPacket*>& packets() const { return packets_; }
  const std::vector<std::vector<uint8_t>>& bytes() const { return bytes_; }

 private:
  std::vector<std::vector<uint8_t>> bytes_;
  std::list<RsfecPacket*> packets_;
};

// Feeds a decoding coder as the RS-FEC receiver does: parses the RTP and
// RS-FEC headers, inserts, decodes the blocks touched, collects rebuilt
// packets.
class Receiver {
 public:
  Receiver() : parser_(RtpHeaderParser::Create()) {
    parser_->RegisterRtpHeaderExtension(kRtpExtensionPictureId, kPictureIdExtensionId);
    coder_.RegisterRtpHeaderExtension(kRtpExtensionPictureId, kPictureIdExtensionId);
    coder_.SetPayloadTypes(kRedPayloadType, kFecPayloadType);
  }
  ~Receiver() {
    for (RsfecPacket* p : recovered_)
      p->Release();
  }

  // The results of DecodeBlockIfNeeded for the blocks the packet touched;
  // empty when the packet was ignored or parses to nothing.
  std::vector<int> Insert(const uint8_t* bytes, size_t length) {
    std::vector<int> results;
    RtpHeaderInfo header;
    if (!parser_->Parse(bytes, length, &header))
      return results;
    RtpUtility::RsfecHeader fec_header;
    if (header.payload_type == kFecPayloadType &&
        !RtpUtility::ParseRsfecHeader(bytes + header.header_length, bytes + length, &fec_header))
      return results;
    std::vector<RecoveryInfo*> blocks;
    coder_.InsertPackets(header, fec_header, bytes, length, kFecPayloadType, &blocks);
    for (RecoveryInfo* block : blocks)
      results.push_back(coder_.DecodeBlockIfNeeded(nullptr, &lock_, &recovered_, block));
    coder_.DiscardOldPackets();
    return results;
  }
  std::vector<int> Insert(const std::vector<uint8_t>& bytes) {
    return Insert(bytes.data(), bytes.size());
  }
  std::vector<int> Insert(const RsfecPacket* packet) { return Insert(packet->data, packet->length); }

  // The rebuilt packets so far, oldest first.
  std::vector<std::vector<uint8_t>> Recovered() const {
    std::vector<std::vector<uint8_t>> out;
    for (const RsfecPacket* p : recovered_)
      out.emplace_back(p->data, p->data + p->length);
    return out;
  }
  RsForwardErrorCorrection& coder() { return coder_; }

 private:
  std::unique_ptr<RtpHeaderParser> parser_;
  RsForwardErrorCorrection coder_;
  rtc::CriticalSection lock_;
  std::list<RsfecPacket*> recovered_;
};

}  // namespace rsfec_test
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_TEST_PACKETS_H_
