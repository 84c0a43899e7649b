/*
 * Assembles what an audio stream needs to run in a test or benchmark: a real engine, audio state,
 * bitrate controller and allocator, joined to recording controllers and a scripted channel. The
 * constructor wires these into `context_`, which is what a stream is given, while tests read the
 * recorded results from the public members. Teardown drops the audio state before the engine it
 * depends on is deleted.
 */
#ifndef WEBRTC_AUDIO_AUDIO_STREAM_SERVICES_FOR_TEST_H_
#define WEBRTC_AUDIO_AUDIO_STREAM_SERVICES_FOR_TEST_H_

#include <atomic>
#include <memory>
#include <vector>

#include "webrtc/audio/audio_state.h"
#include "webrtc/audio/scripted_channel_proxy_for_test.h"
#include "webrtc/call/send_side/bitrate_allocator.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/call/call_test_fakes.h"
#include "webrtc/call/send_side/send_transport_controller.h"
#include "webrtc/modules/audio_mixer/audio_mixer.h"
#include "webrtc/modules/pacing/rtp_module_router.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/include/voice_engine.h"

namespace webrtc {
namespace test {

// A bandwidth observer the BBR controller lends.
class LentBandwidthObserver : public RtcpBandwidthObserver {
 public:
  ~LentBandwidthObserver() override = default;
  // Both callbacks raise the same counter, so a test learns that the observer was reached but not
  // by which kind of report.
  void OnReceivedEstimatedBitrate(uint32_t) override { ++uses; }
  void OnReceivedRtcpReceiverReport(const ReportBlockList&, int64_t, int64_t) override { ++uses; }
  int uses = 0;
};

// The allocator's enforced minimum as last told (on the worker queue).
class RecordedAllocationLimits : public AllocationLimitObserver {
 public:
  void OnAllocationLimits(uint32_t min_send_bitrate_bps, uint32_t) override {
    min_send_bps = min_send_bitrate_bps;
  }
  // Atomic because the worker queue writes it while a test may read it from its own thread.
  std::atomic<uint32_t> min_send_bps{0};
};

// The call's controller, recording its packet feedback observers.
class FeedbackRecordingController : public call_test::ScriptedSendSideController {
 public:
  explicit FeedbackRecordingController(BitrateControllerImpl* bitrate_controller,
                                       RtcpBandwidthObserver* lent_observer)
      : ScriptedSendSideController(bitrate_controller), lent_observer_(lent_observer) {}
  void RegisterPacketFeedbackObserver(PacketFeedbackObserver* observer) override {
    feedback_observers.push_back(observer);
  }
  void DeRegisterPacketFeedbackObserver(PacketFeedbackObserver* observer) override {
    // Removes one entry per call, so an observer registered twice and removed once is still listed
    // and an unbalanced registration shows up. An unknown observer changes nothing.
    for (auto it = feedback_observers.begin(); it != feedback_observers.end(); ++it) {
      if (*it == observer) {
        feedback_observers.erase(it);
        return;
      }
    }
  }
  RtcpBandwidthObserver* GetBandwidthObserver() const override { return lent_observer_; }

  std::vector<PacketFeedbackObserver*> feedback_observers;

 private:
  RtcpBandwidthObserver* const lent_observer_;
};

// A real voice engine with one channel, its audio state over a real mixer,
// and scripted call services: the streams built on them get a scripted
// channel proxy over `channel_`. For the streams' tests and benchmarks.
class AudioStreamServices {
 public:
  // Members are initialised in declaration order: `clock_` has to precede the controller and the
  // allocator, and `limits_` the allocator, because their addresses are passed on here.
  explicit AudioStreamServices(bool use_bbr = false)
      : clock_(1000000000),
        engine_(VoiceEngine::Create()),
        base_(VoEBase::GetInterface(engine_)),
        worker_queue_("call_worker_queue"),
        bitrate_controller_(&clock_, nullptr, nullptr, nullptr,
                            SendSideBandwidthEstimation::Switches()),
        allocator_(&limits_, &clock_, CallSwitches()) {
    // RTC_CHECK also works in a benchmark, where no gtest assertion could report the failure.
    RTC_CHECK_EQ(0, base_->Init());
    channel_id_ = base_->CreateChannel();
    // The two controllers are opposites: this one has the bitrate controller and lends no
    // observer, the other lends `lent_observer_` and has no bitrate controller. A use counted on
    // the observer therefore came by way of the BBR side.
    auto gcc = std::make_unique<FeedbackRecordingController>(&bitrate_controller_, nullptr);
    auto bbr = std::make_unique<FeedbackRecordingController>(nullptr, &lent_observer_);
    // The raw pointers are taken before the moves below empty the unique_ptrs.
    gcc_ = gcc.get();
    bbr_ = bbr.get();
    transport_ = std::make_unique<SendTransportController>(
        std::make_unique<RtpModuleRouter>(), std::move(gcc), std::move(bbr), use_bbr);
    internal::AudioState::Config config;
    config.voice_engine = engine_;
    config.audio_mixer = AudioMixer::Create();
    audio_state_ = internal::AudioState::Create(config);
    context_.audio_state = audio_state_.get();
    context_.worker_queue = &worker_queue_;
    context_.transport = transport_.get();
    context_.bitrate_allocator = &allocator_;
  }
  ~AudioStreamServices() {
    // Drops this object's reference while the engine still exists, since the state's destructor
    // calls into it. A reference kept elsewhere would put that destructor off past the engine's
    // deletion.
    audio_state_ = nullptr;
    base_->Release();
    RTC_CHECK(VoiceEngine::Delete(engine_));
  }

  std::unique_ptr<voe::ChannelProxy> Proxy() {
    return std::make_unique<ScriptedChannelProxy>(&channel_);
  }

  SimulatedClock clock_;
  VoiceEngine* engine_;
  VoEBase* base_;
  int channel_id_ = -1;
  rtc::TaskQueue worker_queue_;
  BitrateControllerImpl bitrate_controller_;
  RecordedAllocationLimits limits_;
  BitrateAllocator allocator_;
  LentBandwidthObserver lent_observer_;
  // Both controllers belong to `transport_`; these pointers are good only as long as it lives.
  FeedbackRecordingController* gcc_ = nullptr;
  FeedbackRecordingController* bbr_ = nullptr;
  std::unique_ptr<SendTransportController> transport_;
  rtc::scoped_refptr<internal::AudioState> audio_state_;
  CallStreamContext context_;
  // Each proxy from Proxy() points at this one script, so the proxies share what it holds and must
  // not outlive this object.
  ChannelScript channel_;
};

}  // namespace test
}  // namespace webrtc

#endif  // WEBRTC_AUDIO_AUDIO_STREAM_SERVICES_FOR_TEST_H_
