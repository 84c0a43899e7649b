/*
 * Stands in for a call in media channel tests and keeps what it was given in public fields for the
 * test to read. The Create methods store a fake stream and return a raw pointer to it; the
 * matching Destroy method deletes that object. Packets enter through DeliverPacket, which reads
 * the SSRC, asks Claims whether a receive stream owns it, then records the packet with the
 * resulting status. No media is encoded or decoded.
 */
#ifndef WEBRTC_MEDIA_ENGINE_FAKE_VIDEO_CALL_FOR_TEST_H_
#define WEBRTC_MEDIA_ENGINE_FAKE_VIDEO_CALL_FOR_TEST_H_

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "webrtc/call/fakecall.h"
#include "webrtc/media/base/rtputils.h"

namespace cricket {

// A call whose video streams record what the media channel does to them.
// Its packet receiver claims the remote SSRCs (and RTX SSRCs) of the
// receive streams it made and records every packet it was handed.
class FakeVideoCall : public webrtc::FakeCall, public webrtc::MediaPacketReceiver {
 public:
  // Start and Stop only flip a flag, and stats holds whatever the test puts there.
  struct SendStream : webrtc::VideoSendStream {
    // In the initialisers the name inside std::move is the parameter, which hides the member of
    // the same name.
    SendStream(Config config, webrtc::VideoEncoderSettings encoder_settings)
        : config(std::move(config)), encoder_settings(std::move(encoder_settings)) {}
    void Start() override { sending = true; }
    void Stop() override { sending = false; }
    void SetSource(rtc::VideoSourceInterface<webrtc::VideoFrame>* new_source,
                   webrtc::VideoDegradationPreference) override {
      // Only remembered: the stream does not register itself as a sink, so no frames reach it.
      source = new_source;
    }
    void ReconfigureEncoder(webrtc::VideoEncoderSettings settings) override {
      encoder_settings = std::move(settings);
      // Counts calls, so a reconfiguration with equal settings still shows. The settings given at
      // construction are not counted.
      ++reconfigurations;
    }
    Stats GetStats() const override { return stats; }
    // Resets nothing, so repeated calls return the same values until the test changes them.
    Stats GetStatsAndReset() override { return stats; }
    void SetEncodedFrameRecording(std::vector<rtc::File>, size_t) override {}
    std::map<uint32_t, webrtc::RtpStateRecord> StopPermanentlyAndGetRtpStates() override {
      return {};
    }
    bool DeliverRtcp(const uint8_t*, size_t) override { return true; }
    void SignalNetworkState(int) override {}
    void SetTransportOverhead(size_t) override {}
    // The layers its encoder would be asked for at width x height.
    std::vector<webrtc::VideoStreamLayer> Layers(int width, int height) const {
      // Needs a factory in the settings. With a default EncoderStreamFactory and one stream,
      // 640x480 gives one layer with a maximum of 1700000 bps.
      return encoder_settings.video_stream_factory->CreateEncoderStreams(
          width, height, encoder_settings.number_of_streams);
    }

    Config config;
    webrtc::VideoEncoderSettings encoder_settings;
    Stats stats;
    bool sending = false;
    int reconfigurations = 0;
    // What an encoder would ask for its wants.
    rtc::VideoSourceInterface<webrtc::VideoFrame>* source = nullptr;
  };

  // Like SendStream, a flag and test-supplied stats; RTCP is accepted but not recorded.
  struct ReceiveStream : webrtc::VideoReceiveStream {
    explicit ReceiveStream(Config config) : config(std::move(config)) {}
    const Config& GetConfig() const override { return config; }
    void Start() override { receiving = true; }
    void Stop() override { receiving = false; }
    Stats GetStats() const override { return stats; }
    Stats GetStatsWithPacketSummary() override { return stats; }
    bool DeliverRtcp(const uint8_t*, size_t) override { return true; }
    void SignalNetworkState(int) override {}
    void SetSync(webrtc::AudioReceiveStream*) override {}
    void OnRttUpdate(int64_t, int64_t) override {}
    void SetEncodedFrameRecording(int, size_t) override {}
    webrtc::RsFecReceiverImpl* GetRsFecReceiver() override { return nullptr; }

    Config config;
    Stats stats;
    bool receiving = false;
  };

  // Returns empty stats, and its SSRCs play no part in Claims.
  struct FlexfecStream : webrtc::FlexfecReceiveStream {
    explicit FlexfecStream(const webrtc::FlexfecReceiveConfig& config) : config(config) {}
    void Start() override { receiving = true; }
    void Stop() override { receiving = false; }
    Stats GetStats() const override { return {}; }

    webrtc::FlexfecReceiveConfig config;
    bool receiving = false;
  };

  struct DeliveredPacket {
    webrtc::CallMediaType media_type;
    // A copy of the bytes, so it stays valid after the caller reuses its buffer.
    std::vector<uint8_t> data;
    bool header_only;
    DeliveryStatus status;
  };

