/*
 * Reads RTP and RS-FEC headers from raw bytes into plain structs, and supplies shared do-nothing
 * listeners. Parse checks that each part fits before reading it, fills the fixed header, then
 * hands the extension block to ParseOneByteExtensionHeader, which uses the caller's map to turn
 * element ids into header fields. A bad element ends that walk without making Parse fail, whereas
 * a block that overruns the packet does fail it. The parser holds two pointers into the caller's
 * buffer and no copy, so the buffer must outlive it.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"

#include <strings.h>
#include <string.h>

#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_feedback.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension_map.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace RtpUtility {
namespace {

constexpr size_t kFixedHeaderSize = 12;
constexpr uint16_t kOneByteExtensionProfile = 0xBEDE;

// Lookups give an empty map or a null statistician, so callers still need their null check.
class NullReceiveStatistics : public RtpReceiveStatistics {
 public:
  void IncomingPacket(const RtpHeaderInfo&, size_t, bool) override {}
  void FecPacketReceived(const RtpHeaderInfo&, size_t) override {}
  StatisticianMap GetActiveStatisticians() const override { return StatisticianMap(); }
  StreamStatistician* GetStatistician(uint32_t) const override { return nullptr; }
  void SetMaxReorderingThreshold(int) override {}
  void RegisterRtcpStatisticsCallback(RtcpStatisticsCallback*) override {}
  void RegisterRtpStatisticsCallback(StreamDataCountersCallback*) override {}
};

class NullRtpFeedback : public RtpFeedback {
 public:
  int32_t OnInitializeDecoder(int8_t, const char*, int, size_t, uint32_t) override { return 0; }
  void OnIncomingSSRCChanged(uint32_t) override {}
  void OnIncomingCSRCChanged(uint32_t, bool) override {}
};

// Takes the whole second byte of a packet. 193 and 194 are left out although their neighbours 192
// and 195 are in.
bool IsRtcpPacketType(uint8_t type) {
  switch (type) {
    case 192:  // FIR.
    case 195:  // NACK.
    case 200:  // Sender report.
    case 201:  // Receiver report.
    case 202:  // SDES.
    case 203:  // BYE.
    case 204:  // APP.
    case 205:  // Transport feedback.
    case 206:  // Payload-specific feedback.
    case 207:  // Extended report.
      return true;
    default:
      return false;
  }
}

}  // namespace

bool StringCompare(const char* str1, const char* str2, size_t length) {
  return strncasecmp(str1, str2, length) == 0;
}

// Adding 3 and clearing the low two bits rounds up: 13 becomes 16, while 16 becomes 19 and drops
// back to 16.
size_t Word32Align(size_t size) { return (size + 3) & ~size_t{3}; }

// A null start ignores the length and makes both pointers null, so the range is empty and the
// length checks refuse it.
RtpHeaderParser::RtpHeaderParser(const uint8_t* rtp_data, size_t rtp_data_length)
    : begin_(rtp_data), end_(rtp_data ? rtp_data + rtp_data_length : nullptr) {}

bool RtpHeaderParser::IsRtcp() const {
  if (end_ - begin_ < 4) return false;
  const uint8_t version = begin_[0] >> 6;
  // The marker bit of an RTP packet is part of this byte, so a marked packet with payload type 72
  // reads as 0x80 | 72 = 200 and also answers true.
  return version == 2 && IsRtcpPacketType(begin_[1]);
}

bool RtpHeaderParser::Parse(RtpHeaderInfo* header,
                            const RtpHeaderExtensionMap* extension_map) const {
  const size_t length = end_ - begin_;
  // Up to the reset of the header below, a refusal leaves the caller's struct untouched; later
  // refusals leave it partly filled.
  if (length < kFixedHeaderSize || (begin_[0] >> 6) != 2) return false;
  const bool has_padding = (begin_[0] & 0x20) != 0;
  const bool has_extension = (begin_[0] & 0x10) != 0;
  const uint8_t csrc_count = begin_[0] & 0x0F;
  // The count has four bits, so the list ends at 72 bytes at most; a count of 3 gives 12 + 12 =
  // 24.
  const size_t csrc_end = kFixedHeaderSize + 4 * size_t{csrc_count};
  if (length < csrc_end) return false;

  // Every extension field starts absent; the receive path's clock rate stays.
  const int payload_type_frequency = header->payload_type_frequency;
  *header = RtpHeaderInfo();
  header->payload_type_frequency = payload_type_frequency;
  header->marker = (begin_[1] & 0x80) != 0;
  header->payload_type = begin_[1] & 0x7F;
  header->sequence_number = ByteReader<uint16_t>::ReadBigEndian(begin_ + 2);
  header->timestamp = ByteReader<uint32_t>::ReadBigEndian(begin_ + 4);
  header->ssrc = ByteReader<uint32_t>::ReadBigEndian(begin_ + 8);
  header->num_csrcs = csrc_count;
  for (size_t i = 0; i < csrc_count; ++i)
    header->arr_of_csrcs[i] = ByteReader<uint32_t>::ReadBigEndian(begin_ + kFixedHeaderSize + 4 * i);
  // The last byte of the packet holds the padding size. The length check above guarantees that
  // this byte exists.
  header->padding_length = has_padding ? *(end_ - 1) : 0;
  header->header_length = csrc_end;

  if (has_extension) {
    const uint8_t* block = begin_ + csrc_end;
    if (end_ - block < 4) return false;
    const uint16_t profile = ByteReader<uint16_t>::ReadBigEndian(block);
    // The block length is given in 32-bit words and leaves out the 4-byte block header: a field of
    // 2 means 8 bytes of elements.
    const size_t block_length = 4 * size_t{ByteReader<uint16_t>::ReadBigEndian(block + 2)};
    header->header_length += 4;
    if (static_cast<size_t>(end_ - block) < 4 + block_length) return false;
    if (profile == kOneByteExtensionProfile) {
      // The end pointer is passed before the start pointer. The walk returns nothing, so elements
      // read before a bad one are kept and Parse goes on.
      ParseOneByteExtensionHeader(header, extension_map, block + 4 + block_length, block + 4);
    }
    // Added for other profiles and without a map too, so header_length still leads to the payload.
    header->header_length += block_length;
  }
  // Header and padding must fit together: a 12-byte header with 2 bytes of padding needs 14, so a
  // 13-byte packet is refused.
  return header->header_length + header->padding_length <= length;
}

void RtpHeaderParser::ParseOneByteExtensionHeader(RtpHeaderInfo* header,
                                                  const RtpHeaderExtensionMap* extension_map,
                                                  const uint8_t* extension_end,
                                                  const uint8_t* start) const {
  if (!extension_map || start >= extension_end) return;
  const uint8_t* ptr = start;
  while (extension_end - ptr > 0) {
    // The high nibble is the id and the low nibble the data length minus one: 0x12 is id 1 with 3
    // data bytes.
    const int id = *ptr >> 4;
    const int len_nibble = *ptr & 0x0F;
    ++ptr;
    // Padding takes just this one byte, whatever its low nibble says.
    if (id == 0) continue;  // Padding.
    if (id == 15) {
      RTC_LOG(LS_VERBOSE) << "RTP extension header 15 encountered. Terminate parsing.";
      return;
    }
    const int len = len_nibble + 1;
    // Checked before any reader runs, so the readers are handed only lengths that lie inside the
    // block.
    if (extension_end - ptr < len) {
      RTC_LOG(LS_WARNING) << "Incorrect one-byte extension len: " << len
                          << ", bytes left in buffer: " << (extension_end - ptr);
      return;
    }
    const RTPExtensionType type = extension_map->GetType(id);
    // A type a reader refuses for its length ends the whole walk.
    auto wrong_length = [len_nibble](const char* text) {
      // Logs the raw nibble, one less than the data length: a 5-byte element is reported as 4.
      RTC_LOG(LS_WARNING) << text << len_nibble;
    };
    switch (type) {
      case kRtpExtensionNone:
        break;  // An id the map does not bind is skipped.
      case kRtpExtensionTransmissionTimeOffset:
        if (!TransmissionOffset::Parse(ptr, len, &header->transmission_time_offset)) {
          wrong_length("Incorrect transmission time offset len: ");
          return;
        }
        header->has_transmission_time_offset = true;
        break;
      case kRtpExtensionAudioLevel:
        if (!AudioLevel::Parse(ptr, len, &header->voice_activity, &header->audio_level)) {
          wrong_length("Incorrect audio level len: ");
          return;
        }
        header->has_audio_level = true;
        break;
      case kRtpExtensionAbsoluteSendTime:
        if (!AbsoluteSendTime::Parse(ptr, len, &header->absolute_send_time)) {
          wrong_length("Incorrect absolute send time len: ");
          return;
        }
        header->has_absolute_send_time = true;
        break;
      case kRtpExtensionVideoRotation:
        if (!VideoOrientation::Parse(ptr, len, &header->video_rotation)) {
          wrong_length("Incorrect coordination of video coordination len: ");
          return;
        }
        header->has_video_rotation = true;
        break;
      case kRtpExtensionTransportSequenceNumber:
        if (!TransportSequenceNumber::Parse(ptr, len, &header->transport_sequence_number)) {
          wrong_length("Incorrect transport sequence number len: ");
          return;
        }
        header->has_transport_sequence_number = true;
        break;
      case kRtpExtensionPlayoutDelay:
        // The length is tested here, not through the result of Parse. The delay has no flag of its
        // own in the header.
        if (len != PlayoutDelayLimits::kValueSizeBytes) {
          wrong_length("Incorrect playout delay len: ");
          return;
        }
        PlayoutDelayLimits::Parse(ptr, len, &header->playout_delay);
        break;
      case kRtpExtensionVideoContentType:
        if (len != VideoContentTypeExtension::kValueSizeBytes) {
          wrong_length("Incorrect video content type len: ");
          return;
        }
        // With the length already accepted, a value that Parse refuses only leaves the flag false,
        // and the walk continues.
        header->has_video_content_type =
            VideoContentTypeExtension::Parse(ptr, len, &header->video_content_type);
        break;
      case kRtpExtensionVideoTiming:
        if (!VideoTimingExtension::Parse(ptr, len, &header->video_timing)) {
          wrong_length("Incorrect video timing len: ");
          return;
        }
        header->has_video_timing = true;
        break;
      case kRtpExtensionRtpStreamId:
        // The result is not looked at, so a refused stream id does not end the walk.
        RtpStreamId::Parse(ptr, len, &header->stream_id);
        break;
      case kRtpExtensionRepairedRtpStreamId:
        RepairedRtpStreamId::Parse(ptr, len, &header->repaired_stream_id);
        break;
      case kRtpExtensionAudioRankingLevel:
        if (!AudioRankingLevel::Parse(ptr, len, &header->audio_ranking_flag,
                                      &header->audio_ranking_level)) {
          wrong_length("Incorrect audio ranking level len: ");
          return;
        }
        header->has_audio_ranking_level = true;
        break;
      case kRtpExtensionPictureId:
        if (!PictureIdExtension::Parse(ptr, len, &header->picture_id)) {
          wrong_length("Incorrect picture id len: ");
          return;
        }
        header->has_picture_id = true;
        break;
      case kRtpExtensionMediaExtensionData:
        if (!MediaExtensionData::Parse(ptr, len, header->media_extension_data)) {
          wrong_length("Incorrect extension media data len: ");
          return;
        }
        header->has_media_extension_data = true;
        break;
      case kRtpExtensionNumberOfExtensions:
        return;  // Past the last known type.
    }
    // Also steps over elements whose id is not bound, which keeps the walk in line with the next
    // element.
    ptr += len;
  }
}

bool ParseRsfecHeader(const uint8_t* data, const uint8_t* end, RsfecHeader* header) {
  // 8 bytes are the fixed 6 plus the short mask of 2, so the short branch below needs no check of
  // its own.
  if (data == nullptr || end == nullptr || end < data || end - data < 8) return false;
  *header = RsfecHeader();
  header->fec_count = data[0];
  header->fec_index = data[1];
  header->seq_base = ByteReader<uint16_t>::ReadBigEndian(data + 2);
  header->media_count = data[4];
  header->flags = data[5];
  const uint8_t* mask = data + RsfecHeader::kFixedSize;
  // The long mask raises the need to 6 + 48 = 54 bytes. A failure here returns with the fixed
  // fields already filled.
  if (header->flags & RsfecHeader::kLongMaskBit) {
    if (static_cast<size_t>(end - mask) < RsfecHeader::kLongMaskSize) return false;
    memcpy(header->mask, mask, RsfecHeader::kLongMaskSize);
  } else {
    // The other 46 mask bytes stay zero from the reset above.
    memcpy(header->mask, mask, RsfecHeader::kShortMaskSize);
  }
  // The casts make the counts print as numbers, since a uint8_t would be streamed as a character.
  RTC_LOG(LS_VERBOSE) << "fec raw packet count:" << static_cast<int>(header->fec_count) << "|"
                      << static_cast<int>(header->media_count) << "|"
                      << (header->flags & RsfecHeader::kSentCountMask);
  return true;
}

RtpReceiveStatistics* NullObjectReceiveStatistics() {
  // Only the pointer is static, so no destructor runs at exit and the object stays usable during
  // shutdown. Callers share it and must not delete it.
  static RtpReceiveStatistics* const statistics = new NullReceiveStatistics();
  return statistics;
}

RtpFeedback* NullObjectRtpFeedback() {
  static RtpFeedback* const feedback = new NullRtpFeedback();
  return feedback;
}

}  // namespace RtpUtility
}  // namespace webrtc
