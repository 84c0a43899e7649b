// The receive-side estimate's road to REMB with the call's threads: packets
// delivered on one thread while the module process thread runs the
// estimator's and the RTP module's passes.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include "webrtc/api/call/transport.h"
#include "webrtc/modules/congestion_controller/receive_side_congestion_controller.h"
#include "webrtc/modules/pacing/rtp_module_router.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module_process.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/system_wrappers/include/process_thread.h"

namespace webrtc {
namespace {

constexpr uint32_t kLocalSsrc = 0x11110000;
constexpr uint32_t kRemoteSsrc = 0x22220000;
constexpr uint8_t kRtcpPayloadFeedback = 206;
constexpr uint8_t kRembFormat = 15;

// Counts the REMB messages in the RTCP the module sends (on the process
// thread).
class RembCountingTransport : public Transport {
 public:
  bool SendRtp(const uint8_t*, size_t, const PacketOptions&) override { return true; }
  bool SendRtcp(const uint8_t* data, size_t length) override {
    const uint8_t* at = data;
    const uint8_t* end = data + length;
    rtcp::CommonHeader header;
    while (at < end && header.Parse(at, end - at)) {
      if (header.type() == kRtcpPayloadFeedback && header.fmt() == kRembFormat) {
        ++rembs;
        remb_sent.Set();
      }
      at = header.NextPacket();
    }
    return true;
  }
  std::atomic<int> rembs{0};
  rtc::Event remb_sent{true, false};
};

TEST(ReceiveSideRembTest, DeliveryAndTheProcessThreadCarryTheEstimateToRembTogether) {
  rtc::ScopedFakeClock clock(1000 * rtc::kNumNanosecsPerSec);
  RtpModuleRouter router;
  ReceiveSideCongestionController controller(Clock::GetRealTimeClock(), &router, &router, nullptr);
  RembCountingTransport transport;
  RtpRtcpModuleConfig config;
  config.receiver_only = true;
  config.outgoing_transport = &transport;
  // A receive-only video stream: it comes in for its reports only, and an
  // estimate that brings one forward wakes the process thread.
  std::unique_ptr<RtpRtcpModule> module = RtpRtcpModule::Create(config);
  module->SetSSRC(kLocalSsrc);
  module->SetRemoteSSRC(kRemoteSsrc);
  module->SetRTCPStatus(RtcpMode::kCompound);
  RtpRtcpModuleProcess module_process(module.get());
  router.AddReceiveRtpModule(module.get());
  ASSERT_TRUE(module->REMB());

  std::unique_ptr<ProcessThread> thread = ProcessThread::Create("ModuleProcessThread");
  thread->RegisterModule(&controller, RTC_FROM_HERE);
  thread->RegisterModule(&module_process, RTC_FROM_HERE);
  thread->Start();

  // 30 fps frames whose arrival falls ever later behind their timestamps:
  // the single-stream estimator sees overuse and reports from the delivery
  // thread, under its locks, besides its passes on the process thread.
  rtc::Event delivered(false, false);
  std::thread delivery([&] {
    RtpHeaderInfo header;
    header.ssrc = kRemoteSsrc;
    for (int frame = 0; frame < 300; ++frame) {
      clock.AdvanceTimeMillis(frame % 2 == 0 ? 34 : 33);
      header.timestamp = static_cast<uint32_t>(frame * 2700);
      header.sequence_number = static_cast<uint16_t>(frame);
      controller.OnReceivedPacket(rtc::TimeMillis() + frame / 3, 1200, header);
    }
    delivered.Set();
  });
  if (!delivered.Wait(60000)) {
    // Deadlocked threads cannot be joined: end here rather than hang.
    ADD_FAILURE() << "the delivery and the process thread deadlocked";
    std::abort();
  }
  delivery.join();
  // The delivery can end before the process thread's first pass: the report
  // the estimate brought forward goes out on a pass still to come.
  EXPECT_TRUE(transport.remb_sent.Wait(10000)) << "no REMB went out";
  thread->Stop();
  thread->DeRegisterModule(&module_process);
  thread->DeRegisterModule(&controller);
  router.RemoveReceiveRtpModule(module.get());
  EXPECT_GT(transport.rembs.load(), 0);
}

}  // namespace
}  // namespace webrtc
