#ifndef TEST_VOICE_INTEROP_VOICE_ENGINE_PEER_H_
#define TEST_VOICE_INTEROP_VOICE_ENGINE_PEER_H_

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test/support/loopback_udp_socket.h"
#include "webrtc/api/call/transport.h"
#include "webrtc/modules/audio_device/include/audio_device_data_observer.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/include/voe_codec.h"
#include "webrtc/voice_engine/include/voe_file.h"
#include "webrtc/voice_engine/include/voe_network.h"
#include "webrtc/voice_engine/include/voe_rtp_rtcp.h"

namespace kiv_test {

// The mono blocks one tap of an audio device handed over, each with the
// monotonic time (µs) it came at. Thread-safe; the test waits on it.
class TapRecording : public ::AudioDeviceDataObserver {
 public:
  void OnCaptureData(const int16_t*, size_t, size_t, size_t, uint32_t) override {}
  void OnRenderData(const int16_t* samples, size_t samples_per_channel, size_t bytes_per_sample,
                    size_t channels, uint32_t sample_rate) override;
  void OnVolumeData(int, uint32_t, bool) override {}

  // The first channel of every block so far.
  std::vector<int16_t> Samples() const;
  int sample_rate() const;
  // When the first sample above `threshold` in magnitude was heard: its
  // block's time plus its place in the block; -1 before it.
  int64_t OnsetMicros(int16_t threshold) const;
  // The index of that sample in Samples(); -1 before it.
  int64_t OnsetIndex(int16_t threshold) const;
  // The longest pause between two blocks handed over in the `seconds`
  // before the onset (µs): a device pump that kept its 10 ms schedule
  // leaves no more than about 10 ms.
  int64_t LongestPauseBeforeOnsetMicros(int16_t threshold, double seconds) const;
  // Waits (real time: the device pumps run on it) until `samples` samples
  // followed the onset; false after `timeout_ms`.
  bool WaitForSamplesAfterOnset(int16_t threshold, size_t samples, int timeout_ms) const;

 private:
  int64_t OnsetIndexLocked(int16_t threshold) const;

  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  std::vector<int16_t> samples_;
  std::vector<int64_t> block_start_index_;
  std::vector<int64_t> block_micros_;
  int sample_rate_ = 0;
};

// `silence_s` of silence, then `tone_s` of a sine of `frequency_hz` and
// peak `amplitude` (sox), as raw 16-bit mono PCM at `sample_rate`.
std::string GatedTonePcm(int sample_rate, double silence_s, double tone_s, double frequency_hz,
                         double amplitude);
// Writes the tap's samples from `from_s` to `to_s` after its onset above
// `threshold` to the WAV file `path`; false without an onset, without
// samples there or when the file cannot be written.
bool WriteTapAfterOnset(const TapRecording& tap, int16_t threshold, double from_s, double to_s,
                        const std::string& path);

// One voice engine with one channel whose RTP and RTCP leave through a UDP
// socket on 127.0.0.1 to the far ports; what arrives on the socket is handed
// to the engine's network interface on a thread of the peer. The device's
// publish tap (what is sent) and subscribe tap (what is played) are
// recorded.
class VoiceEnginePeer : public webrtc::Transport {
 public:
  explicit VoiceEnginePeer(const webrtc::ChannelConfig& config = webrtc::ChannelConfig());
  ~VoiceEnginePeer() override;
  VoiceEnginePeer(const VoiceEnginePeer&) = delete;
  VoiceEnginePeer& operator=(const VoiceEnginePeer&) = delete;

  // False when the engine, its channel or the socket could not be made.
  bool ok() const { return ok_; }
  int port() const { return socket_.port(); }
  int channel() const { return channel_; }
  // RTP goes to `rtp_port`, RTCP to `rtcp_port` (0: the RTP port).
  void SendTo(int rtp_port, int rtcp_port = 0);
  // Waits until `count` RTP packets were sent in all; false after
  // `timeout_ms` (real time).
  bool WaitForRtpPacketsSent(int count, int timeout_ms);

  webrtc::VoEBase* base() { return base_; }
  webrtc::VoECodec* codec() { return codec_; }
  webrtc::VoEFile* file() { return file_; }
  webrtc::VoERTP_RTCP* rtp() { return rtp_; }
  const TapRecording& published() const { return published_; }
  const TapRecording& played() const { return played_; }

  // webrtc::Transport.
  bool SendRtp(const uint8_t* data, size_t length, const webrtc::PacketOptions& options) override;
  bool SendRtcp(const uint8_t* data, size_t length) override;

 private:
  void ReceiveLoop();

  webrtc::VoiceEngine* engine_;
  webrtc::VoEBase* base_;
  webrtc::VoECodec* codec_;
  webrtc::VoENetwork* network_;
  webrtc::VoERTP_RTCP* rtp_;
  webrtc::VoEFile* file_;
  LoopbackUdpSocket socket_;
  TapRecording published_;
  TapRecording played_;
  int channel_ = -1;
  bool ok_ = false;
  std::atomic<int> rtp_port_{0};
  std::atomic<int> rtcp_port_{0};
  std::mutex sent_lock_;
  std::condition_variable sent_changed_;
  int rtp_packets_sent_ = 0;
  std::atomic<bool> stop_{false};
  std::thread receiver_;
};

}  // namespace kiv_test

#endif  // TEST_VOICE_INTEROP_VOICE_ENGINE_PEER_H_
