#include "webrtc/modules/rtp_rtcp/source/rtp_sender_audio.h"

#include <strings.h>

#include <algorithm>
#include <utility>

#include "webrtc/modules/rtp_rtcp/include/paced_sender.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// A new telephone event starts this long after the previous one ended.
constexpr int64_t kMinDtmfGapMs = 50;
constexpr uint8_t kMaxAudioLevel = 127;
// The ranking flag is set for scores in this range.
constexpr float kMinRankingScore = 2.0f;
constexpr float kMaxRankingScore = 18.0f;
constexpr int kDtmfEndRepeats = 3;
constexpr size_t kDtmfPayloadSize = 4;
constexpr size_t kDtmfPacketCapacity = 12 + 16;

}  // namespace

RTPSenderAudio::RTPSenderAudio(Clock* clock, RTPSender* rtp_sender, OrvaneAudioRed* audio_red,
                               const SendSideFlags& flags)
    : clock_(clock),
      rtp_sender_(rtp_sender),
      audio_red_(audio_red),
      h5_compatible_(flags.h5_compatible),
      red_accepted_(flags.red_accepted) {}

RTPSenderAudio::~RTPSenderAudio() = default;

bool RTPSenderAudio::RegisterAudioPayload(const std::string& name, int8_t payload_type,
                                          uint32_t frequency) {
  rtc::CritScope lock(&lock_);
  if (strncasecmp(name.c_str(), "cn", 2) == 0) {
    switch (frequency) {
      case 8000: cngnb_payload_type_ = payload_type; break;
      case 16000: cngwb_payload_type_ = payload_type; break;
      case 32000: cngswb_payload_type_ = payload_type; break;
      case 48000: cngfb_payload_type_ = payload_type; break;
      default: return false;
    }
    return true;
  }
  if (strncasecmp(name.c_str(), "telephone-event", 15) == 0) {
    dtmf_payload_type_ = payload_type;
    dtmf_payload_freq_ = frequency;
    return false;
  }
  return true;
}

bool RTPSenderAudio::IsComfortNoiseType(int8_t payload_type) const {
  return payload_type != -1 &&
         (payload_type == cngnb_payload_type_ || payload_type == cngwb_payload_type_ ||
          payload_type == cngswb_payload_type_ || payload_type == cngfb_payload_type_);
}

int32_t RTPSenderAudio::SendTelephoneEvent(uint8_t key, uint16_t time_ms, uint8_t level) {
  DtmfEvent event;
  {
    rtc::CritScope lock(&lock_);
    if (dtmf_payload_type_ < 0) return -1;
    event.payload_type = static_cast<uint8_t>(dtmf_payload_type_);
  }
  event.key = key;
  event.duration_ms = time_ms;
  event.level = level;
  return dtmf_queue_.AddEvent(event) ? 0 : -1;
}

int32_t RTPSenderAudio::SetAudioLevel(uint8_t level_dbov) {
  if (level_dbov > kMaxAudioLevel) return -1;
  rtc::CritScope lock(&lock_);
  audio_level_dbov_ = level_dbov;
  return 0;
}

int32_t RTPSenderAudio::SetAudioRankingLevel(uint8_t level, float score) {
  if (level > kMaxAudioLevel) return -1;
  rtc::CritScope lock(&lock_);
  audio_ranking_level_ = level;
  audio_ranking_score_ = score;
  return 0;
}

std::vector<std::unique_ptr<rtp::PacketToSend>> RTPSenderAudio::RepackForResend(
    std::vector<std::unique_ptr<rtp::PacketToSend>> packets) {
  // Without RED each packet goes again as it was sent: the RED sender's
  // history holds none of them, so its repacking would answer nothing.
  if (audio_red_ == nullptr || !SendsRed()) return packets;
  return audio_red_->RepackForResend(std::move(packets));
}

bool RTPSenderAudio::SendsRed() const {
  const bool h5 = h5_compatible_ != nullptr && h5_compatible_->load(std::memory_order_relaxed);
  const bool accepted = red_accepted_ == nullptr || red_accepted_->load(std::memory_order_relaxed);
  return !h5 && accepted;
}

