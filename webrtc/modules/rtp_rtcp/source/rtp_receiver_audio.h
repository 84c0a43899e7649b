/*
 * Declares the receiver strategy that sorts audio packets by payload type and remembers events in
 * progress between packets. OnNewPayloadTypeCreated has to record an event or comfort noise type
 * before ParseRtpPacket can recognise it. The fields are guarded by crit_sect_, which comes from
 * the base class.
 */
#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVER_AUDIO_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVER_AUDIO_H_

#include <stddef.h>
#include <stdint.h>

#include <set>

#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_strategy.h"

namespace webrtc {

// The audio half of an RTP receiver: telephone events (RFC 4733), comfort
// noise and single-block RED; everything else goes to the sink as speech.
class RTPReceiverAudio : public RTPReceiverStrategy {
 public:
  // Blocks beyond this number in one packet are ignored, not treated as an error.
  static constexpr size_t kMaxEventsPerPacket = 10;

  explicit RTPReceiverAudio(RtpPayloadSink* sink);

  // Telephone-event handler.
  void SetTelephoneEventForwardToDecoder(bool forward_to_decoder);
  bool TelephoneEventForwardToDecoder() const;
  bool TelephoneEventPayloadType(int8_t payload_type) const;
  // The keys of the events now in progress.
  std::set<uint8_t> ActiveTelephoneEvents() const;

  // Returns -1 for a malformed event, 0 for a consumed one, and otherwise what the sink returned.
  int32_t ParseRtpPacket(RtpReceivedHeader* rtp_header, const PayloadUnion& specific,
                         bool is_red, const uint8_t* payload, size_t payload_length,
                         int64_t timestamp_ms) override;
  bool ShouldDiscardChanges(int8_t payload_type) override;
  bool ShouldReportCsrcChanges(uint8_t payload_type) const override;
  void OnNewPayloadTypeCreated(int payload_type, const char* payload_name,
                               int frequency) override;
  int32_t InvokeOnInitializeDecoder(RtpReceiverFeedback* feedback, int8_t payload_type,
                                    const char* payload_name,
                                    const PayloadUnion& specific) const override;
  int Energy(uint8_t* array) const override;

 private:
  // Does not lock by itself, so that it can be used inside a scope that already holds crit_sect_.
  bool CNGPayloadTypeLocked(int8_t payload_type) const RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  // -1 for a malformed event payload; 0 when the packet was consumed.
  int32_t ParseTelephoneEvents(const uint8_t* payload, size_t length, bool* forward);

  // Here and in the four below, -1 means not registered.
  int8_t telephone_event_payload_type_ RTC_GUARDED_BY(crit_sect_) = -1;
  int8_t cng_nb_payload_type_ RTC_GUARDED_BY(crit_sect_) = -1;
  int8_t cng_wb_payload_type_ RTC_GUARDED_BY(crit_sect_) = -1;
  int8_t cng_swb_payload_type_ RTC_GUARDED_BY(crit_sect_) = -1;
  int8_t cng_fb_payload_type_ RTC_GUARDED_BY(crit_sect_) = -1;
  bool telephone_event_forward_to_decoder_ RTC_GUARDED_BY(crit_sect_) = false;
  // Ordered, so its first element is the lowest key in progress, which ParseTelephoneEvents
  // compares with 15.
  std::set<uint8_t> telephone_event_reported_ RTC_GUARDED_BY(crit_sect_);
  // The CSRC count of the latest packet, 0 if it had none.
  uint8_t num_energy_ RTC_GUARDED_BY(crit_sect_) = 0;
  uint8_t current_remote_energy_[kRtpCsrcSize] RTC_GUARDED_BY(crit_sect_) = {};
  bool first_packet_received_ RTC_GUARDED_BY(crit_sect_) = false;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVER_AUDIO_H_
