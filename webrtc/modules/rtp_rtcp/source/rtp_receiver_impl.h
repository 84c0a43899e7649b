#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVER_IMPL_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVER_IMPL_H_

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "webrtc/api/rtpsource.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_payload_registry.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_audio.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_video.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// Takes each parsed incoming RTP packet of one remote stream: follows its
// SSRC, CSRCs and payload type, tells the owner when the decoder must be
// set up again, and passes the payload to the audio or video strategy,
// which hands it to the payload sink. Called on the packet thread and on
// configuration threads; its fields are under its lock, and feedback, sink
// and strategy calls are made outside it.
class RtpReceiverImpl {
 public:
  static constexpr int64_t kGetSourcesTimeoutMs = 10000;
  // Contributing sources kept for GetSources; a peer cycling through
  // sources never makes the lists longer.
  static constexpr size_t kMaxSourceRecords = 512;

  // `feedback` may be null: a feedback that does nothing is used.
  static std::unique_ptr<RtpReceiverImpl> CreateVideoReceiver(
      Clock* clock, RtpPayloadSink* sink, RtpReceiverFeedback* feedback,
      RTPPayloadRegistry* registry,
      RTPReceiverVideo::DepacketizerFactory depacketizer_factory = nullptr);
  static std::unique_ptr<RtpReceiverImpl> CreateAudioReceiver(Clock* clock, RtpPayloadSink* sink,
                                                              RtpReceiverFeedback* feedback,
                                                              RTPPayloadRegistry* registry);
  // Reports every current CSRC as removed.
  ~RtpReceiverImpl();
  RtpReceiverImpl(const RtpReceiverImpl&) = delete;
  RtpReceiverImpl& operator=(const RtpReceiverImpl&) = delete;

  int32_t RegisterReceivePayload(const CodecInst& audio_codec);
  int32_t RegisterReceivePayload(const VideoCodecSettings& video_codec);
  int32_t RemoveReceivePayload(int8_t payload_type);

  // True when the packet was taken (a packet without payload whose payload
  // type is unknown counts as a keep-alive). `payload_length` includes the
  // padding.
  bool IncomingRtpPacket(const RtpHeaderInfo& header, const uint8_t* payload,
                         size_t payload_length, PayloadUnion payload_specific, bool in_order);

  uint32_t SSRC() const;
  // The current CSRCs; their count.
  int32_t CSRCs(uint32_t array_of_csrc[kRtpCsrcSize]) const;
  int32_t Energy(uint8_t array_of_energy[kRtpCsrcSize]) const;
  // False before the first frame.
  bool Timestamp(uint32_t* timestamp) const;
  bool LastReceivedTimeMs(int64_t* receive_time_ms) const;
  // Newest first: the SSRCs, then the CSRCs, of the last 10 s.
  std::vector<RtpSource> GetSources() const;

  // The strategy, for the owner's telephone-event handling (audio only).
  RTPReceiverAudio* audio_strategy() const { return audio_; }

 private:
  RtpReceiverImpl(Clock* clock, RtpReceiverFeedback* feedback, RTPPayloadRegistry* registry,
                  std::unique_ptr<RTPReceiverStrategy> strategy, RTPReceiverAudio* audio);

  void CheckSSRCChanged(const RtpHeaderInfo& header);
  // 0 with `*is_red` and `*specific_payload` set, -1 for an unusable type.
  int32_t CheckPayloadChanged(const RtpHeaderInfo& header, uint8_t first_payload_byte,
                              bool* is_red, PayloadUnion* specific_payload);
  void CheckCSRC(const RtpHeaderInfo& header);
  void UpdateSources(const RtpHeaderInfo& header, int64_t now_ms)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtp_receiver_);
  void RemoveOutdatedSources(int64_t now_ms)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(critical_section_rtp_receiver_);

  Clock* const clock_;
  RTPPayloadRegistry* const rtp_payload_registry_;
  const std::unique_ptr<RTPReceiverStrategy> rtp_media_receiver_;
  RTPReceiverAudio* const audio_;  // The strategy when audio, else null.
  RtpReceiverFeedback* const cb_rtp_feedback_;

  rtc::CriticalSection critical_section_rtp_receiver_;
  uint32_t ssrc_ RTC_GUARDED_BY(critical_section_rtp_receiver_) = 0;
  uint8_t num_csrcs_ RTC_GUARDED_BY(critical_section_rtp_receiver_) = 0;
  uint32_t current_remote_csrc_[kRtpCsrcSize] RTC_GUARDED_BY(critical_section_rtp_receiver_) = {};
  uint32_t last_received_timestamp_ RTC_GUARDED_BY(critical_section_rtp_receiver_) = 0;
  int64_t last_received_frame_time_ms_ RTC_GUARDED_BY(critical_section_rtp_receiver_) = -1;
  uint16_t last_received_sequence_number_ RTC_GUARDED_BY(critical_section_rtp_receiver_) = 0;
  int64_t last_receive_time_ RTC_GUARDED_BY(critical_section_rtp_receiver_) = 0;
  size_t last_received_payload_length_ RTC_GUARDED_BY(critical_section_rtp_receiver_) = 0;

  std::list<RtpSource> csrc_sources_ RTC_GUARDED_BY(critical_section_rtp_receiver_);
  std::unordered_map<uint32_t, std::list<RtpSource>::iterator> iterator_by_csrc_
      RTC_GUARDED_BY(critical_section_rtp_receiver_);
  std::list<RtpSource> ssrc_sources_ RTC_GUARDED_BY(critical_section_rtp_receiver_);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVER_IMPL_H_
