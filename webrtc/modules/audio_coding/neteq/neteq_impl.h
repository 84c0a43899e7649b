#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_NETEQ_IMPL_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_NETEQ_IMPL_H_

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "webrtc/modules/audio_coding/neteq/accelerate.h"
#include "webrtc/modules/audio_coding/neteq/audio_multi_vector.h"
#include "webrtc/modules/audio_coding/neteq/audio_packet_tracking.h"
#include "webrtc/modules/audio_coding/neteq/background_noise.h"
#include "webrtc/modules/audio_coding/neteq/buffer_level_filter.h"
#include "webrtc/modules/audio_coding/neteq/comfort_noise.h"
#include "webrtc/modules/audio_coding/neteq/decision_logic.h"
#include "webrtc/modules/audio_coding/neteq/decoder_database.h"
#include "webrtc/modules/audio_coding/neteq/delay_manager.h"
#include "webrtc/modules/audio_coding/neteq/delay_peak_detector.h"
#include "webrtc/modules/audio_coding/neteq/dtmf_buffer.h"
#include "webrtc/modules/audio_coding/neteq/dtmf_tone_generator.h"
#include "webrtc/modules/audio_coding/neteq/expand.h"
#include "webrtc/modules/audio_coding/neteq/merge.h"
#include "webrtc/modules/audio_coding/neteq/nack_tracker.h"
#include "webrtc/modules/audio_coding/neteq/neteq.h"
#include "webrtc/modules/audio_coding/neteq/neteq_rtcp.h"
#include "webrtc/modules/audio_coding/neteq/normal.h"
#include "webrtc/modules/audio_coding/neteq/packet.h"
#include "webrtc/modules/audio_coding/neteq/packet_buffer.h"
#include "webrtc/modules/audio_coding/neteq/post_decode_vad.h"
#include "webrtc/modules/audio_coding/neteq/preemptive_expand.h"
#include "webrtc/modules/audio_coding/neteq/random_vector.h"
#include "webrtc/modules/audio_coding/neteq/red_payload_splitter.h"
#include "webrtc/modules/audio_coding/neteq/statistics_calculator.h"
#include "webrtc/modules/audio_coding/neteq/sync_buffer.h"
#include "webrtc/modules/audio_coding/neteq/tick_timer.h"
#include "webrtc/modules/audio_coding/neteq/timestamp_scaler.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// The one jitter buffer: the insert path (RED split, DTMF, parsing, packet
// buffer, delay manager, NACK) and the 10 ms pull (decision, decode, the
// signal operation, sync buffer). Every operation holds one recursive lock.
class NetEqImpl : public NetEq {
 public:
  // The components NetEq owns; tests may hand in their own.
  struct Dependencies {
    Dependencies(const NetEqConfig& config, const rtc::scoped_refptr<AudioDecoderFactory>& decoder_factory);
    ~Dependencies();

    std::unique_ptr<TickTimer> tick_timer;
    std::unique_ptr<BufferLevelFilter> buffer_level_filter;
    std::unique_ptr<DecoderDatabase> decoder_database;
    std::unique_ptr<DelayPeakDetector> delay_peak_detector;
    std::unique_ptr<DelayManager> delay_manager;
    std::unique_ptr<DtmfBuffer> dtmf_buffer;
    std::unique_ptr<DtmfToneGenerator> dtmf_tone_generator;
    std::unique_ptr<NetEqPacketBuffer> packet_buffer;
    std::unique_ptr<RedPayloadSplitter> red_payload_splitter;
    std::unique_ptr<TimestampScaler> timestamp_scaler;
    std::unique_ptr<AccelerateFactory> accelerate_factory;
    std::unique_ptr<ExpandFactory> expand_factory;
    std::unique_ptr<PreemptiveExpandFactory> preemptive_expand_factory;
  };

  NetEqImpl(const NetEqConfig& config, Dependencies&& deps);
  ~NetEqImpl() override;
  NetEqImpl(const NetEqImpl&) = delete;
  NetEqImpl& operator=(const NetEqImpl&) = delete;

