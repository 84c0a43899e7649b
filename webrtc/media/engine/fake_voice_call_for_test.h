#ifndef WEBRTC_MEDIA_ENGINE_FAKE_VOICE_CALL_FOR_TEST_H_
#define WEBRTC_MEDIA_ENGINE_FAKE_VOICE_CALL_FOR_TEST_H_

#include <map>
#include <memory>
#include <vector>

#include "webrtc/call/fakecall.h"

namespace cricket {

// A call whose audio streams record what the media channel does to them.
// Its packet receiver knows the SSRCs of the receive streams it made and
// records every packet; a packet of an unknown SSRC answers "unknown".
class FakeVoiceCall : public webrtc::FakeCall, public webrtc::MediaPacketReceiver {
 public:
  struct SendStream : webrtc::AudioSendStream {
    explicit SendStream(const Config& config) : config(config) {}
    const Config& GetConfig() const override { return config; }
    void Reconfigure(const Config& new_config) override {
      config = new_config;
      ++reconfigurations;
    }
    void Start() override { sending = true; }
    void Stop() override { sending = false; }
    void SetMuted(bool muted_now) override { muted = muted_now; }
    bool SendTelephoneEvent(int payload_type, int payload_frequency, int event,
                            int duration_ms) override {
      dtmf.push_back({payload_type, payload_frequency, event, duration_ms});
      return true;
    }
    Stats GetStats() const override { return stats; }
    webrtc::RtpStateRecord GetRtpState() const override { return {}; }
    bool DeliverRtcp(const uint8_t*, size_t) override { return true; }
    void SetTransportOverhead(int) override {}

    Config config;
    Stats stats;
    bool sending = false;
    bool muted = false;
    int reconfigurations = 0;
    std::vector<std::vector<int>> dtmf;
  };

  struct ReceiveStream : webrtc::AudioReceiveStream {
    explicit ReceiveStream(const Config& config) : config(config) {}
    const Config& GetConfig() const override { return config; }
    void Start() override { playing = true; }
    void Stop() override { playing = false; }
    void SetGain(float volume) override { gain = volume; }
    int GetOutputLevel() const override { return output_level; }
    void SetSink(webrtc::AudioSinkInterface* new_sink) override { sink = new_sink; }
    std::vector<webrtc::RtpSource> GetSources() const override { return {}; }
    Stats GetStats() const override { return stats; }
    bool DeliverRtcp(const uint8_t*, size_t) override { return true; }
    void AssociateSendStream(webrtc::AudioSendStream*) override {}

    Config config;
    Stats stats;
    bool playing = false;
    float gain = 1.0f;
    int output_level = 0;
    webrtc::AudioSinkInterface* sink = nullptr;
  };

  struct DeliveredPacket {
    webrtc::CallMediaType media_type;
    std::vector<uint8_t> data;
    bool header_only;
    DeliveryStatus status;
  };

  FakeVoiceCall() : webrtc::FakeCall(webrtc::Call::Config()) {}

  webrtc::AudioSendStream* CreateAudioSendStream(
      const webrtc::AudioSendStream::Config& config) override {
    send_streams.emplace_back(new SendStream(config));
    return send_streams.back().get();
  }
  void DestroyAudioSendStream(webrtc::AudioSendStream* stream) override {
    Erase(&send_streams, stream);
  }
  webrtc::AudioReceiveStream* CreateAudioReceiveStream(
      const webrtc::AudioReceiveStream::Config& config) override {
    ++receive_streams_created;
    receive_streams.emplace_back(new ReceiveStream(config));
    return receive_streams.back().get();
  }
  void DestroyAudioReceiveStream(webrtc::AudioReceiveStream* stream) override {
    Erase(&receive_streams, stream);
  }
  webrtc::MediaPacketReceiver* GetPacketReceiver() override { return this; }
  void SetBitrateConfig(const Config::BitrateConfig& config) override {
    bitrate_configs.push_back(config);
  }
  void SetMediaNetworkState(webrtc::CallMediaType, int state) override {
    network_states.push_back(state);
  }

  // A header-only packet is dropped and answered "ok", as the call does.
  DeliveryStatus DeliverPacket(webrtc::CallMediaType media_type, const uint8_t* packet,
                               size_t length, int64_t, bool header_only) override {
    DeliveryStatus status = kDeliveryOk;
    if (!header_only) {
      status = kDeliveryPacketError;
      if (length >= 12) {
        const uint32_t ssrc = static_cast<uint32_t>(packet[8]) << 24 | packet[9] << 16 |
                              packet[10] << 8 | packet[11];
        status = ReceiveStreamFor(ssrc) ? kDeliveryOk : kDeliveryUnknownSsrc;
      }
    }
    delivered.push_back({media_type, std::vector<uint8_t>(packet, packet + length), header_only,
                         status});
    return status;
  }

  SendStream* SendStreamFor(uint32_t ssrc) const {
    for (const auto& stream : send_streams)
      if (stream->config.rtp.ssrc == ssrc) return stream.get();
    return nullptr;
  }
  ReceiveStream* ReceiveStreamFor(uint32_t ssrc) const {
    for (const auto& stream : receive_streams)
      if (stream->config.rtp.remote_ssrc == ssrc) return stream.get();
    return nullptr;
  }

  std::vector<std::unique_ptr<SendStream>> send_streams;
  std::vector<std::unique_ptr<ReceiveStream>> receive_streams;
  int receive_streams_created = 0;
  std::vector<Config::BitrateConfig> bitrate_configs;
  std::vector<int> network_states;
  std::vector<DeliveredPacket> delivered;

 private:
  template <typename T, typename S>
  static void Erase(std::vector<std::unique_ptr<T>>* streams, S* stream) {
    for (auto it = streams->begin(); it != streams->end(); ++it) {
      if (it->get() == stream) {
        streams->erase(it);
        return;
      }
    }
  }
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_FAKE_VOICE_CALL_FOR_TEST_H_
