#include "webrtc/modules/pacing/rtp_module_router.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

// A scripted module: identity and answers set by the test, calls recorded.
class ScriptedModule : public RoutedRtpModule {
 public:
  explicit ScriptedModule(uint32_t ssrc) : ssrc_(ssrc) {}

  bool SendingMedia() const override { return sending_media_; }
  uint32_t SSRC() const override { return ssrc_; }
  std::optional<uint32_t> FlexfecSsrc() const override { return flexfec_ssrc_; }
  bool TimeToSendPacket(uint32_t, uint16_t sequence_number, int64_t, bool, const PacedPacketInfo&) override {
    sent_.push_back(sequence_number);
    return send_result_;
  }
  size_t TimeToSendPadding(size_t bytes, const PacedPacketInfo&) override {
    padding_asked_.push_back(bytes);
    return std::min(bytes, max_padding_);
  }
  bool HasBweExtensions() const override { return bwe_extensions_; }
  int RtxSendStatus() const override { return rtx_status_; }
  void SetREMBStatus(bool enable) override { remb_ = enable; }
  void SetREMBData(uint32_t bitrate_bps, const std::vector<uint32_t>& ssrcs) override {
    remb_data_.push_back(bitrate_bps);
    remb_ssrcs_ = ssrcs;
  }
  bool SendFeedbackPacket(const rtcp::TransportFeedback& packet) override {
    feedback_sender_ssrcs_.push_back(packet.sender_ssrc());
    return feedback_result_;
  }

  const uint32_t ssrc_;
  bool sending_media_ = true;
  std::optional<uint32_t> flexfec_ssrc_;
  bool send_result_ = true;
  size_t max_padding_ = 1000000;
  bool bwe_extensions_ = true;
  int rtx_status_ = 0;
  bool feedback_result_ = true;
  bool remb_ = false;
  std::vector<uint16_t> sent_;
  std::vector<size_t> padding_asked_;
  std::vector<uint32_t> remb_data_;
  std::vector<uint32_t> remb_ssrcs_;
  std::vector<uint32_t> feedback_sender_ssrcs_;
};

TEST(RtpModuleRouterTest, SequenceNumbersStartAtOneAndWrapToZero) {
  RtpModuleRouter router;
  EXPECT_EQ(1, router.AllocateSequenceNumber());
  TransportSequenceNumberAllocator* allocator = &router;  // The same counter.
  EXPECT_EQ(2, allocator->AllocateSequenceNumber());
  for (int i = 3; i < 65535; ++i) router.AllocateSequenceNumber();
  EXPECT_EQ(65535, router.AllocateSequenceNumber());
  EXPECT_EQ(0, router.AllocateSequenceNumber());
  EXPECT_EQ(1, router.AllocateSequenceNumber());
}

TEST(RtpModuleRouterTest, ConcurrentAllocationsNeverRepeat) {
  RtpModuleRouter router;
  constexpr int kThreads = 4;
  constexpr int kPerThread = 10000;
  std::vector<std::vector<uint16_t>> numbers(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&router, &numbers, t] {
      for (int i = 0; i < kPerThread; ++i) numbers[t].push_back(router.AllocateSequenceNumber());
    });
  for (std::thread& thread : threads) thread.join();
  std::set<uint16_t> all;
  for (const std::vector<uint16_t>& some : numbers) all.insert(some.begin(), some.end());
  EXPECT_EQ(static_cast<size_t>(kThreads * kPerThread), all.size());
}

TEST(RtpModuleRouterTest, PacedPacketGoesToTheSendingModuleOwningItsSsrc) {
  RtpModuleRouter router;
  ScriptedModule idle(1), audio(2), video(3);
  idle.sending_media_ = false;
  video.flexfec_ssrc_ = 30;
  router.AddSendRtpModule(&idle);
  router.AddSendRtpModule(&audio);
  router.AddSendRtpModule(&video);

  EXPECT_TRUE(router.TimeToSendPacket(2, 100, 0, false, PacedPacketInfo()));
  EXPECT_TRUE(router.TimeToSendPacket(30, 101, 0, false, PacedPacketInfo()));
  EXPECT_TRUE(router.TimeToSendPacket(1, 102, 0, false, PacedPacketInfo()));  // Owner not sending.
  EXPECT_TRUE(router.TimeToSendPacket(99, 103, 0, false, PacedPacketInfo()));  // No owner.
  EXPECT_EQ(std::vector<uint16_t>{100}, audio.sent_);
  EXPECT_EQ(std::vector<uint16_t>{101}, video.sent_);
  EXPECT_TRUE(idle.sent_.empty());

  audio.send_result_ = false;
  EXPECT_FALSE(router.TimeToSendPacket(2, 104, 0, false, PacedPacketInfo()));
}

