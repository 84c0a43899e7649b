#ifndef WEBRTC_VOICE_ENGINE_CHANNEL_H_
#define WEBRTC_VOICE_ENGINE_CHANNEL_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/api/call/transport.h"
#include "webrtc/common_audio/resampler/channel_push_resampler.h"
#include "webrtc/media/base/mediachannel.h"
#include "webrtc/modules/audio_conference_mixer/audio_conference_mixer.h"
#include "webrtc/modules/audio_processing/rms_level_meter.h"
#include "webrtc/modules/media_file/media_file_defines.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/include/send_side_observers.h"
#include "webrtc/modules/rtp_rtcp/source/audio_red_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/orvane_audio_red_impl.h"
#include "webrtc/modules/rtp_rtcp/source/received_packet_tracker.h"
#include "webrtc/modules/rtp_rtcp/source/remote_ntp_time_estimator.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_payload_registry.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_impl.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_interfaces.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module_process.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/log_summary.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/module.h"
#include "webrtc/system_wrappers/include/process_thread.h"
#include "webrtc/system_wrappers/include/rate_limiter.h"
#include "webrtc/system_wrappers/include/stream.h"
#include "webrtc/voice_engine/audio_level_meter.h"
#include "webrtc/voice_engine/capture_channel_list.h"
#include "webrtc/voice_engine/channel_audio_coding.h"
#include "webrtc/voice_engine/channel_forwarders.h"
#include "webrtc/voice_engine/file_player.h"
#include "webrtc/voice_engine/file_recorder.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/include/voe_rtp_rtcp.h"
#include "webrtc/voice_engine/voice_channel_owner.h"
#include "webrtc/voice_engine/voice_statistics.h"

