#include "ua/provider/modules/audio_device_monitor.h"

#include <atomic>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/socketserver.h"
#include "webrtc/rtc_base/status_store.h"
#include "webrtc/rtc_base/thread.h"

namespace {

// A module that raises the three anomaly signals on request and records the
// resets it is asked for, with the thread they ran on.
class SignallingModule : public webrtc::AudioDeviceModuleImpl {
 public:
  SignallingModule() : AudioDeviceModuleImpl(1, 0) {}
  void ConnectAudioDeviceAnomalySlot(webrtc::AudioDeviceAnomalyListener* listener) override {
    listener_ = listener;
  }
  void DisconnectAudioDeviceAnomalySlot(webrtc::AudioDeviceAnomalyListener*) override {
    listener_ = nullptr;
  }
  int32_t ResetRecording() override {
    resets.push_back(rtc::Thread::Current() == reset_thread ? "recording" : "wrong thread");
    return 0;
  }
  int32_t ResetPlayout() override {
    resets.push_back(rtc::Thread::Current() == reset_thread ? "playout" : "wrong thread");
    return 0;
  }
  void RaiseError(bool recording, int error) {
    webrtc::AudioDeviceAnomalyListener* listener = listener_;
    if (!listener) return;
    if (recording)
      listener->onRecordErrorReported(error);
    else
      listener->onPlayoutErrorReported(error);
  }
  void RaiseEvent(int type, int status, int64_t cost) {
    webrtc::AudioDeviceAnomalyListener* listener = listener_;
    if (listener) listener->onDevicePeriodReported(type, status, cost);
  }
  bool connected() const { return listener_.load() != nullptr; }

  std::vector<std::string> resets;  // written on the worker only
  rtc::Thread* reset_thread = nullptr;

 private:
  std::atomic<webrtc::AudioDeviceAnomalyListener*> listener_{nullptr};
};

// "eventType/audioMode/status/errorCode" per report.
class EventRecorder : public AudioDeviceEventListener {
 public:
  void OnCollectAudioDeviceEvent(const AudioDeviceEventInfo& info) override {
    reports.push_back(std::to_string(info.eventType) + "/" + std::to_string(info.audioMode) + "/" +
                      std::to_string(info.status) + "/" + std::to_string(info.errorCode));
  }
  std::vector<std::string> reports;
};

class AudioDeviceMonitorTest : public ::testing::Test {
 protected:
  AudioDeviceMonitorTest()
      : clock_(100000 * rtc::kNumNanosecsPerMillisec),
        worker_(new rtc::Thread(rtc::SocketServer::CreateDefault())),
        module_(new rtc::RefCountedObject<SignallingModule>()) {
    EXPECT_TRUE(worker_->Start());
    module_->reset_thread = worker_.get();
    StatusStore::Instance()->Clear();
    monitor_ = AudioDeviceMonitor::GetInstance();
    monitor_->SetListener(&events_);
    monitor_->startMonitor(module_.get(), worker_.get());
  }
  ~AudioDeviceMonitorTest() override {
    AudioDeviceMonitor::DestroyInstance();
    worker_->Stop();
    StatusStore::Instance()->Clear();
  }

  // Returns once every reset posted so far has run.
  void DrainWorker() {
    rtc::Event done(false, false);
    worker_->PostTask(RTC_FROM_HERE, [&done] { done.Set(); });
    ASSERT_TRUE(done.Wait(10000));
  }

