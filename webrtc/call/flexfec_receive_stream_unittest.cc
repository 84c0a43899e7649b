#include "webrtc/call/flexfec_receive_stream_impl.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/source/flexfec_sender.h"
#include "webrtc/rtc_base/random.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr int kFlexfecPayloadType = 118;
constexpr uint32_t kFlexfecSsrc = 424242;
constexpr uint32_t kMediaSsrc = 1111;

// Scripted: keeps the (SSRC, sink) pairs and delivers by SSRC.
class FakeReceiverController : public RtpReceiverController {
 public:
  std::unique_ptr<RtpSinkRegistration> CreateReceiver(uint32_t ssrc, RtpPacketSink* sink) override {
    AddSink(ssrc, sink);
    return std::unique_ptr<RtpSinkRegistration>(new RtpSinkRegistration(this, sink));
  }
  void AddSink(uint32_t ssrc, RtpPacketSink* sink) override { sinks.emplace_back(ssrc, sink); }
  bool RemoveSink(const RtpPacketSink* sink) override {
    const size_t before = sinks.size();
    sinks.erase(std::remove_if(sinks.begin(), sinks.end(),
                               [sink](const std::pair<uint32_t, RtpPacketSink*>& p) {
                                 return p.second == sink;
                               }),
                sinks.end());
    return sinks.size() != before;
  }
  bool OnRtpPacket(const rtp::ReceivedPacket& packet) override {
    bool delivered = false;
    for (const auto& p : sinks) {
      if (p.first != packet.Ssrc()) continue;
      p.second->OnRtpPacket(packet);
      delivered = true;
    }
    return delivered;
  }
  std::vector<std::pair<uint32_t, RtpPacketSink*>> sinks;
};

class FakeProcessThread : public ProcessThread {
 public:
  void Start() override {}
  void Stop() override {}
  void WakeUp(Module*) override {}
  void PostTask(std::unique_ptr<rtc::QueuedTask>) override {}
  void RegisterModule(Module* module, const rtc::Location&) override { modules.push_back(module); }
  void DeRegisterModule(Module* module) override {
    modules.erase(std::remove(modules.begin(), modules.end(), module), modules.end());
  }
  std::vector<Module*> modules;
};

class RecordingRecovered : public RecoveredPacketReceiver {
 public:
  void OnRecoveredPacket(const uint8_t* packet, size_t length) override {
    packets.emplace_back(packet, packet + length);
  }
  std::vector<std::vector<uint8_t>> packets;
};

FlexfecReceiveConfig UsableConfig() {
  FlexfecReceiveConfig config;
  config.payload_type = kFlexfecPayloadType;
  config.remote_ssrc = kFlexfecSsrc;
  config.protected_media_ssrcs = {kMediaSsrc};
  config.local_ssrc = 5;
  return config;
}

TEST(FlexfecReceiveConfigTest, TextForm) {
  FlexfecReceiveConfig config;
  config.payload_type = 118;
  config.remote_ssrc = 1;
  config.local_ssrc = 2;
  EXPECT_EQ("{payload_type: 118, remote_ssrc: 1, local_ssrc: 2, protected_media_ssrcs: [], "
            "transport_cc: off, rtp_header_extensions: []}",
            config.ToString());
  config.transport_cc = true;
  config.protected_media_ssrcs = {7, 8};
  config.rtp_header_extensions = {{RtpExtension::kTransportSequenceNumberUri, 3}};
  EXPECT_EQ("{payload_type: 118, remote_ssrc: 1, local_ssrc: 2, protected_media_ssrcs: [7, 8], "
            "transport_cc: on, rtp_header_extensions: [{uri: " +
                std::string(RtpExtension::kTransportSequenceNumberUri) + ", id: 3}]}",
            config.ToString());
}

