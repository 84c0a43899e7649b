/*
 * Keeps a map from payload type number to codec description and turns RTX packets back into the
 * media packets they carry. Registration fills the map; lookups search it under the lock and hand
 * out copies or plain numbers, so a result stays valid when another thread changes the table. The
 * RTX mapping is a separate map that RestoreRtxPacket consults once RTX has been enabled through
 * SetRtxSsrc or SetRtxPayloadType. Adding an entry or replacing the table also forgets the last
 * received types, because a number may now stand for another codec. Methods ending in Locked
 * expect the caller to hold crit_sect_.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_payload_registry.h"

#include <string.h>
#include <strings.h>

#include <string>

#include "webrtc/modules/audio_coding/codecs/format_conversion/audio_format_conversion.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

// Equal up to the first NUL or 32 bytes, whichever comes first, so "pcmu" matches "PCMU".
bool NameIs(const char* name, const char* other) {
  return strncasecmp(name, other, RtpPayload::kNameSize) == 0;
}

void CopyName(char (&to)[RtpPayload::kNameSize], const char* from, size_t from_size) {
  // The bound by `from_size` lets the source lack a terminator, and the 31 leaves room for one in
  // `to`: a 40-character name keeps its first 31 characters with the NUL at index 31.
  const size_t length = strnlen(from, std::min(from_size, RtpPayload::kNameSize - 1));
  memcpy(to, from, length);
  to[length] = '\0';
}

// The `audio` flag is tested first because a video entry holds only default audio fields. Bit rate
// and payload type do not take part: PCMU/8000/1 at 64000 bit/s matches an entry stored with rate
// 0.
bool SameAudio(const RtpPayload& payload, const CodecInst& codec) {
  return payload.audio && NameIs(payload.name, codec.plname) &&
         payload.type_specific.audio.frequency == codec.plfreq &&
         payload.type_specific.audio.channels == codec.channels;
}

RtpVideoCodecTypes RtpCodecKindOf(VideoCodecType type) {
  switch (type) {
    case kVideoCodecVP8:
      return kRtpVideoVp8;
    case kVideoCodecVP9:
      return kRtpVideoVp9;
    case kVideoCodecH264:
      return kRtpVideoH264;
    // RED and the FEC formats wrap or protect media rather than being a codec, so they get no
    // video kind, while an unlisted codec such as I420 falls through to generic.
    case kVideoCodecRED:
    case kVideoCodecULPFEC:
    case kVideoCodecRSFEC:
      return kRtpVideoNone;
    default:
      return kRtpVideoGeneric;
  }
}

}  // namespace

RTPPayloadRegistry::RTPPayloadRegistry() = default;
RTPPayloadRegistry::~RTPPayloadRegistry() = default;

// The marker bit adds 128 to the byte that holds the type: 64 becomes 192, and 72 to 79 become 200
// to 207. 71 and 80 stay usable.
bool RTPPayloadRegistry::IsInvalidReceivePayloadType(int payload_type) {
  return payload_type == 64 || (payload_type >= 72 && payload_type <= 79);
}

// After this the next NoteMediaPayloadType reports a change even for the number seen before.
// incoming_payload_type_ is left alone.
void RTPPayloadRegistry::ResetLastReceivedLocked() {
  last_received_payload_type_ = -1;
  last_received_media_payload_type_ = -1;
}

// Overwrites whatever the number held before, so callers decide beforehand whether it may be
// replaced. The rate is stored as 0 whatever the codec says.
void RTPPayloadRegistry::AddAudioLocked(int payload_type, const CodecInst& audio_codec) {
  RtpPayload payload;
  CopyName(payload.name, audio_codec.plname, sizeof(audio_codec.plname));
  payload.audio = true;
  payload.type_specific.audio.frequency = audio_codec.plfreq;
  payload.type_specific.audio.channels = audio_codec.channels;
  payload.type_specific.audio.rate = 0;
  payload_type_map_[payload_type] = payload;
}

int RTPPayloadRegistry::SetAudioReceivePayloads(const std::map<int, AudioSdpFormat>& codecs) {
  // Held for the whole replacement, so the packet thread finds either the old table or the new
  // one, not a half-filled one.
  rtc::CritScope lock(&crit_sect_);
  // Drops video entries too, so video codecs have to be registered after this call.
  payload_type_map_.clear();
  int result = 0;
  for (const auto& entry : codecs) {
    // A peer's SDP may name any rate and channel count: what the conversion
    // cannot take is refused here rather than at its fatal check.
    if (!CanConvertAudioSdpFormat(entry.second)) {
      RTC_LOG(LS_ERROR) << "Unsupported audio receive format for payload type " << entry.first
                        << ": " << entry.second;
      // One refused format does not stop the others: -1 can be returned with the remaining entries
      // in place.
      result = -1;
      continue;
    }
    AddAudioLocked(entry.first, AudioSdpFormatToCodecInst(entry.first, entry.second));
  }
  ResetLastReceivedLocked();
  return result;
}

int32_t RTPPayloadRegistry::RegisterReceivePayload(const CodecInst& audio_codec,
                                                   bool* created_new_payload) {
  *created_new_payload = false;
  const int payload_type = audio_codec.pltype;
  if (IsInvalidReceivePayloadType(payload_type)) {
    RTC_LOG(LS_ERROR) << "Can't register invalid receiver payload type: " << payload_type;
    return -1;
  }
  rtc::CritScope lock(&crit_sect_);
  const auto existing = payload_type_map_.find(payload_type);
  if (existing != payload_type_map_.end()) {
    // An identical registration returns before the reset below, so repeating a configuration keeps
    // the last received types.
    if (SameAudio(existing->second, audio_codec)) {
      existing->second.type_specific.audio.rate = 0;
      return 0;
    }
    RTC_LOG(LS_ERROR) << "Payload type already registered: " << payload_type;
    return -1;
  }
  // The same codec under another payload type moves to the new one.
  for (auto it = payload_type_map_.begin(); it != payload_type_map_.end(); ++it) {
    if (SameAudio(it->second, audio_codec)) {
      // The erase invalidates `it`, so the loop has to end here.
      payload_type_map_.erase(it);
      break;
    }
  }
  AddAudioLocked(payload_type, audio_codec);
  *created_new_payload = true;
  ResetLastReceivedLocked();
  return 0;
}

// Unlike audio, a video codec is not moved: the same one may sit under several payload types, for
// instance H264 once with packetization mode 0 and once with mode 1.
int32_t RTPPayloadRegistry::RegisterReceivePayload(const VideoCodecSettings& video_codec) {
  const int payload_type = video_codec.payload_type;
  if (IsInvalidReceivePayloadType(payload_type)) {
    RTC_LOG(LS_ERROR) << "Can't register invalid receiver payload type: " << payload_type;
    return -1;
  }
  const bool h264 = video_codec.codec_type == kVideoCodecH264;
  // Other codecs store mode 0, and the comparison below ignores the mode for them.
  const uint8_t mode = h264 ? video_codec.codec_specific.H264.packetization_mode : 0;
  rtc::CritScope lock(&crit_sect_);
  const auto existing = payload_type_map_.find(payload_type);
  if (existing != payload_type_map_.end()) {
    const RtpPayload& payload = existing->second;
    if (!payload.audio && NameIs(payload.name, video_codec.payload_name) &&
        (!h264 || payload.type_specific.video.h264_packetization_mode == mode)) {
      return 0;
    }
    RTC_LOG(LS_ERROR) << "Payload type already registered: " << payload_type;
    return -1;
  }
  RtpPayload payload;
  CopyName(payload.name, video_codec.payload_name, sizeof(video_codec.payload_name));
  payload.type_specific.video.video_codec_type = RtpCodecKindOf(video_codec.codec_type);
  payload.type_specific.video.h264_packetization_mode = mode;
  payload_type_map_[payload_type] = payload;
  RTC_LOG(LS_VERBOSE) << "RTPPayloadRegistry::RegisterReceivePayload plType " << payload_type
                      << " name " << payload.name << " type "
                      << static_cast<int>(payload.type_specific.video.video_codec_type);
  ResetLastReceivedLocked();
  return 0;
}

// Removing an unregistered type has no effect. The last received types and the RTX mapping stay as
// they are.
int32_t RTPPayloadRegistry::RemoveReceivePayload(int payload_type) {
  rtc::CritScope lock(&crit_sect_);
  payload_type_map_.erase(payload_type);
  return 0;
}

int32_t RTPPayloadRegistry::FindReceivePayloadType(const CodecInst& audio_codec,
                                                   int8_t* payload_type) const {
  rtc::CritScope lock(&crit_sect_);
  // The map is ordered by number, so the lowest matching type wins. The `pltype` of the query is
  // ignored, and `*payload_type` is not written when nothing matches.
  for (const auto& entry : payload_type_map_) {
    if (SameAudio(entry.second, audio_codec)) {
      *payload_type = static_cast<int8_t>(entry.first);
      return 0;
    }
  }
  return -1;
}

int32_t RTPPayloadRegistry::FindReceivePayloadType(const VideoCodecSettings& video_codec,
                                                   int8_t* payload_type) const {
  const bool h264 = video_codec.codec_type == kVideoCodecH264;
  rtc::CritScope lock(&crit_sect_);
  for (const auto& entry : payload_type_map_) {
    const RtpPayload& payload = entry.second;
    // Video is matched by name, not by codec type; the mode then separates H.264 variants.
    if (payload.audio || !NameIs(payload.name, video_codec.payload_name)) continue;
    if (h264 && payload.type_specific.video.h264_packetization_mode !=
                    video_codec.codec_specific.H264.packetization_mode) {
      continue;
    }
    *payload_type = static_cast<int8_t>(entry.first);
    return 0;
  }
  return -1;
}

std::optional<RtpPayload> RTPPayloadRegistry::PayloadTypeToPayload(uint8_t payload_type) const {
  rtc::CritScope lock(&crit_sect_);
  const auto it = payload_type_map_.find(payload_type);
  if (it == payload_type_map_.end()) return std::nullopt;
  // Returned by value, so the caller may use it after the lock is released and the entry erased.
  return it->second;
}

bool RTPPayloadRegistry::PayloadDetails(uint8_t payload_type, PayloadUnion* details) const {
  const std::optional<RtpPayload> payload = PayloadTypeToPayload(payload_type);
  if (!payload) return false;
  *details = payload->type_specific;
  return true;
}

int RTPPayloadRegistry::GetPayloadTypeFrequency(uint8_t payload_type) const {
  const std::optional<RtpPayload> payload = PayloadTypeToPayload(payload_type);
  if (!payload) return -1;
  // Entries registered through the video overload, RED and FEC included, report the 90 kHz video
  // clock.
  return payload->audio ? payload->type_specific.audio.frequency : 90000;
}

int8_t RTPPayloadRegistry::PayloadTypeForName(const char* name) const {
  rtc::CritScope lock(&crit_sect_);
  for (const auto& entry : payload_type_map_) {
    if (NameIs(entry.second.name, name)) return static_cast<int8_t>(entry.first);
  }
  return -1;
}

bool RTPPayloadRegistry::IsRed(const RtpHeaderInfo& header) const {
  rtc::CritScope lock(&crit_sect_);
  const auto it = payload_type_map_.find(header.payload_type);
  return it != payload_type_map_.end() && NameIs(it->second.name, "red");
}

// Decided by SSRC alone, without looking at the payload type. `rtx_` keeps the initial SSRC of 0
// from matching while RTX is off.
bool RTPPayloadRegistry::IsRtx(const RtpHeaderInfo& header) const {
  rtc::CritScope lock(&crit_sect_);
  return rtx_ && header.ssrc == ssrc_rtx_;
}

bool RTPPayloadRegistry::RtxEnabled() const {
  rtc::CritScope lock(&crit_sect_);
  return rtx_;
}

// This alone enables RTX, after which RestoreRtxPacket refuses payload types that have no mapping.
void RTPPayloadRegistry::SetRtxSsrc(uint32_t ssrc) {
  rtc::CritScope lock(&crit_sect_);
  ssrc_rtx_ = ssrc;
  rtx_ = true;
}

void RTPPayloadRegistry::SetRtxPayloadType(int payload_type, int associated_payload_type) {
  if (payload_type < 0) {
    RTC_LOG(LS_ERROR) << "Invalid RTX payload type: " << payload_type;
    return;
  }
  rtc::CritScope lock(&crit_sect_);
  rtx_payload_type_map_.emplace(payload_type, associated_payload_type);
  rtx_ = true;
}

// Cuts out the two bytes after the header that carry the original sequence number, then rewrites
// sequence number, SSRC and payload type. A 12-byte header, the 2 bytes and 160 of payload, 174 in
// all, become 172. A size refusal leaves `*packet_length` alone; a refusal for a missing mapping
// comes after it was reduced.
bool RTPPayloadRegistry::RestoreRtxPacket(uint8_t* restored, size_t restored_capacity,
                                          const uint8_t* packet, size_t* packet_length,
                                          uint32_t original_ssrc, const RtpHeaderInfo& header) {
  const size_t length = *packet_length;
  const size_t header_length = header.header_length;
  // With a 12-byte header and 4 padding bytes at least 18 bytes are needed; an empty payload is
  // accepted. This check also keeps the subtractions below from wrapping around.
  if (length < header_length + header.padding_length + 2) return false;
  // The header came from these bytes; the room is the caller's.
  if (length - 2 > restored_capacity) return false;

  const uint16_t original_sequence_number =
      ByteReader<uint16_t>::ReadBigEndian(packet + header_length);
  // One line an interval: a sender pads with old packets over RTX hundreds of
  // times a second.
  uint64_t passed_over = 0;
  if (restored_lines_.Due(&passed_over)) {
    RTC_LOG(LS_INFO) << " restore seq_num " << header.sequence_number << " -> orig_seq_num "
                     << original_sequence_number << " ssrc " << header.ssrc << " -> orig_ssrc "
                     << original_ssrc
                     << (passed_over ? " (" + std::to_string(passed_over) + " more since the last line)"
                                     : std::string());
  }
  memcpy(restored, packet, header_length);
  // Padding moves along with the payload, so the padding bit copied in the header still holds.
  memcpy(restored + header_length, packet + header_length + 2, length - header_length - 2);
  *packet_length = length - 2;
  // Must follow the header copy, which would overwrite both fields. In the fixed RTP header the
  // sequence number is at byte 2 and the SSRC at byte 8; the timestamp between them is kept.
  ByteWriter<uint16_t>::WriteBigEndian(restored + 2, original_sequence_number);
  ByteWriter<uint32_t>::WriteBigEndian(restored + 8, original_ssrc);

  rtc::CritScope lock(&crit_sect_);
  // With RTX off the packet is still returned, carrying the payload type it arrived with.
  if (!rtx_) return true;
  const auto mapped = rtx_payload_type_map_.find(header.payload_type);
  if (mapped == rtx_payload_type_map_.end()) {
    // insert() reports true only for a type not yet in the set, which limits the warning to one
    // per type.
    if (payload_types_with_suppressed_warnings_.insert(header.payload_type).second) {
      RTC_LOG(LS_WARNING) << "No RTX associated payload type mapping was available; not able to "
                             "restore original packet from RTX packet with payload type: "
                          << static_cast<int>(header.payload_type) << ". "
                          << "Suppressing further warnings for this payload type.";
    }
    return false;
  }
  // The mask keeps the mapped type out of the marker bit, which is then taken from the RTX packet:
  // type 96 with the marker gives 0x60 | 0x80 = 0xE0.
  restored[1] = static_cast<uint8_t>(mapped->second & 0x7F);
  if (header.marker) restored[1] |= 0x80;
  return true;
}

void RTPPayloadRegistry::NoteIncomingPayloadType(const RtpHeaderInfo& header) {
  // IsRtx takes and releases the lock itself before it is taken again below.
  if (IsRtx(header)) return;
  rtc::CritScope lock(&crit_sect_);
  incoming_payload_type_ = static_cast<int8_t>(header.payload_type);
}

bool RTPPayloadRegistry::NoteMediaPayloadType(int8_t media_payload_type) {
  // Comparison and store share one lock, so when two threads note the same new type only one of
  // them gets false.
  rtc::CritScope lock(&crit_sect_);
  if (last_received_media_payload_type_ == media_payload_type) return true;
  last_received_media_payload_type_ = media_payload_type;
  return false;
}

int8_t RTPPayloadRegistry::incoming_payload_type() const {
  rtc::CritScope lock(&crit_sect_);
  return incoming_payload_type_;
}

int8_t RTPPayloadRegistry::last_received_payload_type() const {
  rtc::CritScope lock(&crit_sect_);
  return last_received_payload_type_;
}

// Apart from the reset to -1, this is the only place that changes the value; the registry does not
// derive it from packets.
void RTPPayloadRegistry::set_last_received_payload_type(int8_t payload_type) {
  rtc::CritScope lock(&crit_sect_);
  last_received_payload_type_ = payload_type;
}

int8_t RTPPayloadRegistry::last_received_media_payload_type() const {
  rtc::CritScope lock(&crit_sect_);
  return last_received_media_payload_type_;
}

}  // namespace webrtc
