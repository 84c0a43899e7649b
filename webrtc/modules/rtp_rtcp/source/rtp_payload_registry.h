#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PAYLOAD_REGISTRY_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PAYLOAD_REGISTRY_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <optional>
#include <set>

#include "webrtc/api/audio_codecs/audio_sdp_format.h"
#include "webrtc/modules/audio_coding/acm2/codec_inst.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_payload.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/log_summary.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

// The receive side's table of payload types: the codec each type carries,
// which type is RED, and how RTX (RFC 4588) types map back to media types.
// Turns an RTX packet back into its original. Every operation takes the
// registry's lock; shared by the packet thread and the stream's
// configuration calls.
class RTPPayloadRegistry {
 public:
  RTPPayloadRegistry();
  ~RTPPayloadRegistry();
  RTPPayloadRegistry(const RTPPayloadRegistry&) = delete;
  RTPPayloadRegistry& operator=(const RTPPayloadRegistry&) = delete;

  // Replaces the table with these audio payloads. A format the conversion
  // table does not cover (negotiated by a peer) is logged and left out:
  // -1 when one was, else 0.
  int SetAudioReceivePayloads(const std::map<int, AudioSdpFormat>& codecs);
  // 0 when registered or already registered identically (then nothing is
  // created); -1 for an invalid or taken payload type.
  int32_t RegisterReceivePayload(const CodecInst& audio_codec, bool* created_new_payload);
  int32_t RegisterReceivePayload(const VideoCodecSettings& video_codec);
  // Always 0.
  int32_t RemoveReceivePayload(int payload_type);
  // 0 with the first matching audio (name, frequency, channels) or video
  // (name, H.264 packetization mode) payload type; -1 when none.
  int32_t FindReceivePayloadType(const CodecInst& audio_codec, int8_t* payload_type) const;
  int32_t FindReceivePayloadType(const VideoCodecSettings& video_codec,
                                 int8_t* payload_type) const;

  std::optional<RtpPayload> PayloadTypeToPayload(uint8_t payload_type) const;
  // The media-specific part of a registered payload type; false when none.
  bool PayloadDetails(uint8_t payload_type, PayloadUnion* details) const;
  // The clock rate in Hz: the audio frequency, 90000 for video, -1 unknown.
  int GetPayloadTypeFrequency(uint8_t payload_type) const;
  // The lowest payload type registered under `name` (ignoring case), or -1.
  int8_t PayloadTypeForName(const char* name) const;

  bool IsRed(const RtpHeaderInfo& header) const;
  bool IsRtx(const RtpHeaderInfo& header) const;
  bool IsEncapsulated(const RtpHeaderInfo& header) const { return IsRed(header) || IsRtx(header); }
  bool RtxEnabled() const;
  void SetRtxSsrc(uint32_t ssrc);
  // Maps an RTX payload type to its media type; a type already mapped keeps
  // its first media type.
  void SetRtxPayloadType(int payload_type, int associated_payload_type);

  // Writes the original of the RTX packet `packet` of `*packet_length`
  // bytes into `restored` (room for `restored_capacity` bytes) and sets
  // `*packet_length` to its size. False, with `restored` unusable, for a
  // packet too short to hold an original sequence number, too big for the
  // room, or of an RTX payload type without a media mapping.
  bool RestoreRtxPacket(uint8_t* restored, size_t restored_capacity, const uint8_t* packet,
                        size_t* packet_length, uint32_t original_ssrc,
                        const RtpHeaderInfo& header);

  // Remembers the payload type of a non-RTX packet.
  void NoteIncomingPayloadType(const RtpHeaderInfo& header);
  // True when `media_payload_type` is the last one noted; otherwise notes it.
  bool NoteMediaPayloadType(int8_t media_payload_type);
  int8_t incoming_payload_type() const;
  int8_t last_received_payload_type() const;
  void set_last_received_payload_type(int8_t payload_type);
  int8_t last_received_media_payload_type() const;

 private:
  // Types a marker bit would turn into RTCP packet types (192-207).
  static bool IsInvalidReceivePayloadType(int payload_type);
  void ResetLastReceivedLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  void AddAudioLocked(int payload_type, const CodecInst& audio_codec)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);

  rtc::CriticalSection crit_sect_;
  std::map<int, RtpPayload> payload_type_map_ RTC_GUARDED_BY(crit_sect_);
  int8_t incoming_payload_type_ RTC_GUARDED_BY(crit_sect_) = -1;
  int8_t last_received_payload_type_ RTC_GUARDED_BY(crit_sect_) = -1;
  int8_t last_received_media_payload_type_ RTC_GUARDED_BY(crit_sect_) = -1;
  bool rtx_ RTC_GUARDED_BY(crit_sect_) = false;
  uint32_t ssrc_rtx_ RTC_GUARDED_BY(crit_sect_) = 0;
  std::map<int, int> rtx_payload_type_map_ RTC_GUARDED_BY(crit_sect_);
  std::set<int> payload_types_with_suppressed_warnings_ RTC_GUARDED_BY(crit_sect_);
  rtc::LogSummary restored_lines_{10000};
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_PAYLOAD_REGISTRY_H_
