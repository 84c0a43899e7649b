/*
 * Turns received audio packets into calls to the payload sink, apart from telephone events that it
 * consumes or rejects. Registration records the payload types of events and comfort noise, and
 * ParseRtpPacket later compares a packet's type with them to choose its path: padding only, event,
 * comfort noise, single RED block or speech. State shared by registration, parsing and the getters
 * is kept under crit_sect_, which is taken in short stretches and released before the sink is
 * called.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_audio.h"

#include <string.h>
#include <strings.h>

#include <algorithm>

#include "webrtc/modules/rtp_rtcp/source/rtp_packet_observer_slot.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/trace_event.h"

namespace webrtc {
namespace {

constexpr int kMediaExtensionDataType = 13;

}  // namespace

RTPReceiverAudio::RTPReceiverAudio(RtpPayloadSink* sink) : RTPReceiverStrategy(sink) {
  rtc::CritScope lock(&crit_sect_);
  last_payload_.audio = AudioPayload();
}

void RTPReceiverAudio::SetTelephoneEventForwardToDecoder(bool forward_to_decoder) {
  rtc::CritScope lock(&crit_sect_);
  telephone_event_forward_to_decoder_ = forward_to_decoder;
}

bool RTPReceiverAudio::TelephoneEventForwardToDecoder() const {
  rtc::CritScope lock(&crit_sect_);
  return telephone_event_forward_to_decoder_;
}

bool RTPReceiverAudio::TelephoneEventPayloadType(int8_t payload_type) const {
  rtc::CritScope lock(&crit_sect_);
  return telephone_event_payload_type_ == payload_type;
}

std::set<uint8_t> RTPReceiverAudio::ActiveTelephoneEvents() const {
  rtc::CritScope lock(&crit_sect_);
  return telephone_event_reported_;
}

// The caller holds crit_sect_. A slot not yet registered is -1, which matches none of the RTP
// payload types 0 to 127.
bool RTPReceiverAudio::CNGPayloadTypeLocked(int8_t payload_type) const {
  return payload_type == cng_nb_payload_type_ || payload_type == cng_wb_payload_type_ ||
         payload_type == cng_swb_payload_type_ || payload_type == cng_fb_payload_type_;
}

bool RTPReceiverAudio::ShouldDiscardChanges(int8_t payload_type) {
  rtc::CritScope lock(&crit_sect_);
  return payload_type == telephone_event_payload_type_ || CNGPayloadTypeLocked(payload_type);
}

// Comfort noise still reports its CSRC changes, unlike in ShouldDiscardChanges, where both kinds
// count. The lock is taken inside TelephoneEventPayloadType.
bool RTPReceiverAudio::ShouldReportCsrcChanges(uint8_t payload_type) const {
  return !TelephoneEventPayloadType(static_cast<int8_t>(payload_type));
}

void RTPReceiverAudio::OnNewPayloadTypeCreated(int payload_type, const char* payload_name,
                                               int frequency) {
  rtc::CritScope lock(&crit_sect_);
  // Both names are matched as prefixes and without regard to case, so "CN" and "cn" are the same.
  // A later registration of the same kind replaces the recorded type.
  if (strncasecmp(payload_name, "telephone-event", 15) == 0) {
    telephone_event_payload_type_ = static_cast<int8_t>(payload_type);
  }
  if (strncasecmp(payload_name, "cn", 2) == 0) {
    // Comfort noise has one payload type per clock rate. Any other rate leaves the four slots as
    // they were.
    switch (frequency) {
      case 8000:
        cng_nb_payload_type_ = static_cast<int8_t>(payload_type);
        break;
      case 16000:
        cng_wb_payload_type_ = static_cast<int8_t>(payload_type);
        break;
      case 32000:
        cng_swb_payload_type_ = static_cast<int8_t>(payload_type);
        break;
      case 48000:
        cng_fb_payload_type_ = static_cast<int8_t>(payload_type);
        break;
      default:
        break;
    }
  }
}

int32_t RTPReceiverAudio::InvokeOnInitializeDecoder(RtpReceiverFeedback* feedback,
                                                    int8_t payload_type,
                                                    const char* payload_name,
                                                    const PayloadUnion& specific) const {
  // Only -1 counts as a failure; any other result is reported as 0.
  if (feedback->OnInitializeDecoder(payload_type, payload_name, specific.audio.frequency,
                                    specific.audio.channels, specific.audio.rate) == -1) {
    RTC_LOG(LS_ERROR) << "Failed to create decoder for payload type: " << payload_name << "/"
                      << static_cast<int>(payload_type);
    return -1;
  }
  return 0;
}

// The caller's array needs room for the returned number of bytes. With a count of 0 it is left
// untouched.
int RTPReceiverAudio::Energy(uint8_t* array) const {
  rtc::CritScope lock(&crit_sect_);
  if (num_energy_ > 0) memcpy(array, current_remote_energy_, num_energy_);
  return num_energy_;
}

int32_t RTPReceiverAudio::ParseTelephoneEvents(const uint8_t* payload, size_t length,
                                               bool* forward) {
  // Each event block takes four bytes: the key first, then a byte whose top bit marks the end. A
  // payload of 44 bytes holds 11 blocks, of which the first 10 are read.
  if (length % 4 != 0) return -1;
  const size_t events = std::min(length / 4, kMaxEventsPerPacket);
  rtc::CritScope lock(&crit_sect_);
  for (size_t n = 0; n < events; ++n) {
    const uint8_t key = payload[4 * n];
    const bool end = (payload[4 * n + 1] & 0x80) != 0;
    // A key is added once however often its event is repeated, and removed at the first block with
    // the end bit. Further end blocks for it find no key and must not add it again, or the event
    // would seem to be still in progress.
    if (telephone_event_reported_.count(key)) {
      if (end) telephone_event_reported_.erase(key);
    } else if (!end) {
      telephone_event_reported_.insert(key);
    }
  }
  // Only DTMF keys (0-15) reach the decoder, and only when asked for.
  *forward = telephone_event_forward_to_decoder_ &&
             (telephone_event_reported_.empty() || *telephone_event_reported_.begin() <= 15);
  return 0;
}

int32_t RTPReceiverAudio::ParseRtpPacket(RtpReceivedHeader* rtp_header,
                                         const PayloadUnion& specific, bool is_red,
                                         const uint8_t* payload, size_t payload_length,
                                         int64_t /*timestamp_ms*/) {
  // A reference into rtp_header, so a payload type changed through it below is what the sink sees.
  RtpHeaderInfo& header = rtp_header->header;
  // Created on the first call and kept for the life of the process, so later packets share it.
  static const rtc::tracing::TraceCategory* const trace_category =
      new rtc::tracing::TraceCategory(kRtpTraceCategory);
  rtc::tracing::ScopedTraceEvent trace(
      *trace_category, "Audio::ParseRtp",
      rtc::tracing::TraceValue::Uint("seqnum", header.sequence_number),
      rtc::tracing::TraceValue::Uint("timestamp", header.timestamp));
  {
    rtc::CritScope lock(&crit_sect_);
    num_energy_ = header.num_csrcs;
    rtp_header->audio.num_energy = header.num_csrcs;
    if (num_energy_ > 0 && num_energy_ <= kRtpCsrcSize)
      memcpy(current_remote_energy_, rtp_header->audio.arr_of_energy, num_energy_);
    if (!first_packet_received_) {
      first_packet_received_ = true;
      RTC_LOG(LS_INFO) << "Received first audio RTP packet";
    }
  }
  if (header.has_media_extension_data) {
    NotifyRtpPacketObserver(header.media_extension_data, kMediaExtensionDataType,
                            RtpHeaderInfo::kMediaExtensionDataSize, header.ssrc);
  }
  // The padding is not the codec's: it never reaches the sink.
  const size_t data_length = payload_length - header.padding_length;
  if (data_length == 0) {
    rtp_header->frame_type = ReceivedFrameType::kEmptyFrame;
    rtp_header->audio.is_cng = false;
    // The sink is told about a packet of padding alone as well, and has to accept a null payload
    // of length 0.
    return sink_->OnReceivedPayloadData(nullptr, 0, *rtp_header);
  }

  const int8_t payload_type = static_cast<int8_t>(header.payload_type);
  bool telephone_event = TelephoneEventPayloadType(payload_type);
  if (telephone_event) {
    bool forward = false;
    if (ParseTelephoneEvents(payload, data_length, &forward) != 0) return -1;
    // The event was consumed, which is a success although the sink is not called. A forwarded
    // event goes on below and is delivered like any other payload.
    if (!forward) return 0;
  }
  bool cng = false;
  {
    rtc::CritScope lock(&crit_sect_);
    cng = CNGPayloadTypeLocked(payload_type);
  }
  rtp_header->frame_type =
      cng ? ReceivedFrameType::kAudioFrameCN : ReceivedFrameType::kAudioFrameSpeech;
  rtp_header->audio.is_cng = cng;

  // A clear top bit marks the last block header, so 0x6F means a single block of payload type 111
  // whose data starts at the next byte. If the bit is set, more blocks follow and the payload goes
  // on whole, headers included.
  if (is_red && !(payload[0] & 0x80)) {
    // One block: its header byte is the block's payload type.
    header.payload_type = payload[0];
    return sink_->OnReceivedPayloadData(payload + 1, data_length - 1, *rtp_header);
  }
  rtp_header->audio.channel = specific.audio.channels;
  return sink_->OnReceivedPayloadData(payload, data_length, *rtp_header);
}

}  // namespace webrtc