  rtc::ScopedFakeClock clock_;
  std::unique_ptr<rtc::Thread> worker_;
  rtc::scoped_refptr<SignallingModule> module_;
  EventRecorder events_;
  AudioDeviceMonitor* monitor_ = nullptr;
};

TEST_F(AudioDeviceMonitorTest, ErrorsResetAndRecordAnomaliesByThePolicyAndThe30SecondWindow) {
  struct Step {
    int64_t after_ms;  // since the previous step
    bool recording;
    int error;
  };
  struct Case {
    const char* name;
    bool enable_reset;
    int max_resets;
    bool sdk_switch;
    bool mic_interrupted;
    bool background;
    std::vector<Step> steps;
    std::vector<std::string> resets;
    int flags;
    int record_error;
    int playout_error;
    std::vector<std::string> reports;
  };
  const Case cases[] = {
      {"no reset allowed: each error an anomaly",
       false, 0, false, false, false, {{0, true, 5}}, {}, 1, 5, 0, {"4/1/3/5"}},
      {"playout error without reset",
       false, 0, false, false, false, {{0, false, 7}}, {}, 2, 0, 7, {"4/1/6/7"}},
      {"the SDK switch resets only error 0",
       false, 0, true, true, false, {{0, true, 4}}, {}, 1, 4, 0, {"4/1/3/4"}},
      {"interrupted microphone in the foreground: resets, 29,999 ms is an anomaly",
       false, 0, true, true, false, {{0, true, 0}, {29999, true, 0}},
       {"recording", "recording"}, 1, 0, 0, {"4/1/3/0"}},
      {"30,000 ms apart: resets without anomaly",
       false, 0, true, true, false, {{0, true, 0}, {30000, true, 0}},
       {"recording", "recording"}, 0, 0, 0, {}},
      {"interrupted microphone in the background: nothing at all",
       false, 0, true, true, true, {{0, true, 0}, {10, true, 0}}, {}, 0, 0, 0, {}},
      {"own policy, at most 2 resets",
       true, 2, false, false, false, {{0, true, 9}, {10000, true, 9}, {10000, true, 9}},
       {"recording", "recording"}, 1, 9, 0, {"4/1/3/9", "4/1/3/9"}},
      {"reset counts are kept per direction",
       true, 1, false, false, false, {{0, true, 3}, {0, false, 6}},
       {"recording", "playout"}, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioDeviceMonitor::DestroyInstance();
    monitor_ = AudioDeviceMonitor::GetInstance();
    monitor_->SetListener(&events_);
    monitor_->startMonitor(module_.get(), worker_.get());
    monitor_->SetResetPolicyForTesting(c.enable_reset, c.max_resets);
    const bool sdk_switch = c.sdk_switch;
    monitor_->SetSdkResetSwitch([sdk_switch] { return sdk_switch; });
    StatusStore::Instance()->SetBool(true, StatusStore::kMicInterrupt, c.mic_interrupted);
    StatusStore::Instance()->SetBool(true, StatusStore::kAppBackground, c.background);
    events_.reports.clear();
    module_->resets.clear();
    clock_.AdvanceTimeMillis(100000);
    for (const Step& step : c.steps) {
      clock_.AdvanceTimeMillis(step.after_ms);
      module_->RaiseError(step.recording, step.error);
    }
    DrainWorker();
    EXPECT_EQ(c.resets, module_->resets);
    EXPECT_EQ(c.reports, events_.reports);
    AudioDeviceAnomaly anomaly;
    EXPECT_EQ(c.flags != 0, monitor_->TakePendingAnomaly(&anomaly));
    EXPECT_EQ(c.flags, anomaly.flags);
    if (c.flags != 0) {
      EXPECT_EQ(c.record_error, anomaly.record_error);
      EXPECT_EQ(c.playout_error, anomaly.playout_error);
    }
  }
}

TEST_F(AudioDeviceMonitorTest, PendingAnomaliesOfBothDirectionsAreTakenOnce) {
  module_->RaiseError(true, 11);
  module_->RaiseError(false, 12);
  AudioDeviceAnomaly anomaly;
  ASSERT_TRUE(monitor_->TakePendingAnomaly(&anomaly));
  EXPECT_EQ(3, anomaly.flags);
  EXPECT_EQ(11, anomaly.record_error);
  EXPECT_EQ(12, anomaly.playout_error);
  EXPECT_FALSE(monitor_->TakePendingAnomaly(&anomaly));
  EXPECT_EQ(0, anomaly.flags);

  // Detached: errors are not handled and nothing is pending.
  monitor_->closeMonitor();
  EXPECT_FALSE(module_->connected());
  monitor_->onRecordErrorReported(13);
  EXPECT_FALSE(monitor_->TakePendingAnomaly(&anomaly));
  // Attaching again clears what was pending and connects again.
  monitor_->startMonitor(module_.get(), worker_.get());
  EXPECT_TRUE(module_->connected());
  EXPECT_FALSE(monitor_->TakePendingAnomaly(&anomaly));
}

TEST_F(AudioDeviceMonitorTest, DeviceEventsGiveEventAndAnomalyReportsByType) {
  struct Case {
    int type;
    int status;
    std::vector<std::string> reports;
  };
  const Case cases[] = {
      {1, 0, {"1/1/0/0"}},
      {2, 5, {"2/1/5/0"}},
      {3, -1, {"4/1/4/0"}},
      {4, 1, {"1/2/1/0"}},
      {5, -2, {"2/2/-2/0", "4/1/5/0"}},
      {6, -1, {"3/1/-1/0", "4/1/0/0"}},
      {7, 0, {"3/2/0/0"}},
      {0, -1, {"4/1/1/0"}},
      {1, -3, {"1/1/-3/0", "4/1/2/0"}},
      {42, -1, {"4/1/0/0"}},
      {42, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " status " + std::to_string(c.status));
    events_.reports.clear();
    module_->RaiseEvent(c.type, c.status, 25);
    EXPECT_EQ(c.reports, events_.reports);
  }
}

TEST_F(AudioDeviceMonitorTest, EventsCarryTheirCostAndAClearedListenerHearsNothing) {
  class InfoRecorder : public AudioDeviceEventListener {
   public:
    void OnCollectAudioDeviceEvent(const AudioDeviceEventInfo& info) override {
      infos.push_back(info);
    }
    std::vector<AudioDeviceEventInfo> infos;
  } recorder;
  monitor_->SetListener(&recorder);
  module_->RaiseEvent(4, -1, 40);
  ASSERT_EQ(2u, recorder.infos.size());
  EXPECT_EQ(40, recorder.infos[0].cost);
  EXPECT_EQ(0, recorder.infos[1].cost);
  monitor_->SetListener(nullptr);
  module_->RaiseEvent(4, -1, 40);
  module_->RaiseError(true, 3);
  EXPECT_EQ(2u, recorder.infos.size());
}

// The listener is called outside the monitor's lock: one that asks the
// monitor back from its report (the statistics poll's TakePendingAnomaly)
// neither deadlocks nor misses the anomaly the report tells of.
TEST_F(AudioDeviceMonitorTest, TheListenerMayAskTheMonitorBackFromItsReport) {
  class AskingBack : public AudioDeviceEventListener {
   public:
    void OnCollectAudioDeviceEvent(const AudioDeviceEventInfo&) override {
      AudioDeviceAnomaly anomaly;
      if (AudioDeviceMonitor::GetInstance()->TakePendingAnomaly(&anomaly)) flags |= anomaly.flags;
      ++reports;
    }
    std::atomic<int> reports{0};
    std::atomic<int> flags{0};
  } listener;
  monitor_->SetListener(&listener);
  rtc::Event returned(false, false);
  // A pump thread raises them, as the device does.
  std::thread pump([&] {
    module_->RaiseError(true, 7);     // an anomaly: recorded, then reported
    module_->RaiseEvent(3, -1, 25);   // a report only
    returned.Set();
  });
  if (!returned.Wait(10000)) {
    pump.detach();
    FAIL() << "a report waits for the lock its listener needs";
  }
  pump.join();
  EXPECT_EQ(2, listener.reports);
  EXPECT_EQ(1, listener.flags);
}

TEST_F(AudioDeviceMonitorTest, ResetsStillQueuedDieWithTheMonitor) {
  monitor_->SetResetPolicyForTesting(true, 5);
  rtc::Event release(false, false);
  worker_->PostTask(RTC_FROM_HERE, [&release] { release.Wait(rtc::Event::kForever); });
  module_->RaiseError(true, 1);
  AudioDeviceMonitor::DestroyInstance();
  release.Set();
  DrainWorker();
  EXPECT_TRUE(module_->resets.empty());
}

// The device's threads raise errors and events while the provider attaches,
// detaches and the statistics poll takes anomalies (run under TSan).
TEST_F(AudioDeviceMonitorTest, PumpSignalsRaceAttachDetachAndTheStatisticsPoll) {
  std::atomic<bool> stop{false};
  std::thread pump([&] {
    for (int i = 1; !stop; ++i) {
      monitor_->onRecordErrorReported(i);
      monitor_->onPlayoutErrorReported(i);
      monitor_->onDevicePeriodReported(6, -1, 0);
    }
  });
  AudioDeviceAnomaly anomaly;
  for (int i = 0; i < 2000; ++i) {
    monitor_->closeMonitor();
    monitor_->startMonitor(module_.get(), worker_.get());
    monitor_->TakePendingAnomaly(&anomaly);
    if (i % 100 == 0) monitor_->SetListener(i % 200 == 0 ? nullptr : &events_);
  }
  stop = true;
  pump.join();
  monitor_->TakePendingAnomaly(&anomaly);
  module_->RaiseError(true, 4242);
  ASSERT_TRUE(monitor_->TakePendingAnomaly(&anomaly));
  EXPECT_EQ(4242, anomaly.record_error);
}

// The real module's anomaly signals reach the monitor, and closeMonitor
// disconnects them.
TEST(AudioDeviceMonitorRealModuleTest, DevicePeriodReportsOfTheModuleReachTheListener) {
  rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl> module =
      webrtc::AudioDeviceModuleImpl::Create(1, 0);
  ASSERT_TRUE(module);
  EventRecorder events;
  AudioDeviceMonitor* monitor = AudioDeviceMonitor::GetInstance();
  monitor->SetListener(&events);
  monitor->startMonitor(module.get(), nullptr);
  module->ReportAudioDevicePeriod(3, -1, 12);
  EXPECT_EQ((std::vector<std::string>{"4/1/4/0"}), events.reports);
  monitor->closeMonitor();
  module->ReportAudioDevicePeriod(3, -1, 12);
  EXPECT_EQ(1u, events.reports.size());
  AudioDeviceMonitor::DestroyInstance();
}

}  // namespace
