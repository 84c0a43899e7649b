#ifndef WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_ACM_RECEIVER_H_
#define WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_ACM_RECEIVER_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/api/audio_codecs/audio_decoder.h"
#include "webrtc/api/audio_codecs/audio_sdp_format.h"
#include "webrtc/modules/audio_coding/acm2/codec_inst.h"
#include "webrtc/modules/audio_coding/acm2/module/acm_config.h"
#include "webrtc/modules/audio_coding/acm2/module/acm_resampler.h"
#include "webrtc/modules/audio_coding/acm2/module/voice_network_statistics.h"
#include "webrtc/modules/audio_coding/neteq/neteq.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {

// The receive half of the audio coding module: registers decoders in its
// jitter buffer, inserts received payloads and gives 10 ms of playout at
// the rate asked for. Insertion and pull may come from different threads.
class AcmReceiver {
 public:
  explicit AcmReceiver(const AcmConfig& config);
  // For tests: a receiver over a given jitter buffer.
  AcmReceiver(std::unique_ptr<NetEq> neteq, Clock* clock);
  ~AcmReceiver();
  AcmReceiver(const AcmReceiver&) = delete;
  AcmReceiver& operator=(const AcmReceiver&) = delete;

  // 0 when the payload was taken (or, comfort noise of a stereo stream,
  // dropped by rule); -1 for an unregistered type or a refusal.
  int InsertPacket(const RtpHeaderInfo& rtp_header, const uint8_t* payload, size_t length);
  // 10 ms at `desired_freq_hz` (-1: the jitter buffer's rate); 0 or -1.
  int GetAudio(int desired_freq_hz, AudioFrame* audio_frame, bool* muted);

  // Registers a built-in decoder by table row (or, row -1, the caller's
  // decoder); 0 or -1. Re-registering the same format changes nothing.
  int AddCodec(int acm_codec_id, uint8_t payload_type, size_t channels, int sample_rate_hz,
               AudioDecoder* audio_decoder, const std::string& name);
  bool AddCodec(int rtp_payload_type, const AudioSdpFormat& audio_format);
  void SetCodecs(const std::map<int, AudioSdpFormat>& codecs);
  int RemoveCodec(uint8_t payload_type);
  void RemoveAllCodecs();

  int SetMinimumDelay(int delay_ms);
  int SetSyncDesiredDelay(int delay_ms);
  int SetMaximumDelay(int delay_ms);
  // Minimum and sync-desired delay back to 0.
  void ResetInitialDelay();
  int LeastRequiredDelayMs() const;
  int FilteredCurrentDelay() const;
  std::optional<uint32_t> GetPlayoutTimestamp();
  void FlushBuffers();

  // 0 and the record of the last non-comfort-noise packet's decoder, else -1.
  int LastAudioCodec(CodecInst* codec) const;
  std::optional<AudioSdpFormat> LastAudioFormat() const;
  std::optional<int> LastPacketSampleRate() const;
  int LastOutputSampleRate() const;

  void GetNetworkStatistics(VoiceNetworkStatistics* statistics);
  void GetDecodingCallStatistics(AudioDecodingCallStats* stats) const;

  int EnableNack(size_t max_nack_list_size);
  void DisableNack();
  std::vector<uint16_t> GetNackList(int64_t round_trip_time_ms) const;
  // NetEq's NackPending: no lock taken.
  bool NackPending() const;

  NetEq* neteq() { return neteq_.get(); }

 private:
  rtc::CriticalSection crit_sect_;
  std::optional<CodecInst> last_audio_decoder_ RTC_GUARDED_BY(crit_sect_);
  std::optional<AudioSdpFormat> last_audio_format_ RTC_GUARDED_BY(crit_sect_);
  AcmResampler resampler_ RTC_GUARDED_BY(crit_sect_);
  // The previous output frame, to prime the resampler when it starts.
  std::unique_ptr<int16_t[]> last_audio_buffer_ RTC_GUARDED_BY(crit_sect_);
  AudioDecodingCallStats call_stats_ RTC_GUARDED_BY(crit_sect_);
  const std::unique_ptr<NetEq> neteq_;
  Clock* const clock_;
  bool resampled_last_output_frame_ RTC_GUARDED_BY(crit_sect_) = true;
  std::optional<int> last_packet_sample_rate_hz_ RTC_GUARDED_BY(crit_sect_);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_ACM_RECEIVER_H_