  int InsertPacket(const RtpHeaderInfo& rtp_header, const uint8_t* payload, size_t length,
                   uint32_t receive_timestamp) override;
  void InsertEmptyPacket(const RtpHeaderInfo& rtp_header) override;
  int GetAudio(AudioFrame* audio_frame, bool* muted) override;
  void SetCodecs(const std::map<int, AudioSdpFormat>& codecs) override;
  int RegisterPayloadType(AudioDecoderKind kind, const std::string& name, uint8_t rtp_payload_type) override;
  int RegisterExternalDecoder(AudioDecoder* decoder, AudioDecoderKind kind, const std::string& codec_name,
                              uint8_t rtp_payload_type) override;
  bool RegisterPayloadType(int rtp_payload_type, const AudioSdpFormat& audio_format) override;
  int RemovePayloadType(uint8_t rtp_payload_type) override;
  void RemoveAllPayloadTypes() override;
  bool SetMinimumDelay(int delay_ms) override;
  bool SetSyncDesiredDelay(int delay_ms) override;
  bool SetMaximumDelay(int delay_ms) override;
  int LeastRequiredDelayMs() const override;
  int TargetDelay() override;
  int CurrentDelayMs() const override;
  int FilteredCurrentDelayMs() const override;
  void SetPlayoutMode(int mode) override;
  int PlayoutMode() const override;
  int NetworkStatistics(NetEqNetworkStatistics* stats) override;
  void GetRtcpStatistics(RtcpStatistics* stats) override;
  void GetRtcpStatisticsNoReset(RtcpStatistics* stats) override;
  void EnableVad() override;
  void DisableVad() override;
  std::optional<uint32_t> GetPlayoutTimestamp() const override;
  int last_output_sample_rate_hz() const override;
  std::optional<CodecInst> GetDecoder(int payload_type) const override;
  std::optional<AudioSdpFormat> GetDecoderFormat(int payload_type) const override;
  void FlushBuffers() override;
  void PacketBufferStatistics(int* current_num_packets, int* max_num_packets) const override;
  void EnableNack(size_t max_nack_list_size) override;
  void DisableNack() override;
  std::vector<uint16_t> GetNackList(int64_t round_trip_time_ms) const override;
  bool NackPending() const override { return nack_pending_.load(); }
  std::vector<uint32_t> LastDecodedTimestamps() const override;
  int SyncBufferSizeMs() const override;

  // For tests: the pulls that ended in a decoder error.
  uint64_t decoder_error_pulls() const;

