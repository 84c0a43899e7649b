#ifndef WEBRTC_CALL_FAKECALL_H_
#define WEBRTC_CALL_FAKECALL_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/call/call.h"
#include "webrtc/rtc_base/thread.h"

namespace webrtc {

// A scripted call for tests: GetStats answers the figures the test wrote,
// with each reader's round-trip maximum kept as a real call keeps it, and
// every call into it is recorded. It builds no streams (every Create
// answers null) and takes no packets. Used on one thread at a time.
class FakeCall : public Call {
 public:
  explicit FakeCall(const Config& config) : config_(config) {}
  ~FakeCall() override {
    if (destroyed_on_)
      *destroyed_on_ = rtc::Thread::Current();
  }

  // A round-trip time as RTCP delivery would report it.
  void OnRtt(int64_t rtt_ms) {
    stats.twcc_rtt_ms = rtt_ms;
    rtt_max_.OnRtt(rtt_ms);
  }

  AudioSendStream* CreateAudioSendStream(const AudioSendStream::Config&) override { return nullptr; }
  void DestroyAudioSendStream(AudioSendStream*) override {}
  AudioReceiveStream* CreateAudioReceiveStream(const AudioReceiveStream::Config&) override {
    return nullptr;
  }
  void DestroyAudioReceiveStream(AudioReceiveStream*) override {}
  VideoSendStream* CreateVideoSendStream(VideoSendStream::Config, VideoEncoderSettings) override {
    return nullptr;
  }
  void DestroyVideoSendStream(VideoSendStream*) override {}
  VideoReceiveStream* CreateVideoReceiveStream(VideoReceiveStream::Config) override {
    return nullptr;
  }
  void DestroyVideoReceiveStream(VideoReceiveStream*) override {}
  FlexfecReceiveStream* CreateFlexfecReceiveStream(const FlexfecReceiveConfig&) override {
    return nullptr;
  }
  void DestroyFlexfecReceiveStream(FlexfecReceiveStream*) override {}
  MediaPacketReceiver* GetPacketReceiver() override { return nullptr; }
  void SetBitrateConfig(const Config::BitrateConfig&) override {}
  void SetMediaNetworkState(CallMediaType, int) override {}
  void OnTransportOverhead(CallMediaType, int) override {}
  void OnRouteChange(const std::string&, const rtc::NetworkRoute&) override {}

  void SetBitrateConfigMask(const Config::BitrateConfigMask& mask) override {
    bitrate_masks.push_back(mask);
  }
  Stats GetStats(CallStatsCursor* cursor) override {
    Stats result = stats;
    result.twcc_rtt_max_ms = rtt_max_.TakeMax(cursor);
    return result;
  }
  void SetTrackPriorityMap(const std::map<std::string, uint16_t>& ranks) override {
    track_priorities = ranks;
    track_priorities_set_on = rtc::Thread::Current();
  }
  void OnSentPacket(const rtc::SentPacket& sent_packet) override {
    sent_packets.push_back(sent_packet);
  }

  const Config& config() const { return config_; }
  // Where the destructor ran goes to |*thread|.
  void set_destroyed_on(rtc::Thread** thread) { destroyed_on_ = thread; }

  // Everything but the round-trip maximum, as the test wants it.
  Stats stats;
  std::vector<Config::BitrateConfigMask> bitrate_masks;
  std::map<std::string, uint16_t> track_priorities;
  rtc::Thread* track_priorities_set_on = nullptr;
  std::vector<rtc::SentPacket> sent_packets;

 private:
  const Config config_;
  CallRttMaxTracker rtt_max_;
  rtc::Thread** destroyed_on_ = nullptr;
};

// Makes FakeCalls and remembers the last one with the thread it was made
// on.
class FakeCallFactory : public CallFactoryInterface {
 public:
  std::unique_ptr<Call> CreateCall(const Call::Config& config) override {
    auto call = std::make_unique<FakeCall>(config);
    last_call = call.get();
    created_on = rtc::Thread::Current();
    ++calls_created;
    return call;
  }

  FakeCall* last_call = nullptr;
  rtc::Thread* created_on = nullptr;
  int calls_created = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_FAKECALL_H_