namespace webrtc {

class AudioDeviceModuleImpl;
class OutputMixer;
class RtpModuleRouter;

namespace voe {

// The four state flags, read and written under the state lock.
struct ChannelStateFlags {
  bool output_file_playing = false;
  bool input_file_playing = false;
  bool playing = false;
  bool sending = false;
};

// One voice stream of the engine: it may send (10 ms capture frames are
// encoded on the engine's encoder queue and leave through the RTP/RTCP
// module and the transport), receive (RTP payloads, RED split and RTX
// restored, reach the coding module; NACK runs every 20 ms on the process
// thread) and play out through the output mixer, with files played into
// either side and the playout recorded. Made by the channel manager,
// given the engine (SetEngineInformation), then Init; Terminate stops it
// before the last handle destroys it. Every call answers 0 or -1 (or a
// value) and leaves the reason in the engine's last error.
class Channel : public RtpPayloadSink,
                public RtpReceiverFeedback,
                public FileCallback,
                public Transport,
                public ChannelPacketizationCallback,
                public MixerParticipant,
                public OverheadObserver,
                public Module,
                public CaptureChannel {
 public:
  // Made with `config`; 0.
  static int32_t CreateChannel(Channel*& channel, int32_t channel_id, uint32_t instance_id,
                               const ChannelConfig& config);
  Channel(int32_t channel_id, uint32_t instance_id, const ChannelConfig& config);
  ~Channel() override;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Set-up.
  int32_t SetEngineInformation(VoiceStatistics& engine_statistics, OutputMixer& output_mixer,
                               ProcessThread& module_process_thread,
                               AudioDeviceModuleImpl& audio_device_module,
                               VoiceEngineObserver* voice_engine_observer,
                               rtc::CriticalSection* callback_cs, rtc::TaskQueue* encoder_queue);
  // -1 without the engine's links; registers the modules on the process
  // thread, installs PCMU and the telephone-event and CN send payloads.
  int32_t Init();
  // Registers every built-in codec on the RTP receiver.
  void RegisterDefaultReceiveCodecs();
  // Stops sending, playout and files; leaves the process thread.
  void Terminate();
  int32_t ChannelId() const { return channel_id_; }

  int32_t RegisterVoiceEngineObserver(VoiceEngineObserver& observer);
  int32_t DeRegisterVoiceEngineObserver();

  // Send path.
  int32_t StartSend();
  // Returns once every encode task already queued has run; none runs after.
  void StopSend();
  int32_t EnableEncodingWithCodec(bool enable, const CodecInst& codec);
  bool Sending() const override;
  void EncodeCapturedFrame(const AudioFrame& audio_frame) override;
  void EncodePushedAudio(const int16_t* audio_data, int sample_rate, size_t number_of_frames,
                         size_t number_of_channels);
  // On the encoder queue (pushed PCM).
  void EncodeAudioFrameTask(std::unique_ptr<AudioFrame> audio_frame);
  int32_t RegisterExternalTransport(Transport* transport);
  int32_t DeRegisterExternalTransport();
  bool ExternalTransport() const;
  int SendTelephoneEventOutband(int event, int duration_ms);
  int SetSendTelephoneEventPayloadType(int payload_type, int payload_frequency);
  int32_t SetSendCodec(const CodecInst& codec);
  bool SetEncoder(int payload_type, std::unique_ptr<AudioEncoder> encoder);
  int32_t GetSendCodec(CodecInst& codec) const;
  int GetSendCodec(CodecInst* codec) const override { return GetSendCodec(*codec); }
  void ModifyEncoder(const std::function<void(std::unique_ptr<AudioEncoder>*)>& modifier);
  void SetBitRate(int bitrate_bps, int64_t probing_interval_ms);
  int32_t SetVADStatus(bool enable_vad, int mode, bool disable_dtx);
  int32_t GetVADStatus(bool& enabled_vad, int& mode, bool& disabled_dtx) const;
  int32_t SetSendCNPayloadType(int type, int frequency);
  int SetCodecFECStatus(bool enable);
  bool GetCodecFECStatus() const;
  int SetOpusMaxPlaybackRate(int frequency_hz);
  int SetOpusDtx(bool enable_dtx);
  int GetOpusDtx(bool* enabled);
  void OnTransportWideUplinkLoss(float packet_loss_rate);
  void OnRecoverableUplinkLoss(float packet_loss_rate);
  void SetInputMute(bool enable);
  bool InputMute() const override;

  // Receive path and playout.
  // From the engine's network interface: 0 when the last packet delivered
  // was accepted.
  int32_t ReceivedRTPPacket(const uint8_t* received_packet, size_t length,
                            const rtc::PacketTime& packet_time);
  // From the receive stream: a parsed packet, recorded in the received
  // packet tracker (blocks recovered from RED as recovered).
  void OnRtpPacket(const rtp::Packet& packet);
  int32_t ReceivedRTCPPacket(const uint8_t* data, size_t length);
  int32_t StartPlayout();
  int32_t StopPlayout();
  bool Playing() const;
  int64_t GetRTT(bool allow_associate_channel) const;
  int32_t SetMinimumPlayoutDelay(int delay_ms);
  int32_t SetSyncDesiredDelay(int delay_ms);
  uint32_t GetPlayoutTimestamp();
  uint32_t GetDelayEstimate() const;
  // The factory the channel's coding module makes its decoders with.
  const rtc::scoped_refptr<AudioDecoderFactory>& GetAudioDecoderFactory() const {
    return decoder_factory_;
  }
  void SetChannelPlayoutGain(float gain);
  void SetReceiveCodecs(const std::map<int, AudioSdpFormat>& codecs);
  // The receive side's payload types, RTX mapping included.
  RTPPayloadRegistry& payload_registry() { return *rtp_payload_registry_; }
  int32_t SetRecPayloadType(const CodecInst& codec);
  int32_t SetRecPayloadType(int payload_type, const AudioSdpFormat& format);
  int32_t GetRecPayloadType(CodecInst& codec);
  int32_t GetRecCodec(CodecInst& codec);
  int GetRTPStatistics(CallStatistics& stats);
  int GetRemoteRTCPReportBlocks(std::vector<ReportBlock>* report_blocks);
  int GetNetworkStatistics(VoiceNetworkStatistics& stats);
  void GetDecodingCallStatistics(AudioDecodingCallStats* stats) const;
  int8_t PlayoutSpeechLevel() const;
  int16_t PlayoutSpeechLevelFullScale() const;
  bool GetReceivedPacketStats(PacketTrackerSummary* summary);
  bool GetAudioRedReceiveSummary(AudioRedReceiveSummary* summary, int id);
  void SetSink(std::unique_ptr<AudioSinkInterface> sink);
  AudioFrameInfo GetAudioFrameWithInfo(int sample_rate_hz, AudioFrame* audio_frame);

  // RTP/RTCP settings.
  int32_t SetLocalSSRC(unsigned int ssrc);
  int32_t GetLocalSSRC(unsigned int& ssrc) const;
  int32_t GetRemoteSSRC(unsigned int& ssrc) const;
  void SetRTCPStatus(bool enable);
  int32_t GetRTCPStatus(bool& enabled) const;
  int32_t SetRTCP_CNAME(const char c_name[256]);
  int32_t GetRemoteRTCP_CNAME(char c_name[256]);
  void SetNACKStatus(bool enable, int max_number_of_packets);
  // Whether the peer's answer accepted RED; until told, the channel sends it.
  void SetRedAccepted(bool accepted);
  int32_t SetSendAudioLevelIndicationStatus(bool enable, unsigned char id);
  int32_t SetReceiveAudioLevelIndicationStatus(bool enable, unsigned char id);
  int32_t SetSendAudioRankingLevelStatus(bool enable, unsigned char id);
  int32_t SetReceiveAudioRankingLevelStatus(bool enable, unsigned char id);
  int32_t SetSendMediaExtensionDataStatus(bool enable, unsigned char id);
  int32_t SetReceiveMediaExtensionDataStatus(bool enable, unsigned char id);
  void EnableSendTransportSequenceNumber(int id);
  void EnableReceiveTransportSequenceNumber(int id);
  int GetRtpRtcp(RtpRtcpModule** rtp_rtcp_module, RtpReceiverImpl** rtp_receiver) const;
  void SetSendAssociation(const VoiceChannelOwner& channel);
  // Clears the association only when it is with `channel_id`.
  void ClearSendAssociation(int32_t channel_id);

  // Congestion control.
  void AttachSendCongestionControl(PacedSender* packet_sender,
                                   TransportFeedbackObserver* feedback_observer,
                                   RtpModuleRouter* packet_router,
                                   TransportSequenceNumberAllocator* sequence_number_allocator,
                                   RtcpBandwidthObserver* bandwidth_observer);
  void DetachSendCongestionControl();
  void AttachReceiveCongestionControl(RtpModuleRouter* packet_router);
  void DetachReceiveCongestionControl();
  void SetTransportOverhead(size_t transport_overhead_per_packet);
  void SetRtcEventLog(RtcEventLog* event_log);
  void SetRtcpRttStats(RtcpRttStats* rtcp_rtt_stats);
  // The receiver-report loss fraction for the encoder (from the observer).
  void OnUplinkPacketLossRate(float packet_loss_rate);

  // Files.
  int StartPlayingFileLocally(const char* file_name, bool loop, FileFormats format,
                              int start_position, float volume_scaling, int stop_position,
                              const CodecInst* codec_inst);
  int StartPlayingFileLocally(InStream* stream, FileFormats format, int start_position,
                              float volume_scaling, int stop_position, const CodecInst* codec_inst);
  int StopPlayingFileLocally();
  int IsPlayingFileLocally() const;
  int SetLocalFileVolume(float scale);
  int StartPlayingFileAsMicrophone(const char* file_name, bool loop, FileFormats format,
                                   int start_position, float volume_scaling, int stop_position,
                                   const CodecInst* codec_inst);
  int StartPlayingFileAsMicrophone(InStream* stream, FileFormats format, int start_position,
                                   float volume_scaling, int stop_position,
                                   const CodecInst* codec_inst);
  int StopPlayingFileAsMicrophone();
  int IsPlayingFileAsMicrophone() const;
  int SetMicFileVolume(float scale);
  void SetMixWithMicrophone(bool mix);
  int StartRecordingPlayout(const char* file_name, const CodecInst* codec_inst);
  int StartRecordingPlayout(OutStream* stream, const CodecInst* codec_inst);
  int StopRecordingPlayout();

  // RtpPayloadSink.
  int32_t OnReceivedPayloadData(const uint8_t* payload_data, size_t payload_size,
                                const RtpReceivedHeader& rtp_header) override;
  // Module: the NACK pass, first at once, then on a 20 ms grid while NACK
  // is on; without it the pass has nothing to ask for and waits until
  // SetNACKStatus turns it on and wakes the process thread.
  int64_t TimeUntilNextProcess() override;
  void Process() override;
  // ChannelPacketizationCallback.
  int32_t SendData(int frame_type, uint8_t payload_type, uint32_t timestamp,
                   int64_t capture_time_ms, const uint8_t* payload_data, float speech_activity,
                   size_t payload_size, const RTPFragmentationHeader* fragmentation) override
      RTC_EXCLUSIVE_LOCKS_REQUIRED(encode_lock_);  // Within a frame's encode.
  // RtpReceiverFeedback.
  int32_t OnInitializeDecoder(int8_t payload_type, const char* payload_name, int frequency,
                              size_t channels, int rate) override;
  void OnIncomingSSRCChanged(uint32_t ssrc) override;
  void OnIncomingCSRCChanged(uint32_t csrc, bool added) override;
  // Transport (of the RTP/RTCP module): what the channel's transport answered.
  bool SendRtp(const uint8_t* data, size_t len, const PacketOptions& options) override;
  bool SendRtcp(const uint8_t* data, size_t len) override;
  // MixerParticipant.
  AudioFrameInfo GetAudioFrameWithMuted(int32_t id, AudioFrame* audio_frame) override;
  int32_t NeededFrequency(int32_t id) const override;
  // FileCallback.
  void PlayNotification(int32_t id, uint32_t duration_ms) override;
  void RecordNotification(int32_t id, uint32_t duration_ms) override;
  void PlayFileEnded(int32_t id) override;
  void RecordFileEnded(int32_t id) override;
  // OverheadObserver.
  void OnOverheadChanged(size_t overhead_bytes_per_packet) override;

 private:
  int32_t TraceId() const;
  void SetLastError(int32_t error, TraceLevel level, const char* message) const;
  bool ReceivePacket(const uint8_t* packet, size_t packet_length, const RtpHeaderInfo& header,
                     bool is_recovered);
  bool HandleRtxPacket(const uint8_t* packet, size_t packet_length, const RtpHeaderInfo& header);
  bool OnRecoveredPacket(const uint8_t* packet, size_t packet_length);
  // The network interface stops at the first packet a RED packet carries
  // that is refused; the receive stream delivers every one.
  enum class IntakeRoad { kNetworkInterface, kReceiveStream };
  int32_t DispatchReceivedPacket(const uint8_t* packet, size_t length, RtpHeaderInfo header,
                                 IntakeRoad road);
  void UpdatePlayoutTimestamp(bool rtcp);
  int RegisterSendPayloadWithRetry(const CodecInst& codec);
  int32_t MixOrReplaceAudioWithFile(AudioFrame* audio_frame);
  // One 10 ms frame through the send side: the file mixed in, the mute's
  // fade, the level, the ACM (which packetizes through SendData).
  void EncodeFrameLocked(AudioFrame* audio_frame) RTC_EXCLUSIVE_LOCKS_REQUIRED(encode_lock_);
  int32_t MixAudioWithFile(AudioFrame& audio_frame, int mixing_frequency);
  int AddFileToMixer();
  // What a player plays: a named file (looped or not) or a stream.
  struct FileSource {
    static FileSource Named(const char* file_name, bool loop) { return {file_name, loop, nullptr}; }
    static FileSource Stream(InStream* stream) { return {nullptr, false, stream}; }
    const char* file_name;
    bool loop;
    InStream* stream;
  };
  // Where in the file to play, how loud, and its codec.
  struct PlaySpan {
    int start_position;
    float volume_scaling;
    int stop_position;
    const CodecInst* codec;
  };
  int StartPlayingLocally(const FileSource& source, FileFormats format, const PlaySpan& span,
                          const char* bad_format_text);
  int StartPlayingAsMicrophone(const FileSource& source, FileFormats format, const PlaySpan& span,
                               const char* already_playing_text, const char* bad_format_text);
  // Under the file lock: replaces `*player` by one for `id` and `format`
  // playing `source`, with this channel as its callback; -1 with the
  // error set and no player.
  int StartFilePlayer(std::unique_ptr<FilePlayer>* player, int id, FileFormats format,
                      const FileSource& source, const PlaySpan& span, const char* bad_format_text);
  // Records the playout to `file_name` or, when given, `stream`.
  int StartRecording(const char* file_name, OutStream* stream, const CodecInst* codec_inst,
                     const char* start_failure_text);
  void FlushEncoderQueue();

  const int32_t channel_id_;
  const uint32_t instance_id_;

  rtc::CriticalSection file_lock_;
  rtc::CriticalSection callback_lock_;
  rtc::CriticalSection volume_lock_;
  mutable rtc::CriticalSection state_lock_;
  rtc::CriticalSection video_sync_lock_;
  rtc::CriticalSection ts_stats_lock_;
  rtc::CriticalSection overhead_lock_;
  mutable rtc::CriticalSection assoc_send_channel_lock_;
  rtc::CriticalSection encoder_queue_lock_;
  // Held by each frame's encode, on the capture thread (captured frames) or
  // the encoder queue (pushed PCM): the encoder's state below and the ACM's
  // send side see one frame at a time, and StopSend waits for the one in hand.
  rtc::CriticalSection encode_lock_;

  ChannelStateFlags state_ RTC_GUARDED_BY(state_lock_);

  std::unique_ptr<ChannelEventLogForwarder> event_log_proxy_;
  std::unique_ptr<ChannelRttStatsForwarder> rtcp_rtt_stats_proxy_;
  std::unique_ptr<RtpHeaderParser> rtp_header_parser_;
  std::unique_ptr<RTPPayloadRegistry> rtp_payload_registry_;
  std::unique_ptr<RtpReceiveStatistics> rtp_receive_statistics_;
  std::unique_ptr<RtpReceiverImpl> rtp_receiver_;
  AudioLevelMeter output_audio_level_;
  std::unique_ptr<FilePlayer> input_file_player_ RTC_GUARDED_BY(file_lock_);
  std::unique_ptr<FilePlayer> output_file_player_ RTC_GUARDED_BY(file_lock_);
  std::unique_ptr<FileRecorder> output_file_recorder_ RTC_GUARDED_BY(file_lock_);
  bool output_file_recording_ RTC_GUARDED_BY(file_lock_) = false;
  bool mix_file_with_microphone_ RTC_GUARDED_BY(file_lock_) = false;
  const int input_file_player_id_;
  const int output_file_player_id_;
  const int output_file_recorder_id_;
  RemoteNtpTimeEstimator ntp_estimator_ RTC_GUARDED_BY(ts_stats_lock_);
  rtc::TimestampWrapAroundHandler rtp_ts_wraparound_handler_;  // Playout thread.
  int64_t capture_start_rtp_time_stamp_ = -1;  // Playout thread.
  int64_t capture_start_ntp_time_ms_ RTC_GUARDED_BY(ts_stats_lock_) = -1;
  std::optional<uint32_t> jitter_buffer_playout_timestamp_ RTC_GUARDED_BY(video_sync_lock_);
  uint32_t playout_timestamp_rtp_ RTC_GUARDED_BY(video_sync_lock_) = 0;
  uint32_t playout_delay_ms_ RTC_GUARDED_BY(video_sync_lock_) = 0;
  uint16_t send_sequence_number_ = 0;
  uint32_t send_timestamp_ RTC_GUARDED_BY(encode_lock_) = 0;
  // The captured frame's copy that the encode works on (it mixes, fades and
  // stamps it), kept to allocate none per frame.
  AudioFrame captured_frame_ RTC_GUARDED_BY(encode_lock_);

  // Engine links.
  VoiceStatistics* engine_statistics_ = nullptr;
  // A peer can send invalid RTCP at packet rate: one line per interval.
  rtc::LogSummary invalid_rtcp_{10000};
  OutputMixer* output_mixer_ = nullptr;
  ProcessThread* module_process_thread_ = nullptr;
  AudioDeviceModuleImpl* audio_device_module_ = nullptr;
  VoiceEngineObserver* voice_engine_observer_ RTC_GUARDED_BY(callback_lock_) = nullptr;
  rtc::CriticalSection* callback_cs_ = nullptr;
  rtc::TaskQueue* encoder_queue_ = nullptr;

  Transport* transport_ RTC_GUARDED_BY(callback_lock_) = nullptr;
  bool external_transport_ RTC_GUARDED_BY(callback_lock_) = false;
  std::unique_ptr<AudioSinkInterface> audio_sink_ RTC_GUARDED_BY(callback_lock_);

  RmsLevelMeter rms_level_ RTC_GUARDED_BY(encode_lock_);
  ChannelPushResampler input_resampler_;  // Pushed PCM, on the caller's thread.
  bool input_mute_ RTC_GUARDED_BY(volume_lock_) = false;
  bool previous_frame_muted_ RTC_GUARDED_BY(encode_lock_) = false;
  float output_gain_ RTC_GUARDED_BY(volume_lock_) = 1.0f;
  std::atomic<bool> include_audio_level_indication_{false};
  std::atomic<bool> include_audio_ranking_level_{false};
  size_t transport_overhead_per_packet_ RTC_GUARDED_BY(overhead_lock_) = 0;
  size_t rtp_overhead_per_packet_ RTC_GUARDED_BY(overhead_lock_) = 0;
  std::atomic<int> output_speech_type_{0};
  bool restored_packet_in_use_ = false;
  uint8_t restored_packet_[1500];

  std::unique_ptr<ChannelRtcpObserver> rtcp_observer_;
  VoiceChannelOwner associate_send_channel_ RTC_GUARDED_BY(assoc_send_channel_lock_);
  const bool pacing_enabled_;
  RtpModuleRouter* packet_router_ = nullptr;
  std::unique_ptr<ChannelFeedbackForwarder> feedback_observer_proxy_;
  std::unique_ptr<ChannelSequenceNumberForwarder> seq_num_allocator_proxy_;
  std::unique_ptr<ChannelPacketSenderForwarder> rtp_packet_sender_proxy_;
  std::unique_ptr<RateLimiter> retransmission_rate_limiter_;
  rtc::scoped_refptr<AudioDecoderFactory> decoder_factory_;
  const bool use_twcc_plr_for_ana_;
  bool encoder_queue_is_active_ RTC_GUARDED_BY(encoder_queue_lock_) = false;
  std::optional<CodecInst> cached_send_codec_ RTC_GUARDED_BY(encoder_queue_lock_);
  // The process-wide web-compatibility flag when the configuration gives
  // none (read at construction: its owner offers no address to follow).
  std::atomic<bool> h5_compatible_at_construction_;
  const std::atomic<bool>* const h5_compatible_;
  // Read by the RTP sender on the encoder's thread.
  std::atomic<bool> red_accepted_{true};
  std::unique_ptr<OrvaneAudioRedImpl> audio_red_sender_;
  std::unique_ptr<AudioRedReceiver> audio_red_receiver_;
  std::unique_ptr<ReceivedPacketTracker> received_packet_tracker_;
  std::unique_ptr<ChannelAudioCoding> audio_coding_;
  std::atomic<int64_t> nack_rtt_ms_{0};
  std::atomic<bool> nack_enabled_{false};
  // The NACK pass found nothing to ask for and waits for a gap: a received
  // packet that leaves one wakes it.
  std::atomic<bool> nack_idle_{false};
  // Set with the wake-up: the woken pass only waits for its grid point.
  std::atomic<bool> nack_woken_{false};
  int64_t next_nack_process_ms_ = -1;  // Process thread only.
  std::unique_ptr<RtpRtcpModule> rtp_rtcp_module_;
  std::unique_ptr<RtpRtcpModuleProcess> rtp_rtcp_process_module_;
  bool modules_registered_ = false;
};

}  // namespace voe
}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_CHANNEL_H_
