#ifndef WEBRTC_AUDIO_AUDIO_RECEIVE_STREAM_H_
#define WEBRTC_AUDIO_AUDIO_RECEIVE_STREAM_H_

#include <stdint.h>

#include <memory>
#include <optional>
#include <vector>

#include "webrtc/call/audio_receive_stream.h"
#include "webrtc/call/call_services.h"
#include "webrtc/call/rtp_packet_sink_interface.h"
#include "webrtc/call/rtp_receiver_controller.h"
#include "webrtc/modules/audio_mixer/audio_mixer.h"
#include "webrtc/modules/congestion_controller/bbr/windowed_max_filter.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/video/syncable_stream.h"

namespace webrtc {

class Clock;

namespace voe {
class ChannelProxy;
}  // namespace voe

namespace internal {

class AudioState;

// The call-level stream of one remote audio SSRC: it binds a voice channel
// to the call's packet routing and receive-side congestion control,
// registers its receive extensions and codecs, is a source of the call's
// mixer while it plays, and assembles receive statistics with an audio
// loss level (0 to 4) from the jitter buffer's concealment over about 5 s.
// It is the audio side of the A/V synchronisation.
//
// Threads: everything on the call's owner thread but the mixer source
// operations (playout thread), the RTP packets (network thread) and the
// synchroniser's operations (its thread), which only read the
// configuration and call the thread-safe channel.
class AudioReceiveStream final : public webrtc::AudioReceiveStream,
                                 public AudioMixer::Source,
                                 public SyncableStream,
                                 public RtpPacketSink {
 public:
  static constexpr int64_t kLossLevelWindowMs = 5000;

  // `channel_proxy` drives channel `config.voe_channel_id`; the receiver
  // controller and the context's services outlive the stream. `clock`
  // times the loss level's window (the real-time clock in production).
  // Stops the process without a decoder factory or with another than the
  // channel's.
  AudioReceiveStream(const Config& config, AudioState* audio_state,
                     std::unique_ptr<voe::ChannelProxy> channel_proxy,
                     RtpReceiverController* receiver_controller, const CallStreamContext& context,
                     const Clock* clock = nullptr);
  ~AudioReceiveStream() override;
  AudioReceiveStream(const AudioReceiveStream&) = delete;
  AudioReceiveStream& operator=(const AudioReceiveStream&) = delete;

  // webrtc::AudioReceiveStream.
  const Config& GetConfig() const override { return config_; }
  // Starts playout and joins the mixer; a refusal of either leaves the
  // stream stopped.
  void Start() override;
  void Stop() override;
  void SetGain(float volume) override;
  int GetOutputLevel() const override;
  void SetSink(AudioSinkInterface* sink) override;
  std::vector<RtpSource> GetSources() const override;
  // Only `remote_ssrc` while the channel has no receive codec.
  Stats GetStats() const override;
  bool DeliverRtcp(const uint8_t* packet, size_t length) override;
  void AssociateSendStream(webrtc::AudioSendStream* send_stream) override;

  // AudioMixer::Source.
  AudioFrameInfo GetAudioFrameWithInfo(int sample_rate_hz, AudioFrame* audio_frame) override;
  bool GetRedStats(AudioRedStats* stats, uint32_t ssrc) override;
  int Ssrc() const override { return static_cast<int>(config_.rtp.remote_ssrc); }
  int PreferredSampleRate() const override;

  // SyncableStream.
  uint32_t SyncId() const override { return config_.rtp.remote_ssrc; }
  // None before the first packet; before the first sender report none
  // unless the A/V sync optimisation switch is on (the NTP fields then 0).
  std::optional<Info> GetSyncInfo() const override;
  uint32_t PlayoutTimestamp() const override;
  // Both clamped to 0..10000 ms by the channel proxy.
  void SetMinimumPlayoutDelay(int delay_ms) override;
  void SetSyncDesiredDelay(int delay_ms) override;

  // RtpPacketSink.
  void OnRtpPacket(const rtp::ReceivedPacket& packet) override;

  // The loss level for a largest recent concealment share (percent).
  static int LossLevel(int expand_percent);

 private:
  void ResetLossLevelFilter();

  const Clock* const clock_;
  const Config config_;
  AudioState* const audio_state_;
  const rtc::scoped_refptr<webrtc::AudioState> audio_state_reference_;
  const std::unique_ptr<voe::ChannelProxy> channel_proxy_;
  bool playing_ = false;
  // GetStats is const to its callers but feeds the filter.
  mutable rtc::Mutex loss_level_lock_;
  mutable WindowedMaxFilter<int> loss_level_filter_ RTC_GUARDED_BY(loss_level_lock_);
  std::unique_ptr<RtpSinkRegistration> rtp_stream_receiver_;
};

}  // namespace internal
}  // namespace webrtc

#endif  // WEBRTC_AUDIO_AUDIO_RECEIVE_STREAM_H_