bool RTPSenderAudio::PlayTelephoneEvent(FrameType frame_type, uint32_t rtp_timestamp,
                                        uint32_t frequency, bool* result) {
  bool ended = false;
  bool marker = false;
  uint32_t event_timestamp = 0;
  uint32_t duration = 0;
  {
    rtc::CritScope lock(&lock_);
    if (!dtmf_event_is_on_ && dtmf_queue_.HasPendingEvents() &&
        clock_->TimeInMilliseconds() - dtmf_time_last_sent_ > kMinDtmfGapMs &&
        dtmf_queue_.NextEvent(&dtmf_current_event_)) {
      dtmf_timestamp_ = rtp_timestamp;
      dtmf_length_samples_ = (frequency / 1000) * dtmf_current_event_.duration_ms;
      dtmf_event_is_on_ = true;
      dtmf_event_first_packet_sent_ = false;
    }
    if (!dtmf_event_is_on_) return false;
    *result = true;
    // Empty frames drive events while the encoder sends comfort noise.
    if (frame_type == kEmptyFrame &&
        rtp_timestamp - dtmf_timestamp_last_sent_ < frequency * kMinDtmfGapMs / 1000) {
      return true;
    }
    dtmf_timestamp_last_sent_ = rtp_timestamp;
    duration = rtp_timestamp - dtmf_timestamp_;
    if (duration < dtmf_length_samples_) {
      if (duration == 0) return true;
    } else {
      ended = true;
      dtmf_event_is_on_ = false;
      dtmf_time_last_sent_ = clock_->TimeInMilliseconds();
    }
    marker = !dtmf_event_first_packet_sent_;
    event_timestamp = dtmf_timestamp_;
    if (duration > 0xFFFF) {
      // Long events (RFC 4733 2.5.1.3) continue in a new segment.
      dtmf_timestamp_ = rtp_timestamp;
      dtmf_length_samples_ -= 0xFFFF;
    } else {
      dtmf_event_first_packet_sent_ = true;
    }
  }
  if (duration <= 0xFFFF) {
    *result = SendTelephoneEventPacket(ended, event_timestamp, static_cast<uint16_t>(duration),
                                       marker);
    return true;
  }
  SendTelephoneEventPacket(ended, event_timestamp, 0xFFFF, false);
  *result = SendTelephoneEventPacket(ended, rtp_timestamp,
                                     static_cast<uint16_t>((duration - 0xFFFF) % 0x10000), false);
  return true;
}

bool RTPSenderAudio::SendAudio(FrameType frame_type, int8_t payload_type, uint32_t rtp_timestamp,
                               const uint8_t* payload, size_t size) {
  uint8_t audio_level_dbov = 0;
  uint8_t ranking_level = 0;
  float ranking_score = 0;
  uint32_t dtmf_frequency = 0;
  {
    rtc::CritScope lock(&lock_);
    audio_level_dbov = audio_level_dbov_;
    ranking_level = audio_ranking_level_;
    ranking_score = audio_ranking_score_;
    dtmf_frequency = dtmf_payload_freq_;
  }
  bool dtmf_result = false;
  if (PlayTelephoneEvent(frame_type, rtp_timestamp, dtmf_frequency, &dtmf_result)) {
    return dtmf_result;
  }
  if (payload == nullptr || size == 0) return frame_type == kEmptyFrame;

  std::unique_ptr<rtp::PacketToSend> packet = rtp_sender_->AllocatePacket();
  packet->SetMarker(MarkerBit(frame_type, payload_type));
  packet->SetPayloadType(static_cast<uint8_t>(payload_type));
  packet->SetTimestamp(rtp_timestamp);
  packet->set_capture_time_ms(clock_->TimeInMilliseconds());
  packet->SetExtension<AudioLevel>(frame_type == kAudioFrameSpeech, audio_level_dbov);
  packet->SetExtension<AudioRankingLevel>(
      ranking_score >= kMinRankingScore && ranking_score <= kMaxRankingScore, ranking_level);
  MediaExtensionRecord record;
  const bool has_record = TakeMediaExtension(&record);
  if (has_record) packet->SetExtension<MediaExtensionData>(record.data);

  uint8_t* packet_payload = packet->AllocatePayload(size);
  if (packet_payload == nullptr) return false;
  std::copy(payload, payload + size, packet_payload);
  if (!rtp_sender_->AssignSequenceNumber(packet.get())) return false;

  if (SendsRed()) {
    if (audio_red_ == nullptr) {
      RTC_LOG(LS_ERROR) << "Audio RED: no RED sender was given: frame not sent.";
      return false;
    }
    if (!audio_red_->SendAudioRed(packet.get())) {
      // The RED sender could not build the packet (it logged why): the frame
      // is not sent, and its media extension record waits for the next one.
      if (has_record) {
        rtc::CritScope lock(&lock_);
        held_media_extension_ = record;
        has_held_media_extension_ = true;
      }
      return false;
    }
  }
  bool first = false;
  {
    rtc::CritScope lock(&lock_);
    last_payload_type_ = payload_type;
    first = !first_packet_sent_;
    first_packet_sent_ = true;
  }
  const bool sent = rtp_sender_->SendToNetwork(std::move(packet), 1, PacedSender::kHighPriority);
  if (first) RTC_LOG(LS_INFO) << "First audio RTP packet sent to pacer";
  return sent;
}