 protected:
  // A new expansion and merge for the rate and channel count.
  virtual void UpdatePlcComponents(int fs_hz, size_t channels) RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  virtual void CreateDecisionLogic() RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);

 private:
  static constexpr size_t kMaxOutputSamples = AudioFrame::kMaxDataSizeSamples;
  static constexpr size_t kDecodedBufferSamples = 5760;  // 120 ms at 48 kHz, per channel.
  static constexpr int64_t kNoPullMs = 2000;
  static constexpr size_t kNoPullMaxPackets = 50;

  // Insert path.
  int InsertPacketInternal(const RtpHeaderInfo& rtp_header, const uint8_t* payload, size_t length,
                           uint32_t receive_timestamp) RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  void SetSampleRateAndChannels(int fs_hz, size_t channels) RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  void LogPacketsIn(uint16_t main_sequence_number) const RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);

  // Output path.
  int GetAudioInternal(AudioFrame* audio_frame, bool* muted) RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  int GetDecision(Operations* operation, NetEqPacketList* packet_list, DtmfBuffer::DtmfEvent* dtmf_event, bool* play_dtmf)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  int ExtractPackets(size_t required_samples, NetEqPacketList* packet_list)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  int Decode(NetEqPacketList* packet_list, Operations* operation, int* decoded_length,
             AudioDecoder::SpeechType* speech_type) RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  int DecodeLoop(NetEqPacketList* packet_list, const Operations& operation, AudioDecoder* decoder,
                 int* decoded_length, AudioDecoder::SpeechType* speech_type)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  int DecodeCng(AudioDecoder* decoder, int* decoded_length, AudioDecoder::SpeechType* speech_type)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  void DoNormal(const int16_t* decoded_buffer, size_t decoded_length, AudioDecoder::SpeechType speech_type,
                bool play_dtmf) RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  void DoMerge(int16_t* decoded_buffer, size_t decoded_length, AudioDecoder::SpeechType speech_type,
               bool play_dtmf) RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  int DoExpand(bool play_dtmf) RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  int DoAccelerate(int16_t* decoded_buffer, size_t decoded_length, AudioDecoder::SpeechType speech_type,
                   bool play_dtmf, bool fast_accelerate) RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  int DoPreemptiveExpand(int16_t* decoded_buffer, size_t decoded_length, AudioDecoder::SpeechType speech_type,
                         bool play_dtmf) RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  int DoRfc3389Cng(NetEqPacketList* packet_list, bool play_dtmf) RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  void DoCodecInternalCng(const int16_t* decoded_buffer, size_t decoded_length)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  int DoDtmf(const DtmfBuffer::DtmfEvent& dtmf_event, bool* play_dtmf) RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  void DoAlternativePlc(bool increase_timestamp) RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  int DtmfOverdub(const DtmfBuffer::DtmfEvent& dtmf_event, size_t num_channels, int16_t* output)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  // Moves up to 30 ms of history in front of a short decoded block.
  size_t BorrowFromSyncBuffer(int16_t* decoded_buffer, size_t* decoded_length)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);
  // Counts a decoder error and logs the first of a burst.
  void NoteDecoderError(const char* text, int code) RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_sect_);

  mutable rtc::CriticalSection crit_sect_;
  const std::unique_ptr<TickTimer> tick_timer_ RTC_GUARDED_BY(crit_sect_);
  const std::unique_ptr<BufferLevelFilter> buffer_level_filter_ RTC_GUARDED_BY(crit_sect_);
  const std::unique_ptr<DecoderDatabase> decoder_database_ RTC_GUARDED_BY(crit_sect_);
  const std::unique_ptr<DelayManager> delay_manager_ RTC_GUARDED_BY(crit_sect_);
  const std::unique_ptr<DelayPeakDetector> delay_peak_detector_ RTC_GUARDED_BY(crit_sect_);
  const std::unique_ptr<DtmfBuffer> dtmf_buffer_ RTC_GUARDED_BY(crit_sect_);
  const std::unique_ptr<DtmfToneGenerator> dtmf_tone_generator_ RTC_GUARDED_BY(crit_sect_);
  const std::unique_ptr<NetEqPacketBuffer> packet_buffer_ RTC_GUARDED_BY(crit_sect_);
  const std::unique_ptr<RedPayloadSplitter> red_payload_splitter_ RTC_GUARDED_BY(crit_sect_);
  const std::unique_ptr<TimestampScaler> timestamp_scaler_ RTC_GUARDED_BY(crit_sect_);
  const std::unique_ptr<PostDecodeVad> vad_ RTC_GUARDED_BY(crit_sect_);
  const std::unique_ptr<ExpandFactory> expand_factory_ RTC_GUARDED_BY(crit_sect_);
  const std::unique_ptr<AccelerateFactory> accelerate_factory_ RTC_GUARDED_BY(crit_sect_);
  const std::unique_ptr<PreemptiveExpandFactory> preemptive_expand_factory_ RTC_GUARDED_BY(crit_sect_);

  std::unique_ptr<BackgroundNoise> background_noise_ RTC_GUARDED_BY(crit_sect_);
  std::unique_ptr<DecisionLogic> decision_logic_ RTC_GUARDED_BY(crit_sect_);
  std::unique_ptr<AudioMultiVector> algorithm_buffer_ RTC_GUARDED_BY(crit_sect_);
  std::unique_ptr<SyncBuffer> sync_buffer_ RTC_GUARDED_BY(crit_sect_);
  std::unique_ptr<Expand> expand_ RTC_GUARDED_BY(crit_sect_);
  std::unique_ptr<Normal> normal_ RTC_GUARDED_BY(crit_sect_);
  std::unique_ptr<Merge> merge_ RTC_GUARDED_BY(crit_sect_);
  std::unique_ptr<Accelerate> accelerate_ RTC_GUARDED_BY(crit_sect_);
  std::unique_ptr<PreemptiveExpand> preemptive_expand_ RTC_GUARDED_BY(crit_sect_);
  RandomVector random_vector_ RTC_GUARDED_BY(crit_sect_);
  std::unique_ptr<ComfortNoise> comfort_noise_ RTC_GUARDED_BY(crit_sect_);
  NetEqRtcp rtcp_ RTC_GUARDED_BY(crit_sect_);
  StatisticsCalculator stats_ RTC_GUARDED_BY(crit_sect_);

  int fs_hz_ RTC_GUARDED_BY(crit_sect_) = 8000;
  int fs_mult_ RTC_GUARDED_BY(crit_sect_) = 1;
  int last_output_sample_rate_hz_ RTC_GUARDED_BY(crit_sect_) = 8000;
  size_t output_size_samples_ RTC_GUARDED_BY(crit_sect_) = 80;
  size_t decoder_frame_length_ RTC_GUARDED_BY(crit_sect_) = 240;
  Modes last_mode_ RTC_GUARDED_BY(crit_sect_) = kModeNormal;
  Operations last_operation_ RTC_GUARDED_BY(crit_sect_) = kUndefined;
  std::unique_ptr<int16_t[]> mute_factor_array_ RTC_GUARDED_BY(crit_sect_);
  size_t decoded_buffer_length_ RTC_GUARDED_BY(crit_sect_) = kDecodedBufferSamples;
  std::unique_ptr<int16_t[]> decoded_buffer_ RTC_GUARDED_BY(crit_sect_);
  uint32_t playout_timestamp_ RTC_GUARDED_BY(crit_sect_) = 0;
  bool new_codec_ RTC_GUARDED_BY(crit_sect_) = false;
  uint32_t timestamp_ RTC_GUARDED_BY(crit_sect_) = 0;
  bool reset_decoder_ RTC_GUARDED_BY(crit_sect_) = false;
  std::optional<uint8_t> current_rtp_payload_type_ RTC_GUARDED_BY(crit_sect_);
  std::optional<uint8_t> current_cng_rtp_payload_type_ RTC_GUARDED_BY(crit_sect_);
  uint32_t ssrc_ RTC_GUARDED_BY(crit_sect_) = 0;
  bool first_packet_ RTC_GUARDED_BY(crit_sect_) = true;
  int background_noise_mode_ RTC_GUARDED_BY(crit_sect_);
  int playout_mode_ RTC_GUARDED_BY(crit_sect_);
  bool enable_fast_accelerate_ RTC_GUARDED_BY(crit_sect_);
  std::unique_ptr<NackTracker> nack_ RTC_GUARDED_BY(crit_sect_);
  bool nack_enabled_ RTC_GUARDED_BY(crit_sect_) = false;
  // Written under crit_sect_ (the NACK list not empty), read without it.
  mutable std::atomic<bool> nack_pending_{false};
  const bool enable_muted_state_;
  AudioFrame::VADActivity last_vad_activity_ RTC_GUARDED_BY(crit_sect_) = AudioFrame::kVadPassive;
  std::unique_ptr<TickTimer::Stopwatch> generated_noise_stopwatch_ RTC_GUARDED_BY(crit_sect_);
  std::vector<uint32_t> last_decoded_timestamps_ RTC_GUARDED_BY(crit_sect_);
  int64_t last_pull_ms_ RTC_GUARDED_BY(crit_sect_) = 0;
  int64_t saved_max_packets_ RTC_GUARDED_BY(crit_sect_) = 0;
  int last_decode_pitch_ RTC_GUARDED_BY(crit_sect_) = 0;
  std::shared_ptr<AudioPacketTracking> packet_tracking_ RTC_GUARDED_BY(crit_sect_);
  Clock* const clock_;
  // Trace-line state: the algorithm buffer's length of the last pull.
  size_t last_algorithm_length_ RTC_GUARDED_BY(crit_sect_) = 0;
  // Decoder errors: all counted, the first of each burst (until a frame
  // decodes again) logged.
  uint64_t decoder_error_pulls_ RTC_GUARDED_BY(crit_sect_) = 0;
  bool in_decoder_error_burst_ RTC_GUARDED_BY(crit_sect_) = false;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_NETEQ_IMPL_H_
