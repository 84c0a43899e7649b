/*
 * Starts and stops the process-wide media provider and checks what SharedData then holds: threads,
 * factory, audio device control and the audio settings in force. The state outlives a single test,
 * so every successful start is paired with an Uninit; otherwise the next Init would return 0
 * without applying anything. Engine state is read through blocking calls on the WorkerThread. The
 * last test needs no provider and runs a RoutineThreadHolder on a fake clock.
 */
#include "ua/provider/modules/shared_data.h"

#include <signal.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "ua/provider/modules/audio_device_ctl_access.h"
#include "ua/provider/modules/audio_device_monitor.h"
#include "ua/provider/modules/provider_impl.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "ua/provider/modules/routine_thread_holder.h"
#include "ua/provider/test_support/fake_signal_session.h"
#include "ua/provider/test_support/recording_listener.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/media/engine/webrtcvoiceengine.h"
#include "webrtc/modules/audio_device/audio_config.h"
#include "webrtc/modules/audio_processing/echo_control_mobile.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/thread.h"

namespace {

// Posted tasks run in order, so when this one has run, those posted to the thread before it have
// too. The bounded wait turns a stuck thread into a failure instead of a hang.
void Flush(rtc::Thread* thread) {
  rtc::Event done(false, false);
  thread->PostTask(RTC_FROM_HERE, [&done] { done.Set(); });
  ASSERT_TRUE(done.Wait(10000));
}

TEST(SharedDataTest, InitMakesTheAudioDeviceControlOverTheVirtualDeviceAndUninitEndsIt) {
  EXPECT_EQ(SharedData::Instance(), SharedData::Instance());
  // Holds only while no earlier test has left the provider running.
  EXPECT_EQ(nullptr, GetAudioDeviceCtl());
  ASSERT_EQ(0, InitMediaProvider(nullptr, nullptr, nullptr));
  AudioDeviceCtl* ctl = GetAudioDeviceCtl();
  ASSERT_NE(nullptr, ctl);
  EXPECT_EQ(SharedData::Instance()->GetAudioDeviceCtl(), ctl);
  EXPECT_EQ(1, ctl->RecordingDevices());
  std::string name, id;
  EXPECT_EQ(0, ctl->PlayoutDeviceName(0, &name, &id));
  EXPECT_EQ("nexo_device", name);
  // The monitor is attached: an error of the module's is pending.
  AudioDeviceMonitor::GetInstance()->onRecordErrorReported(21);
  AudioDeviceAnomaly anomaly;
  EXPECT_TRUE(AudioDeviceMonitor::GetInstance()->TakePendingAnomaly(&anomaly));
  EXPECT_EQ(21, anomaly.record_error);
  EXPECT_EQ(0, ctl->ResetRoutingMode());  // the factory exists
  EXPECT_EQ(0, UninitMediaProvider());
  EXPECT_EQ(nullptr, GetAudioDeviceCtl());
  // Uninit closed and destroyed the monitor, so this call reaches a new one with no module
  // attached, and the error is not kept as pending.
  AudioDeviceMonitor::GetInstance()->onRecordErrorReported(21);
  EXPECT_FALSE(AudioDeviceMonitor::GetInstance()->TakePendingAnomaly(&anomaly));
  // Removes the monitor that the calls after Uninit brought back, so it does not carry over into
  // the next test.
  AudioDeviceMonitor::DestroyInstance();
}

// The audio profile given at start reaches the voice engine's options: one
// that asks for the device's own echo canceller turns the engine's mobile
// echo control off, the default profile (and none) keeps it on.
TEST(SharedDataTest, TheStartProfileChoosesTheEnginesEchoControl) {
  struct Case {
    const char* name;
    bool given;
    bool hardware_aec;
    bool engine_echo_control;
  } cases[] = {
      // The defaults last: the profile's settings stay for the process.
      {"hardware echo canceller", true, true, false},
      {"default profile", true, false, true},
      {"no profile", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    webrtc::AudioConfig profile;
    webrtc::SetDefaultAudioConfig(&profile);
    // The one setting in which the cases differ from the defaults.
    profile.use_hardware_aec = c.hardware_aec;
    // The last case passes null, which makes Init fall back on the default profile.
    ASSERT_EQ(0, InitMediaProvider(c.given ? &profile : nullptr, nullptr, nullptr));
    SharedData* data = SharedData::Instance();
    const bool mobile = data->GetWorkerThread()->Invoke<bool>(RTC_FROM_HERE, [data] {
      return data->GetVoiceEngine()->apm()->echo_control_mobile()->is_enabled();
    });
    EXPECT_EQ(c.engine_echo_control, mobile);
    // Needed in every round: a second Init on a running provider would skip the new profile.
    EXPECT_EQ(0, UninitMediaProvider());
  }
  AudioDeviceMonitor::DestroyInstance();
}

// A new audio profile reaches the voice engine: its options are applied
// again under the profile that the new modes bring (the default profile's
// software echo canceller in place of the device's one asked for at start),
// and its codec lists are built again from the process's settings.
TEST(SharedDataTest, SetAudioProfileAppliesTheEnginesOptionsAndCodecsAgain) {
  webrtc::AudioConfig profile;
  webrtc::SetDefaultAudioConfig(&profile);
  profile.use_hardware_aec = true;
  ASSERT_EQ(0, InitMediaProvider(&profile, nullptr, nullptr));
  SharedData* data = SharedData::Instance();
  struct InForce {
    bool engine_echo_control;
    bool codecs_offer_nack;
  };
  // Reads the engine afresh at each call, so the results before and after a profile change can be
  // compared.
  auto in_force = [data] {
    return data->GetWorkerThread()->Invoke<InForce>(RTC_FROM_HERE, [data] {
      cricket::WebRtcVoiceEngine* engine = data->GetVoiceEngine();
      bool nack = false;
      for (const cricket::AudioCodec& codec : engine->send_codecs())
        nack |= codec.name == "opus" && codec.HasFeedbackParam(cricket::FeedbackParam("nack", ""));
      return InForce{engine->apm()->echo_control_mobile()->is_enabled(), nack};
    });
  };
  // The starting point: both values are false here, so finding them true later proves that the
  // profile change did it.
  EXPECT_FALSE(in_force().engine_echo_control);
  EXPECT_FALSE(in_force().codecs_offer_nack);
  {
    // The sessions and the listener are declared before the provider is made and leave scope after
    // it is destroyed, and all of them are gone before Uninit.
    ScopedFakeSignalSessions sessions;
    RecordingListener listener;
    MediaProviderImpl* provider = Create(&listener, ClientDeviceInfo(), 1);
    ASSERT_NE(nullptr, provider);
    // The flag belongs to the whole process and is on just for the next call, so other tests do
    // not inherit it.
    webrtc::KivGlobalConfig::enable_audio_25k_3red_nack = true;
    provider->SetAudioProfile(16, 0);
    webrtc::KivGlobalConfig::enable_audio_25k_3red_nack = false;
    EXPECT_EQ(16, webrtc::KivGlobalConfig::GetEngineMode());
    // Read after the flag went back to false: nack can be there only because the codec lists were
    // built during the call.
    const InForce after = in_force();
    EXPECT_TRUE(after.engine_echo_control);
    EXPECT_TRUE(after.codecs_offer_nack);
    // With the flag off, another profile change must drop nack again, so the lists follow the
    // setting in both directions.
    provider->SetAudioProfile(1, 0);
    EXPECT_FALSE(in_force().codecs_offer_nack);
    MediaProviderImpl::Destroy(provider);
  }
  EXPECT_EQ(0, UninitMediaProvider());
  AudioDeviceMonitor::DestroyInstance();
}

TEST(SharedDataTest, InitOnceMakesTheFourThreadsAndUninitEndsThem) {
  SharedData* data = SharedData::Instance();
  // The state is already stopped, so this returns before it would touch the threads, which do not
  // exist.
  EXPECT_EQ(0, UninitMediaProvider());  // nothing to do
  // An earlier test's Init may have left the signal ignored in this process; the reset makes sure
  // that the check below sees the work of this Init.
  signal(SIGPIPE, SIG_DFL);
  ASSERT_EQ(0, InitMediaProvider(nullptr, nullptr, nullptr));
  rtc::Thread* signaling = data->GetSignalingThread();
  ASSERT_NE(nullptr, signaling);
  EXPECT_EQ("SignalingThread", signaling->name());
  EXPECT_EQ("WorkerThread", data->GetWorkerThread()->name());
  EXPECT_EQ("NetworkThread", data->GetNetworkThread()->name());
  ASSERT_NE(nullptr, data->GetRoutineThread());
  EXPECT_EQ("RoutineThread", data->GetRoutineThread()->GetThread()->name());
  // The factory borrows the SignalingThread that SharedData owns and does not make one of its own.
  EXPECT_EQ(signaling, data->GetPeerConnectionFactory()->signaling_thread());
  // A second Init changes nothing.
  EXPECT_EQ(0, InitMediaProvider(nullptr, nullptr, nullptr));
  EXPECT_EQ(signaling, data->GetSignalingThread());
  // The NetworkThread's first task ignores SIGPIPE.
  Flush(data->GetNetworkThread());
  struct sigaction action = {};
  // With a null new action, sigaction only reads the current handler.
  sigaction(SIGPIPE, nullptr, &action);
  EXPECT_EQ(SIG_IGN, action.sa_handler);
  EXPECT_EQ(0, UninitMediaProvider());
  EXPECT_EQ(nullptr, data->GetSignalingThread());
  EXPECT_EQ(nullptr, data->GetRoutineThread());
}

TEST(SharedDataTest, NoFactoryGivesTheFactoryFailureAndStopsTheThreads) {
  // The creator runs after the threads have started, so its null result takes Init through the
  // path that stops them again.
  SharedData::SetFactoryCreatorForTesting(
      [](rtc::Thread*, rtc::Thread*, rtc::Thread*) {
        return rtc::scoped_refptr<ProviderPeerConnectionFactory>();
      });
  EXPECT_EQ(kFactoryFailure, InitMediaProvider(nullptr, nullptr, nullptr));
  // The creator sits in a static slot that outlasts the test; left in place, it would make the
  // later Init fail as well.
  SharedData::SetFactoryCreatorForTesting(nullptr);
  EXPECT_EQ(nullptr, SharedData::Instance()->GetSignalingThread());
  // GetSignalingThread gives null whenever there is no factory, so this plain getter is the one
  // that shows the threads were really deleted.
  EXPECT_EQ(nullptr, SharedData::Instance()->GetNetworkThread());
  EXPECT_EQ(nullptr, Create(nullptr, ClientDeviceInfo(), 1));
  // The failed Init settled the state as stopped, so there is nothing to tear down.
  EXPECT_EQ(0, UninitMediaProvider());
  // And a later Init works.
  EXPECT_EQ(0, InitMediaProvider(nullptr, nullptr, nullptr));
  EXPECT_EQ(0, UninitMediaProvider());
}

// An Init arriving while another one builds the factory waits for it and
// finds everything made: one factory, the same threads.
TEST(SharedDataTest, InitDuringAnotherInitWaitsForItAndMakesNothingTwice) {
  std::atomic<int> made{0};
  // Both events are manual-reset: once set they stay set, whether the waiter comes before or
  // after.
  rtc::Event building(true, false);
  rtc::Event release(true, false);
  SharedData::SetFactoryCreatorForTesting(
      [&](rtc::Thread* network, rtc::Thread* worker, rtc::Thread* signaling) {
        ++made;
        building.Set();
        // Holds the first Init inside the creator, with the state marked as changing, until the
        // test lets it go.
        release.Wait(rtc::Event::kForever);
        return CreateProviderPeerConnectionFactory(network, worker, signaling, nullptr);
      });
  // Init does not return -1, so a 0 later shows that the call came back.
  std::atomic<int> first_result{-1};
  std::thread first([&] { first_result = InitMediaProvider(nullptr, nullptr, nullptr); });
  // The second thread starts only after this, so it cannot be the one that builds the factory.
  ASSERT_TRUE(building.Wait(10000));
  std::atomic<int> second_result{-1};
  std::atomic<bool> second_returned{false};
  std::thread second([&] {
    second_result = InitMediaProvider(nullptr, nullptr, nullptr);
    second_returned = true;
  });
  // The second caller cannot have seen the threads finished: the factory is
  // still being built.
  EXPECT_FALSE(second_returned);
  release.Set();
  first.join();
  second.join();
  // The creator refers to locals of this test, so it has to leave the static slot before they go.
  SharedData::SetFactoryCreatorForTesting(nullptr);
  EXPECT_EQ(0, first_result);
  EXPECT_EQ(0, second_result);
  EXPECT_EQ(1, made);
  ASSERT_NE(nullptr, SharedData::Instance()->GetSignalingThread());
  EXPECT_EQ(0, UninitMediaProvider());
  EXPECT_EQ(nullptr, SharedData::Instance()->GetSignalingThread());
}

// Asks to be run again until it has had the wanted number of runs: with 3, Run returns true, true,
// then false. The event resets itself, so each successful wait uses up one signal.
class CountingTask : public RoutineTask {
 public:
  explicit CountingTask(int runs_wanted) : runs_wanted_(runs_wanted) {}
  bool Run() override {
    // Counted before the event is set, so a woken waiter already sees this run.
    ++runs;
    ran.Set();
    return runs < runs_wanted_;
  }
  std::atomic<int> runs{0};
  rtc::Event ran{false, false};

 private:
  const int runs_wanted_;
};

TEST(RoutineThreadHolderTest, RepeatingAndDelayedTasksOnTheFakeClock) {
  // In place before the holder starts its thread, so delays are measured on fake time from the
  // beginning.
  rtc::ScopedFakeClock clock;
  RoutineThreadHolder holder("RoutineThread");
  auto once = std::make_shared<CountingTask>(1);
  auto thrice = std::make_shared<CountingTask>(3);
  holder.PostRepeatingTask(RTC_FROM_HERE, once, 996);
  holder.PostRepeatingTask(RTC_FROM_HERE, thrice, 996);
  rtc::Event delayed(false, false);
  holder.PostDelayedTask(RTC_FROM_HERE, [&delayed] { delayed.Set(); }, 1500);
  Flush(holder.GetThread());
  EXPECT_EQ(0, once->runs);
  // One millisecond short of the interval, so nothing may have run yet; the next step reaches 996
  // exactly.
  clock.AdvanceTimeMillis(995);
  Flush(holder.GetThread());
  EXPECT_EQ(0, thrice->runs);
  clock.AdvanceTimeMillis(1);
  ASSERT_TRUE(thrice->ran.Wait(10000));
  ASSERT_TRUE(once->ran.Wait(10000));
  // Each next run is due one interval after the last one finished.
  for (int step = 0; step < 2; ++step) {
    // Run sets its event before it returns, so the holder may not have scheduled the next run yet.
    // The flush lets it finish; otherwise the clock could move first and the next run would fall
    // due too late. The runs come at 996, 1992 and 2988 ms.
    Flush(holder.GetThread());
    clock.AdvanceTimeMillis(996);
    ASSERT_TRUE(thrice->ran.Wait(10000));
  }
  for (int step = 0; step < 2; ++step) {
    Flush(holder.GetThread());
    // No wait here, since both tasks have ended and no further signal would come.
    clock.AdvanceTimeMillis(996);
  }
  Flush(holder.GetThread());
  // Due at 1500 ms, which passed while the clock moved from 996 to 1992.
  EXPECT_TRUE(delayed.Wait(0));
  EXPECT_EQ(1, once->runs);  // false at its first run: once only
  EXPECT_EQ(3, thrice->runs);

  auto cleared = std::make_shared<CountingTask>(5);
  holder.PostRepeatingTask(RTC_FROM_HERE, cleared, 996);
  rtc::Event never(false, false);
  holder.PostDelayedTask(RTC_FROM_HERE, [&never] { never.Set(); }, 10);
  holder.ClearPending();
  // Far beyond both the 10 ms delay and the first 996 ms interval, so either task would have run
  // had it still been pending.
  clock.AdvanceTimeMillis(5000);
  Flush(holder.GetThread());
  EXPECT_EQ(0, cleared->runs);
  EXPECT_FALSE(never.Wait(0));
}

}  // namespace