bool RTPSenderAudio::TakeMediaExtension(MediaExtensionRecord* record) {
  // A record is taken only for a packet that can carry it.
  if (!rtp_sender_->IsRtpHeaderExtensionRegistered(kRtpExtensionMediaExtensionData)) return false;
  {
    rtc::CritScope lock(&lock_);
    if (has_held_media_extension_) {
      *record = held_media_extension_;
      has_held_media_extension_ = false;
      return true;
    }
  }
  return MediaExtensionRingBuffer::Instance()->Read(record) == 1;
}

bool RTPSenderAudio::MarkerBit(FrameType frame_type, int8_t payload_type) {
  rtc::CritScope lock(&lock_);
  bool marker = false;
  if (payload_type == last_payload_type_) {
    if (frame_type == kAudioFrameCN) {
      inband_vad_active_ = true;
    } else {
      marker = inband_vad_active_;
      inband_vad_active_ = false;
    }
    return marker;
  }
  if (IsComfortNoiseType(payload_type)) return false;
  if (last_payload_type_ == -1) {
    if (frame_type == kAudioFrameCN) {
      inband_vad_active_ = true;
      return false;
    }
    return true;
  }
  if (frame_type == kAudioFrameCN) {
    inband_vad_active_ = true;
  } else {
    inband_vad_active_ = false;
  }
  return true;
}

bool RTPSenderAudio::SendTelephoneEventPacket(bool ended, uint32_t dtmf_timestamp,
                                              uint16_t duration, bool marker) {
  DtmfEvent event;
  {
    rtc::CritScope lock(&lock_);
    event = dtmf_current_event_;
  }
  const int sends = ended ? kDtmfEndRepeats : 1;
  bool result = true;
  for (int i = 0; i < sends && result; ++i) {
    std::unique_ptr<rtp::PacketToSend> packet(
        new rtp::PacketToSend(nullptr, kDtmfPacketCapacity));
    packet->SetPayloadType(event.payload_type);
    packet->SetMarker(marker);
    packet->SetSsrc(rtp_sender_->SSRC());
    packet->SetTimestamp(dtmf_timestamp);
    packet->set_capture_time_ms(clock_->TimeInMilliseconds());
    if (!rtp_sender_->AssignSequenceNumber(packet.get())) return false;
    uint8_t* payload = packet->AllocatePayload(kDtmfPayloadSize);
    payload[0] = event.key;
    payload[1] = static_cast<uint8_t>((ended ? 0x80 : 0x00) | (event.level & 0x3F));
    ByteWriter<uint16_t>::WriteBigEndian(payload + 2, duration);
    result = rtp_sender_->SendToNetwork(std::move(packet), 1, PacedSender::kHighPriority);
  }
  return result;
}

}  // namespace webrtc
