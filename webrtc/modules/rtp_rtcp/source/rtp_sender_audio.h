#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_SENDER_AUDIO_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_SENDER_AUDIO_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/api/media_extension_ring_buffer.h"
#include "webrtc/modules/rtp_rtcp/include/orvane_audio_red.h"
#include "webrtc/modules/rtp_rtcp/include/send_side_flags.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet_to_send.h"
#include "webrtc/modules/rtp_rtcp/source/telephone_event_queue.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

class Clock;
class RTPSender;

// Turns one encoded audio frame, or one step of a telephone event
// (RFC 4733), into an RTP packet of its RTP sender: the talk-spurt marker,
// the audio level, ranking level and media-extension header extensions,
// then the audio RED sender, which sends the frame in a RED packet or holds
// it for the next one. With the H5 flag, or when the peer's answer did not
// accept RED, every frame is its own packet and a NACK gets the packets as
// they were sent.
class RTPSenderAudio {
 public:
  enum FrameType { kEmptyFrame = 0, kAudioFrameSpeech = 1, kAudioFrameCN = 2 };

  // `rtp_sender` owns this; `audio_red` is borrowed and may be null when
  // only H5 mode is used; of `flags` the H5 and RED-accepted switches are
  // read (each may be null: H5 off, RED accepted).
  RTPSenderAudio(Clock* clock, RTPSender* rtp_sender, OrvaneAudioRed* audio_red,
                 const SendSideFlags& flags);
  ~RTPSenderAudio();
  RTPSenderAudio(const RTPSenderAudio&) = delete;
  RTPSenderAudio& operator=(const RTPSenderAudio&) = delete;

  // Remembers comfort-noise and telephone-event types; true when the RTP
  // sender is to keep a payload entry for the type.
  bool RegisterAudioPayload(const std::string& name, int8_t payload_type, uint32_t frequency);
  bool SendAudio(FrameType frame_type, int8_t payload_type, uint32_t rtp_timestamp,
                 const uint8_t* payload, size_t size);
  // 0, or -1 without a telephone-event payload type or with 20 waiting.
  int32_t SendTelephoneEvent(uint8_t key, uint16_t time_ms, uint8_t level);
  // 0, or -1 above 127 (the old value stays).
  int32_t SetAudioLevel(uint8_t level_dbov);
  int32_t SetAudioRankingLevel(uint8_t level, float score);
  std::vector<std::unique_ptr<rtp::PacketToSend>> RepackForResend(
      std::vector<std::unique_ptr<rtp::PacketToSend>> packets);

 private:
  bool SendTelephoneEventPacket(bool ended, uint32_t dtmf_timestamp, uint16_t duration,
                                bool marker);
  // Plays the current telephone event in place of the frame; true when the
  // frame was taken by it, with the result in `result`.
  bool PlayTelephoneEvent(FrameType frame_type, uint32_t rtp_timestamp, uint32_t frequency,
                          bool* result);
  bool MarkerBit(FrameType frame_type, int8_t payload_type);
  // Whether frames go in RED packets now.
  bool SendsRed() const;
  bool IsComfortNoiseType(int8_t payload_type) const RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  // The media-extension record for the next packet, if any.
  bool TakeMediaExtension(MediaExtensionRecord* record);

  Clock* const clock_;
  RTPSender* const rtp_sender_;
  OrvaneAudioRed* const audio_red_;
  const std::atomic<bool>* const h5_compatible_;
  const std::atomic<bool>* const red_accepted_;
  TelephoneEventQueue dtmf_queue_;

  rtc::CriticalSection lock_;
  int8_t dtmf_payload_type_ RTC_GUARDED_BY(lock_) = -1;
  uint32_t dtmf_payload_freq_ RTC_GUARDED_BY(lock_) = 8000;
  bool dtmf_event_is_on_ RTC_GUARDED_BY(lock_) = false;
  bool dtmf_event_first_packet_sent_ RTC_GUARDED_BY(lock_) = false;
  uint32_t dtmf_timestamp_ RTC_GUARDED_BY(lock_) = 0;
  uint32_t dtmf_length_samples_ RTC_GUARDED_BY(lock_) = 0;
  int64_t dtmf_time_last_sent_ RTC_GUARDED_BY(lock_) = 0;
  uint32_t dtmf_timestamp_last_sent_ RTC_GUARDED_BY(lock_) = 0;
  DtmfEvent dtmf_current_event_ RTC_GUARDED_BY(lock_);
  int8_t cngnb_payload_type_ RTC_GUARDED_BY(lock_) = -1;
  int8_t cngwb_payload_type_ RTC_GUARDED_BY(lock_) = -1;
  int8_t cngswb_payload_type_ RTC_GUARDED_BY(lock_) = -1;
  int8_t cngfb_payload_type_ RTC_GUARDED_BY(lock_) = -1;
  int8_t last_payload_type_ RTC_GUARDED_BY(lock_) = -1;
  bool inband_vad_active_ RTC_GUARDED_BY(lock_) = false;
  uint8_t audio_level_dbov_ RTC_GUARDED_BY(lock_) = 0;
  uint8_t audio_ranking_level_ RTC_GUARDED_BY(lock_) = 0;
  float audio_ranking_score_ RTC_GUARDED_BY(lock_) = 0;
  bool first_packet_sent_ RTC_GUARDED_BY(lock_) = false;
  // A record taken for a frame the RED sender could not build; the next packet
  // carries it before the ring's next one, so no message is lost or
  // reordered.
  bool has_held_media_extension_ RTC_GUARDED_BY(lock_) = false;
  MediaExtensionRecord held_media_extension_ RTC_GUARDED_BY(lock_) = {};
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_SENDER_AUDIO_H_