TEST(RtpModuleRouterTest, PaddingIsSpreadOverSendingModulesWithBweExtensions) {
  RtpModuleRouter router;
  ScriptedModule no_extensions(1), small(2), large(3), unused(4);
  no_extensions.bwe_extensions_ = false;
  small.max_padding_ = 300;
  for (ScriptedModule* m : {&no_extensions, &small, &large, &unused}) router.AddSendRtpModule(m);

  EXPECT_EQ(1000u, router.TimeToSendPadding(1000, PacedPacketInfo()));
  EXPECT_TRUE(no_extensions.padding_asked_.empty());
  EXPECT_EQ(std::vector<size_t>{1000}, small.padding_asked_);
  EXPECT_EQ(std::vector<size_t>{700}, large.padding_asked_);
  EXPECT_TRUE(unused.padding_asked_.empty());  // The request was met.
}

TEST(RtpModuleRouterTest, RembIsOnForOneModuleOnly) {
  RtpModuleRouter router;
  ScriptedModule receiver(1), receiver2(2), first(3), rtx(4);
  rtx.rtx_status_ = RoutedRtpModule::kRtxRedundantPayloads;
  auto remb_states = [&] {
    return std::string() + (receiver.remb_ ? "r" : "-") + (receiver2.remb_ ? "r" : "-") + (first.remb_ ? "s" : "-") +
           (rtx.remb_ ? "x" : "-");
  };
  router.AddReceiveRtpModule(&receiver);
  router.AddReceiveRtpModule(&receiver2);
  EXPECT_EQ("r---", remb_states());
  router.AddSendRtpModule(&first);
  EXPECT_EQ("--s-", remb_states());
  router.AddSendRtpModule(&rtx);  // Redundant payloads: to the front.
  EXPECT_EQ("---x", remb_states());
  EXPECT_TRUE(router.SendRemb(500000, {7}));
  EXPECT_EQ(std::vector<uint32_t>{500000}, rtx.remb_data_);
  router.RemoveSendRtpModule(&rtx);
  EXPECT_EQ("--s-", remb_states());
  router.RemoveSendRtpModule(&first);  // The only send module: back to the first receiver.
  EXPECT_EQ("r---", remb_states());
  router.RemoveReceiveRtpModule(&receiver);
  EXPECT_EQ("-r--", remb_states());
  router.RemoveReceiveRtpModule(&receiver2);
  EXPECT_EQ("----", remb_states());
  EXPECT_FALSE(router.SendRemb(500000, {7}));
}

TEST(RtpModuleRouterTest, RembDropBelowNinetySevenPercentIsSentAtOnce) {
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(10000);
  RtpModuleRouter router;
  ScriptedModule module(1);
  router.AddSendRtpModule(&module);
  const std::vector<uint32_t> ssrcs = {1, 2};

  router.OnReceiveBitrateChanged(ssrcs, 1000000);  // Within 200 ms of construction.
  EXPECT_TRUE(module.remb_data_.empty());
  clock.AdvanceTimeMillis(200);
  router.OnReceiveBitrateChanged(ssrcs, 1000000);
  EXPECT_EQ(std::vector<uint32_t>{1000000}, module.remb_data_);
  EXPECT_EQ(ssrcs, module.remb_ssrcs_);

  // The current bitrate equals the last one sent; 96 % of it goes out at once.
  clock.AdvanceTimeMillis(10);
  router.OnReceiveBitrateChanged(ssrcs, 960000);
  EXPECT_EQ((std::vector<uint32_t>{1000000, 960000}), module.remb_data_);

  // 98 % of it waits until 200 ms after that REMB.
  clock.AdvanceTimeMillis(10);
  router.OnReceiveBitrateChanged(ssrcs, 940800);
  clock.AdvanceTimeMillis(189);
  router.OnReceiveBitrateChanged(ssrcs, 940800);
  EXPECT_EQ(2u, module.remb_data_.size());
  clock.AdvanceTimeMillis(1);
  router.OnReceiveBitrateChanged(ssrcs, 940800);
  EXPECT_EQ((std::vector<uint32_t>{1000000, 960000, 940800}), module.remb_data_);

  // The drop is judged against the total with the new bitrate in place of the
  // current one: 97 % of the last REMB after a 99 % step is not below it.
  router.OnReceiveBitrateChanged(ssrcs, 931392);
  router.OnReceiveBitrateChanged(ssrcs, 912576);
  EXPECT_EQ(3u, module.remb_data_.size());
}

TEST(RtpModuleRouterTest, TransportFeedbackGoesThroughTheFirstModuleThatSendsIt) {
  RtpModuleRouter router;
  ScriptedModule sender(1), receiver(2);
  sender.feedback_result_ = false;
  router.AddSendRtpModule(&sender);
  router.AddReceiveRtpModule(&receiver);
  rtcp::TransportFeedback feedback;
  EXPECT_TRUE(router.SendTransportFeedback(&feedback));
  EXPECT_EQ(std::vector<uint32_t>{1}, sender.feedback_sender_ssrcs_);
  EXPECT_EQ(std::vector<uint32_t>{2}, receiver.feedback_sender_ssrcs_);
  EXPECT_EQ(2u, feedback.sender_ssrc());

  receiver.feedback_result_ = false;
  EXPECT_FALSE(router.SendTransportFeedback(&feedback));
  RtpModuleRouter empty;
  EXPECT_FALSE(empty.SendTransportFeedback(&feedback));
}

}  // namespace
}  // namespace webrtc
