#ifndef TEST_LIVE_CALL_LIVE_VOICE_CALL_H_
#define TEST_LIVE_CALL_LIVE_VOICE_CALL_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "webrtc/media/base/mediachannel.h"
#include "webrtc/modules/audio_device/include/audio_device_data_observer.h"
#include "webrtc/rtc_base/asyncinvoker.h"
#include "webrtc/rtc_base/copyonwritebuffer.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {
class WebRtcVoiceEngine;
}
namespace webrtc {
class Call;
class InStream;
}

namespace kiv_test {

// Counts the blocks a device plays and those loud enough to be the far
// end's tone. Bounded: nothing is kept but the counts.
class PlayoutMeter : public ::AudioDeviceDataObserver {
 public:
  void OnCaptureData(const int16_t*, size_t, size_t, size_t, uint32_t) override {}
  void OnRenderData(const int16_t* samples, size_t samples_per_channel, size_t bytes_per_sample,
                    size_t channels, uint32_t sample_rate) override;
  void OnVolumeData(int, uint32_t, bool) override {}

  int64_t blocks() const { return blocks_.load(); }
  int64_t loud_blocks() const { return loud_blocks_.load(); }

 private:
  std::atomic<int64_t> blocks_{0};
  std::atomic<int64_t> loud_blocks_{0};
};

// One side of a live voice call: the production voice engine on the
// virtual device, a real call over its audio state and a voice media
// channel with one send stream (a looped tone played as the microphone,
// Opus) and one receive stream of the far side's SSRC. Every channel call
// runs on the side's worker thread, as in a peer connection; what arrives
// is handed to the channel there in order, after SRTP as the transport
// would (RTP or RTCP by its second byte, as with rtcp-mux).
class LiveVoiceSide : public cricket::MediaChannel::NetworkInterface {
 public:
  LiveVoiceSide(uint32_t local_ssrc, uint32_t remote_ssrc, double tone_hz);
  ~LiveVoiceSide() override;
  LiveVoiceSide(const LiveVoiceSide&) = delete;
  LiveVoiceSide& operator=(const LiveVoiceSide&) = delete;

  bool ok() const { return ok_; }
  // Where what the channel sends goes; null drops it.
  void ConnectTo(LiveVoiceSide* peer);
  // Starts sending and playing.
  void Start();
  // Hands the packets to the channel in one worker turn, as RTCP or as
  // RTP, and returns once they were taken (a peer's packets queue behind).
  void Receive(bool rtcp, const std::vector<std::vector<uint8_t>>& packets);
  cricket::VoiceMediaInfo Stats();

  const PlayoutMeter& played() const { return played_; }
  uint32_t local_ssrc() const { return local_ssrc_; }
  uint32_t remote_ssrc() const { return remote_ssrc_; }

  // cricket::MediaChannel::NetworkInterface, on the channel's threads.
  bool SendPacket(rtc::CopyOnWriteBuffer* packet, const rtc::PacketOptions& options) override;
  bool SendRtcp(rtc::CopyOnWriteBuffer* packet, const rtc::PacketOptions& options) override;
  int SetOption(SocketType, rtc::Socket::Option, int) override { return -1; }

 private:
  // From a peer: queued behind the worker's other work.
  void Arrive(bool rtcp, const rtc::CopyOnWriteBuffer& packet);
  void Deliver(bool rtcp, rtc::CopyOnWriteBuffer packet);
  bool Forward(bool rtcp, const rtc::CopyOnWriteBuffer& packet);

  const uint32_t local_ssrc_;
  const uint32_t remote_ssrc_;
  std::unique_ptr<rtc::Thread> worker_;
  std::unique_ptr<cricket::WebRtcVoiceEngine> engine_;
  std::unique_ptr<webrtc::Call> call_;
  std::unique_ptr<cricket::VoiceMediaChannel> channel_;
  std::unique_ptr<webrtc::InStream> microphone_;
  PlayoutMeter played_;
  std::mutex peer_lock_;
  LiveVoiceSide* peer_ = nullptr;
  // Cleared first at teardown: a peer's packet in flight finds no call.
  std::atomic<bool> accepting_{false};
  std::unique_ptr<rtc::AsyncInvoker> invoker_;
  bool ok_ = false;
};

// Alice (1000 Hz) and Bob (600 Hz), each the other's peer, both sending
// and playing once made.
class LiveVoiceCall {
 public:
  static constexpr uint32_t kAliceSsrc = 0xA11CE001;
  static constexpr uint32_t kBobSsrc = 0x0B0B0002;

  LiveVoiceCall();
  ~LiveVoiceCall();

  bool ok() const { return alice_.ok() && bob_.ok(); }
  LiveVoiceSide& alice() { return alice_; }
  LiveVoiceSide& bob() { return bob_; }

 private:
  LiveVoiceSide alice_;
  LiveVoiceSide bob_;
};

}  // namespace kiv_test

#endif  // TEST_LIVE_CALL_LIVE_VOICE_CALL_H_