  FakeVideoCall() : webrtc::FakeCall(webrtc::Call::Config()) {}

  webrtc::VideoSendStream* CreateVideoSendStream(
      webrtc::VideoSendStream::Config config,
      webrtc::VideoEncoderSettings encoder_settings) override {
    // The vector holds unique_ptrs, so the returned pointer survives later growth and ends only
    // when the stream is destroyed.
    send_streams.emplace_back(new SendStream(std::move(config), std::move(encoder_settings)));
    ++send_streams_created;
    return send_streams.back().get();
  }
  void DestroyVideoSendStream(webrtc::VideoSendStream* stream) override {
    // The created counter is not lowered, so a test can tell a recreated stream from one that was
    // kept.
    Erase(&send_streams, stream);
  }
  webrtc::VideoReceiveStream* CreateVideoReceiveStream(
      webrtc::VideoReceiveStream::Config config) override {
    receive_streams.emplace_back(new ReceiveStream(std::move(config)));
    ++receive_streams_created;
    return receive_streams.back().get();
  }
  void DestroyVideoReceiveStream(webrtc::VideoReceiveStream* stream) override {
    Erase(&receive_streams, stream);
  }
  webrtc::FlexfecReceiveStream* CreateFlexfecReceiveStream(
      const webrtc::FlexfecReceiveConfig& config) override {
    flexfec_streams.emplace_back(new FlexfecStream(config));
    return flexfec_streams.back().get();
  }
  void DestroyFlexfecReceiveStream(webrtc::FlexfecReceiveStream* stream) override {
    Erase(&flexfec_streams, stream);
  }
  // The call is its own receiver, so the pointer is good only while the call lives.
  webrtc::MediaPacketReceiver* GetPacketReceiver() override { return this; }
  void SetBitrateConfig(const Config::BitrateConfig& config) override {
    // Appended rather than replaced, so a test can check the number and order of the changes.
    bitrate_configs.push_back(config);
  }
  void SetMediaNetworkState(webrtc::CallMediaType media_type, int state) override {
    network_states.push_back({media_type, state});
  }

  DeliveryStatus DeliverPacket(webrtc::CallMediaType media_type, const uint8_t* packet,
                               size_t length, int64_t, bool header_only) override {
    // Stands when no SSRC can be read from the packet.
    DeliveryStatus status = kDeliveryPacketError;
    uint32_t ssrc = 0;
    if (GetRtpSsrc(packet, length, &ssrc))
      status = Claims(ssrc) ? kDeliveryOk : kDeliveryUnknownSsrc;
    // Recorded whatever the status, so refused packets can be inspected too.
    delivered.push_back({media_type, std::vector<uint8_t>(packet, packet + length), header_only,
                         status});
    return status;
  }

  ReceiveStream* receive_stream(uint32_t remote_ssrc) const {
    // Matches the remote SSRC only; an RTX SSRC finds nothing here although Claims accepts it.
    for (const auto& stream : receive_streams)
      if (stream->config.rtp.remote_ssrc == remote_ssrc) return stream.get();
    return nullptr;
  }
  SendStream* send_stream(uint32_t ssrc) const {
    // Only the first SSRC identifies a stream: one with SSRCs 1, 2 and 3 is found by 1, not by 2.
    // The empty check must come first, as front() on an empty vector is undefined.
    for (const auto& stream : send_streams)
      if (!stream->config.rtp.ssrcs.empty() && stream->config.rtp.ssrcs.front() == ssrc)
        return stream.get();
    return nullptr;
  }

  // Live streams in creation order, owned here; destroyed ones are gone from the lists.
  std::vector<std::unique_ptr<SendStream>> send_streams;
  std::vector<std::unique_ptr<ReceiveStream>> receive_streams;
  std::vector<std::unique_ptr<FlexfecStream>> flexfec_streams;
  int send_streams_created = 0;
  int receive_streams_created = 0;
  std::vector<Config::BitrateConfig> bitrate_configs;
  std::vector<std::pair<webrtc::CallMediaType, int>> network_states;
  std::vector<DeliveredPacket> delivered;

 private:
  template <class Stream, class Base>
  static void Erase(std::vector<std::unique_ptr<Stream>>* streams, Base* stream) {
    // Callers pass the interface pointer, and s.get() converts to that base for the comparison.
    // Removing the unique_ptr deletes the stream; a pointer that is not listed changes nothing.
    streams->erase(std::remove_if(streams->begin(), streams->end(),
                                  [stream](const auto& s) { return s.get() == stream; }),
                   streams->end());
  }
  bool Claims(uint32_t ssrc) const {
    // With a stream of remote SSRC 10 and RTX SSRC 11, packets from 10 and 11 are claimed and 12
    // is reported as unknown. Whether the stream was started does not matter.
    for (const auto& stream : receive_streams)
      if (stream->config.rtp.remote_ssrc == ssrc || stream->config.rtp.rtx_ssrc == ssrc)
        return true;
    return false;
  }
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_FAKE_VIDEO_CALL_FOR_TEST_H_