TEST(FlexfecReceiveStreamTest, UnusableConfigurationsGiveAUselessStream) {
  struct Case {
    const char* line;
    void (*change)(FlexfecReceiveConfig*);
  };
  const Case cases[] = {
      {"Invalid FlexFEC payload type given. This FlexfecReceiveStream will therefore be useless.",
       [](FlexfecReceiveConfig* c) { c->payload_type = -1; }},
      {"Invalid FlexFEC SSRC given. This FlexfecReceiveStream will therefore be useless.",
       [](FlexfecReceiveConfig* c) { c->remote_ssrc = 0; }},
      {"No protected media SSRC supplied. This FlexfecReceiveStream will therefore be useless.",
       [](FlexfecReceiveConfig* c) { c->protected_media_ssrcs.clear(); }},
      {"The supplied FlexfecConfig contained multiple protected media streams, but our "
       "implementation currently only supports protecting a single media stream. To avoid "
       "confusion, disabling FlexFEC completely.",
       [](FlexfecReceiveConfig* c) { c->protected_media_ssrcs.push_back(2222); }},
  };
  EXPECT_TRUE(UsableConfig().IsUsable());
  kiv_test::CapturingLogSink log;
  for (const Case& c : cases) {
    FlexfecReceiveConfig config = UsableConfig();
    c.change(&config);
    EXPECT_FALSE(config.IsUsable()) << c.line;
    FakeReceiverController controller;
    FakeProcessThread thread;
    RecordingRecovered recovered;
    log.Clear();
    {
      FlexfecReceiveStreamImpl stream(&controller, config, &recovered, nullptr, &thread);
      EXPECT_EQ(1, log.CountExact(c.line)) << c.line;
      EXPECT_FALSE(controller.sinks.empty()) << "still registered";
      stream.Start();
      Random random(1);
      rtp::ReceivedPacket media;
      media.SetSsrc(kMediaSsrc);
      media.AllocatePayload(100);
      stream.OnRtpPacket(media);  // Ignored without a crash.
    }
    EXPECT_TRUE(recovered.packets.empty());
    EXPECT_TRUE(controller.sinks.empty());
  }
}

// A sender's block with one lost packet, through the controller.
struct Flow {
  std::vector<rtp::ReceivedPacket> delivered;  // Media and FEC, in order.
  std::vector<uint8_t> lost;
};

Flow MakeFlow(uint16_t first_seq) {
  SimulatedClock clock(1000000);
  FlexfecSender sender(kFlexfecPayloadType, kFlexfecSsrc, kMediaSsrc, {}, {}, nullptr, &clock);
  sender.SetFecParameters({255, 1, kFecMaskRandom});
  Flow flow;
  for (int i = 0; i < 3; ++i) {
    rtp::ReceivedPacket media;
    media.SetPayloadType(96);
    media.SetSsrc(kMediaSsrc);
    media.SetSequenceNumber(static_cast<uint16_t>(first_seq + i));
    media.SetTimestamp(3000);
    media.SetMarker(i == 2);
    uint8_t* payload = media.AllocatePayload(50 + i);
    for (int b = 0; b < 50 + i; ++b) payload[b] = static_cast<uint8_t>(i * 7 + b);
    sender.AddRtpPacketAndGenerateFec(media);
    if (i == 1)
      flow.lost.assign(media.Data(), media.Data() + media.Size());
    else
      flow.delivered.push_back(media);
  }
  for (const auto& fec : sender.GetFecPackets()) {
    rtp::ReceivedPacket parsed;
    parsed.Parse(fec->Data(), fec->Size());
    flow.delivered.push_back(parsed);
  }
  return flow;
}

TEST(FlexfecReceiveStreamTest, RecoversOnceStartedAndCountsOnlyFecPackets) {
  FakeReceiverController controller;
  FakeProcessThread thread;
  RecordingRecovered recovered;
  auto stream = std::unique_ptr<FlexfecReceiveStreamImpl>(
      new FlexfecReceiveStreamImpl(&controller, UsableConfig(), &recovered, nullptr, &thread));
  ASSERT_EQ(2u, controller.sinks.size());
  EXPECT_EQ(kFlexfecSsrc, controller.sinks[0].first);
  EXPECT_EQ(kMediaSsrc, controller.sinks[1].first);
  EXPECT_EQ(1u, thread.modules.size());

  const Flow before = MakeFlow(100);
  for (const auto& p : before.delivered) controller.OnRtpPacket(p);
  EXPECT_TRUE(recovered.packets.empty()) << "dropped before Start";
  EXPECT_EQ(nullptr, stream->receive_statistics()->GetStatistician(kFlexfecSsrc));

  stream->Start();
  const Flow after = MakeFlow(200);
  for (const auto& p : after.delivered) controller.OnRtpPacket(p);
  ASSERT_EQ(1u, recovered.packets.size());
  EXPECT_EQ(after.lost, recovered.packets[0]);
  ASSERT_NE(nullptr, stream->receive_statistics()->GetStatistician(kFlexfecSsrc));
  uint32_t fec_packets = 0;
  stream->receive_statistics()->GetStatistician(kFlexfecSsrc)->GetDataCounters(nullptr, &fec_packets);
  EXPECT_EQ(after.delivered.size() - 2, fec_packets);
  EXPECT_EQ(nullptr, stream->receive_statistics()->GetStatistician(kMediaSsrc))
      << "protected media are not counted";

  stream->Stop();
  const Flow stopped = MakeFlow(300);
  for (const auto& p : stopped.delivered) controller.OnRtpPacket(p);
  EXPECT_EQ(1u, recovered.packets.size());

  stream.reset();
  EXPECT_TRUE(controller.sinks.empty());
  EXPECT_TRUE(thread.modules.empty());
}

}  // namespace
}  // namespace webrtc
