/*
 * Tests the publish, subscribe and live streaming operations of the SDK core against a scripted
 * media provider. The fixture installs a provider factory, creates the core with a recording
 * listener, in-memory storage and a fake clock, and picks up the provider the factory made. An
 * operation called on the core ends up as a recorded provider call; the test answers it by its
 * index, the core handles that result on its looper, and the listener records what the application
 * would hear. Recorded calls and results accumulate over a test, so expected counts are totals,
 * not increments. Timed steps advance the fake clock and then drain the looper.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "test/support/pump_until.h"
#include "test/support/recorded_lines.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/api/sdk_impl/sdk_media_provider.h"
#include "ua/provider/modules/provider_event_listener.h"
#include "ua/test/avsync_verifier/avsync_test_flags.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/thread.h"

namespace {

// Upper bound in milliseconds for the waits below. The waits on events and futures return as soon
// as their condition holds, so a passing test does not spend this time.
constexpr int kWaitMs = 10000;
// The call id the listener is given for publish-side refusals and timeouts, when there is no
// provider call id to report. A publish that succeeds is reported with the provider's own id
// instead, such as "pub-call-1".
constexpr char kPublishKey[] = "DEFAULT_PUBLISH_CALLID";

// One stream operation the provider was asked for.
struct ProviderCall {
  // Explicit, so that a plain string does not silently turn into a call. Operations without an
  // invoke id or call id leave those strings empty.
  explicit ProviderCall(std::string name, std::string invoke = "", std::string call = "")
      : operation(std::move(name)), invoke_id(std::move(invoke)), call_id(std::move(call)) {}

  std::string operation;
  std::string invoke_id;
  std::string call_id;
  std::string pull_stream;
  std::string mode;
  // Set for Publish and Republish and null for the other operations, so check the operation before
  // dereferencing it. The config is a copy made during the call, which keeps it readable after the
  // caller's own config is gone.
  std::shared_ptr<PublishConfig> publish;
  // Set for Subscribe and Resubscribe and null for the other operations.
  std::shared_ptr<SubscribeConfig> subscribe;
  // Filled by Publish alone; Republish has no such argument and leaves it empty.
  std::map<std::string, uint16_t> track_types;
};

// A provider that runs every operation on its own "SignalingThread", as the
// real one does: the caller blocks until the body has run there. Joins and
// leaves are answered at once; stream operations return `next_code` and are
// answered only when the test sends their result.
class ScriptedProvider : public SdkMediaProvider {
 public:
  // The listener is borrowed and must outlive the provider, because results are raised on it from
  // the signalling thread.
  explicit ScriptedProvider(ProviderEventListener* listener)
      : listener_(listener), signaling_thread_(rtc::Thread::Create()) {
    // The name has to be set before Start, since rtc::Thread does not allow renaming a running
    // thread.
    signaling_thread_->SetName("SignalingThread", nullptr);
    signaling_thread_->Start();
  }
  // Stops the thread while the other members still exist. calls_ is declared after
  // signaling_thread_ and so is destroyed before it; without this Stop a body still running could
  // touch a destroyed list.
  ~ScriptedProvider() override { signaling_thread_->Stop(); }

  // Raises the allocation result from inside the call, so the core hears it before Gslb has
  // returned. With live_allocation set the pull streams go along as a third argument, even when
  // the list is empty; otherwise the two-argument form is used.
  int Gslb(const AuthInfo&, const std::string& invoke_id) override {
    return OnSignaling<int>([this, invoke_id] {
      if (live_allocation) {
        listener_->OnGslbResult(invoke_id, 0, live_pull_streams);
      } else {
        listener_->OnGslbResult(invoke_id, 0);
      }
      return 0;
    });
  }
  int StsUpdate(const AuthInfo&, const std::string&, const StsUpdateFlags&) override { return 0; }
  // Answers with success before returning. Joins are not recorded, so they never shift the indexes
  // used with Calls().
  int JoinChannel(const std::string& invoke_id, const JoinConfig&) override {
    return OnSignaling<int>([this, invoke_id] {
      listener_->OnJoinRoomResult(invoke_id, 0, "join-tid");
      return 0;
    });
  }
  int JoinChannelDirect(const std::string&, const JoinDirectInfo&) override { return -1; }
  // Like a join, a leave succeeds at once and is not recorded; a test that counts calls after a
  // leave counts stream operations only.
  int LeaveChannel(const std::string& invoke_id) override {
    return OnSignaling<int>([this, invoke_id] {
      listener_->OnLeaveChannelResult(invoke_id, 0, "leave-tid");
      return 0;
    });
  }
  // Ignores the second argument and behaves as the plain leave, so both forms raise the same
  // result.
  int LeaveChannel(const std::string& invoke_id, int64_t) override {
    return LeaveChannel(invoke_id);
  }
  int UpdateRole(const std::string&, int) override { return 0; }
  void ClearStatsList() override {}
  size_t MaxClientCount() override { return 0; }
  void RegisterMessageListener(std::shared_ptr<ProviderMessageListener>) override {}
  // Audio settings, SSRC look-ups, media extension, bitrate caps and messages:
  // not used by these tests.
  void SetSpeakerStatus(bool) override {}
  void SetRecordingVolume(int) override {}
  void SetPlayoutVolume(int) override {}
  void SetAudioProfile(int, int) override {}
  void SetAudioEffectReverbMode(int) override {}
  void SetAudioEffectReverbParamType(int, float) override {}
  void SetAudioEffectVoiceChangerMode(int) override {}
  void SetPitchValue(double) override {}
  uint32_t GetLastRemoteAudioSsrc() override { return 0; }
  std::string GetTextBySsrc(uint32_t) override { return std::string(); }
  int GetCallIdBySsrc(uint32_t, std::string*) override { return -1; }
  int SendMediaExtensionMsg(const uint8_t*, uint32_t, int) override { return 0; }
  bool SetMaxBitrateBpsandMaxFramerate(const std::string&, const std::string&, int,
                                       int) override {
    return false;
  }
  void MessageAck(const std::string&, const std::string&, const std::string&) override {}
  void UplinkChannelMessage(const std::string&, const std::string&, const std::string&) override {}

  // Copies the config and the track types before handing over to the signalling thread, then
  // returns whatever next_code says. The returned code only tells whether the request was
  // accepted; the outcome comes later through SendResult.
  int Publish(const std::string& invoke_id, const PublishConfig& config,
              const std::map<std::string, uint16_t>& track_types) override {
    ProviderCall call("Publish", invoke_id);
    call.publish = std::make_shared<PublishConfig>(config);
    call.track_types = track_types;
    return Record(call);
  }
  int Republish(const std::string& invoke_id, const PublishConfig& config) override {
    ProviderCall call("Republish", invoke_id);
    call.publish = std::make_shared<PublishConfig>(config);
    return Record(call);
  }
  int Unpublish(const std::string& invoke_id) override {
    return Record(ProviderCall("Unpublish", invoke_id));
  }
  // The call id recorded here is the remote one. Resubscribe and Unsubscribe record the local id
  // instead, which is how the tests see that the core has switched to the id from the subscribe
  // result.
  int Subscribe(const std::string& invoke_id, const std::string& remote_call_id,
                const SubscribeConfig& config) override {
    ProviderCall call("Subscribe", invoke_id, remote_call_id);
    call.subscribe = std::make_shared<SubscribeConfig>(config);
    return Record(call);
  }
  int Resubscribe(const std::string& invoke_id, const std::string& local_call_id,
                  const SubscribeConfig& config) override {
    ProviderCall call("Resubscribe", invoke_id, local_call_id);
    call.subscribe = std::make_shared<SubscribeConfig>(config);
    return Record(call);
  }
  int Unsubscribe(const std::string& invoke_id, const std::string& local_call_id) override {
    return Record(ProviderCall("Unsubscribe", invoke_id, local_call_id));
  }
  int StartLiveStreaming(const std::string& invoke_id, const std::string& pull_stream,
                         const std::string& mode) override {
    ProviderCall call("StartLiveStreaming", invoke_id);
    call.pull_stream = pull_stream;
    call.mode = mode;
    return Record(call);
  }
  int StopLiveStreaming() override { return Record(ProviderCall("StopLiveStreaming")); }
  // Recorded by name only; the arguments are dropped.
  int SetRemoteMediaEnabled(const std::string&, const std::string&, bool) override {
    return Record(ProviderCall("SetRemoteMediaEnabled"));
  }
  int SetLocalMediaEnabled(const std::string&, const std::string&, bool) override {
    return Record(ProviderCall("SetLocalMediaEnabled"));
  }
  MediaProviderImpl* StreamProvider() override { return nullptr; }
  void ClosePeerConnections() override {}
  int UpdateStatus(const std::string&, const PeerStatusInfo&) override { return 0; }

  // Raises the provider result of `operation` on the signalling thread.
  void SendResult(const std::string& operation, const std::string& invoke_id, int code,
                  const std::string& call_id) {
    // Blocks until the listener callback has returned. That does not mean the core has finished
    // with the result, which it handles on its looper, so callers wait for the listener's report
    // afterwards. An operation name that matches none of these raises nothing.
    OnSignaling<int>([=] {
      if (operation == "Publish") listener_->OnPublishResult(invoke_id, code, call_id, "tid");
      if (operation == "Republish") listener_->OnRepublishResult(invoke_id, code, call_id, "tid");
      if (operation == "Unpublish") listener_->OnUnpublishResult(invoke_id, code, call_id, "tid");
      if (operation == "Subscribe") listener_->OnSubscribeResult(invoke_id, code, call_id, "tid");
      if (operation == "Resubscribe")
        listener_->OnResubscribeResult(invoke_id, code, call_id, "tid");
      if (operation == "Unsubscribe")
        listener_->OnUnsubscribeResult(invoke_id, code, call_id, "tid");
      return 0;
    });
  }

  // Returns the calls in the order in which their bodies ran on the signalling thread. Calls stay
  // in the list for the whole test, so an index remains valid once the call has been seen.
  std::vector<ProviderCall> Calls() { return calls_.All(); }
  bool WaitForCalls(size_t count) {
    return calls_.WaitForSize(count, std::chrono::milliseconds(kWaitMs));
  }

  rtc::Thread* signaling_thread() { return signaling_thread_.get(); }
  ProviderEventListener* listener() { return listener_; }

  // Runs the body on the signalling thread and blocks until it returns. When the caller already is
  // that thread, Invoke runs the body directly, which is what lets an on_operation hook call
  // SendResult without waiting for itself.
  template <typename R>
  R OnSignaling(std::function<R()> body) {
    return signaling_thread_->Invoke<R>(RTC_FROM_HERE, body);
  }

  // The value stream operations return, read after on_operation has run. It stays in force until
  // changed, so a test that sets a failure must put back 0 before expecting success. Atomic
  // because the test thread writes it and the signalling thread reads it.
  std::atomic<int> next_code{0};
  // Allocations answer as live pull allocations with these pull streams.
  bool live_allocation = false;
  // Set these together with live_allocation before starting the operation that allocates, because
  // the signalling thread reads them without a lock.
  std::vector<std::string> live_pull_streams;
  // Runs inside every stream operation's body, on the signalling thread,
  // once the call is recorded.
  std::function<void(const std::string& operation)> on_operation;

 private:
  // Records first, then runs the hook, then reads the code. The order matters: a hook finds its
  // own call at Calls().back(), and a call appears in the list even while its body is still
  // blocked or when it is going to be refused.
  int Record(const ProviderCall& call) {
    return OnSignaling<int>([this, call] {
      calls_.Add(call);
      if (on_operation) on_operation(call.operation);
      return next_code.load();
    });
  }

  ProviderEventListener* const listener_;
  std::unique_ptr<rtc::Thread> signaling_thread_;
  kiv_test::Recorded<ProviderCall> calls_;
};

// The provider made most recently. It does not own it: the pointer is good only while the holder
// of the unique_ptr returned by the factory keeps the provider alive.
std::atomic<ScriptedProvider*> last_provider{nullptr};

// The factory given to the core. It notes the raw pointer before ownership passes to the caller,
// since the test has no other way to reach the provider inside the core.
std::unique_ptr<SdkMediaProvider> MakeScriptedProvider(ProviderEventListener* listener,
                                                       const SdkProviderParams&) {
  auto provider = std::make_unique<ScriptedProvider>(listener);
  last_provider = provider.get();
  return provider;
}

// One report as the listener received it. The call id is empty for the live streaming result,
// which has none.
struct StreamResult {
  std::string event;
  int code;
  std::string call_id;
};

// Records the stream results the application would hear.
class RecordingListener : public SDKEventListener {
 public:
  // The count is the total since the listener was created, not the number of new results.
  bool WaitForResults(size_t count) {
    return results_.WaitForSize(count, std::chrono::milliseconds(kWaitMs));
  }
  // Waits until a join succeeded.
  bool WaitForJoin(size_t count = 1) {
    // Join results are stored as decimal text, so a success is the entry "0" and a failed join
    // does not count towards the total. A second join in the same test has to wait for 2, because
    // the first success already satisfies 1.
    return joins_.WaitFor("0", count, std::chrono::milliseconds(kWaitMs));
  }
  std::vector<StreamResult> Results() { return results_.All(); }

  void OnGslbResult(int) override {}
  void OnJoinChannelResult(int result) override { joins_.Add(std::to_string(result)); }
  void OnLeaveChannelResult(int) override {}
  void OnPublishResult(int r, const char* c) override { Add("OnPublishResult", r, c); }
  void OnRepublishResult(int r, const char* c) override { Add("OnRepublishResult", r, c); }
  void OnUnpublishResult(int r, const char* c) override { Add("OnUnpublishResult", r, c); }
  void OnSubscribeResult(int r, const char* c) override { Add("OnSubscribeResult", r, c); }
  // This form is recorded under its own name without the two configs, so a subscribe that reports
  // both forms adds two entries.
  void OnSubscribeResult2(int r, const std::string& c, const SdkSubscribeConfig&,
                          const SdkSubscribeConfig&) override {
    Add("OnSubscribeResult2", r, c);
  }
  void OnResubscribeResult(int r, const char* c) override { Add("OnResubscribeResult", r, c); }
  void OnResubscribeResult2(int r, const std::string& c, const SdkSubscribeConfig&,
                            const SdkSubscribeConfig&) override {
    Add("OnResubscribeResult2", r, c);
  }
  void OnUnsubscribeResult(int r, const char* c) override { Add("OnUnsubscribeResult", r, c); }
  void OnLiveStreamingSignalingResult(int r) override { Add("OnLiveStreamingSignalingResult", r, ""); }
  void onUpdateRoleNotify(int, int) override {}
  void OnStreamReady(const std::string&, int) override {}
  void OnParticipantJoinNotify(const FeedInfo*, int) override {}
  void OnParticipantLeaveNotify(const FeedInfo*, int) override {}
  void OnParticipantPublishNotify(const PublishFeedInfo*, int) override {}
  void OnParticipantUnpublishNotify(const FeedInfo*, int) override {}
  void OnParticipantSubscribeNotify(const FeedInfo*, int) override {}
  void OnParticipantUnsubscribeNotify(const FeedInfo*, int) override {}
  void OnParticipantStatusNotify(const ParticipantStatus*, int) override {}
  void OnConnectionChange(int) override {}
  void OnConnStatusChange(int, int) override {}
  void OnCollectStats(const char*, const CollectedStats&) override {}
  void OnFirstFrameReceived(const std::string&, const std::string&, const std::string&,
                            int) override {}
  void OnFirstPacketSent(const std::string&, const std::string&, const std::string&,
                         int) override {}
  void OnFirstPacketReceived(const std::string&, const std::string&, const std::string&,
                             int) override {}
  void OnResolutionChange(const std::string&, const std::string&, const std::string&, int,
                          int) override {}
  void OnWarning(int, int64_t) override {}
  void OnError(int, int64_t) override {}
  void OnTransportStatusChange(const char*, int, int) override {}
  void OnReservedEvent(int, int64_t) override {}
  void OnMessage(const std::string&, const std::string&, const std::string&) override {}
  void OnBye(int) override {}
  void OnUplinkChannelMessage(int, const std::string&, const std::string&) override {}
  std::string OnCollectPlatformProfile() override { return "{}"; }
  std::string GetLoadReport() override { return "{}"; }
  bool HasAudioRecordPermission() override { return true; }
  void OnKivRTCStats(const KivRtcStats&) override {}
  void OnKivRTCLocalVideoStats(const LocalVideoState&) override {}
  void OnKivRTCRemoteVideoStats(const RemoteVideoStats&) override {}
  void OnKivRTCRemoteAudioStats(const RemoteAudioStats&) override {}
  void onNetworkQualityChanged(const std::vector<NetworkQualityInfo>&) override {}
  void OnSDKDestroyed() override {}
  void OnLiveStreamingTrackAdded(const std::string&, const std::string&,
                                 const std::string&) override {}
  void onLastmileDetectResultWithQuality(int) override {}
  void OnAudioPlayingStateChanged(const AudioPlayingState&) override {}
  void OnMediaRecordEvent(int, int64_t) override {}
  void OnMediaExtensionMsgReceived(const std::string&, const uint8_t*, int64_t) override {}

 private:
  // Copies the strings, so a const char* from a callback need not outlive it. The conversion to
  // std::string requires that pointer to be non-null.
  void Add(const std::string& event, int code, const std::string& call_id) {
    results_.Add(StreamResult{event, code, call_id});
  }

  kiv_test::Recorded<StreamResult> results_;
  kiv_test::RecordedLines joins_;  // the join results' codes
};

// Storage kept in memory for one test. The core gets its address, so it must exist until the core
// is destroyed; the mutex lets the test and the core's threads use it together.
class MemoryStorage : public SdkStorage {
 public:
  std::string Get(const std::string& key) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // An unknown key yields an empty string and also leaves an empty entry behind, because
    // operator[] inserts it. The read thus changes the map and needs the lock just as Set does.
    return values_[key];
  }
  void Set(const std::string& key, const std::string& value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[key] = value;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> values_;
};

// The smallest ordinary publish in these tests: the large camera and audio, which needs no extra
// permission.
SdkPublishConfig CameraAndAudio() {
  SdkPublishConfig config;
  config.camera_large = true;
  config.audio = true;
  return config;
}

// One camera and audio from a single remote stream. The refusal test adds two more camera labels
// to reach a number the core rejects.
SdkSubscribeConfig RemoteCamera() {
  SdkSubscribeConfig config;
  config.stream_label = "remote_stream";
  config.camera_large_label = "remote_large";
  config.audio_label = "remote_audio";
  return config;
}

// An SDK core over the scripted provider, on the fake clock.
class StreamOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Moves the clock away from its starting value before the core exists, so that times taken by
    // the core are not zero.
    clock_.AdvanceTimeMillis(1000000);
    // Must come before Create: the core has to be built with the scripted provider, and
    // last_provider is read right after it.
    SetSdkMediaProviderFactory(&MakeScriptedProvider);
    KivSDKInterfaceImpl::SetLogRootPath(temp_dir_.path());
    // Resolves any host name to the local machine, so that no test depends on a real name lookup.
    KivSDKInterfaceImpl::SetHostResolverForTesting(
        [](const std::string&, std::vector<std::string>* addresses) {
          addresses->push_back("127.0.0.1");
          return true;
        });
    // The core receives the addresses of the listener and the storage. Both are fixture members,
    // so they are still alive when TearDown destroys the core.
    sdk_ = KivSDKInterfaceImpl::Create(&listener_, "", &storage_, nullptr);
    ASSERT_NE(nullptr, sdk_);
    provider_ = last_provider.load();
    ASSERT_NE(nullptr, provider_);
  }
  void TearDown() override {
    // The core goes first, while the factory and resolver are still in place. sdk_ is null when
    // creation failed in SetUp, and then there is nothing to destroy. After this call provider_
    // must not be used.
    if (sdk_) KivSDKInterfaceImpl::Destroy(sdk_);
    SetSdkMediaProviderFactory(nullptr);
    KivSDKInterfaceImpl::SetHostResolverForTesting(nullptr);
  }

  // Fixed join parameters, used both for joining a room and for starting live streaming.
  static JoinRequestInfo Request() {
    JoinRequestInfo request;
    request.channel = "room";
    request.user_id = "me";
    request.appid = "app";
    request.nonce = "nonce";
    request.token = "token";
    request.gslb = {"http://127.0.0.1:9"};
    request.timestamp = 1700000000;
    return request;
  }
  // For the first join of a test only: WaitForJoin without a count is satisfied by any earlier
  // success. Tests that join again pass a growing count themselves.
  void Join() {
    ASSERT_EQ(0, sdk_->JoinRoom(Request(), "me"));
    ASSERT_TRUE(listener_.WaitForJoin());
    ASSERT_EQ(SDK_STATE_JOINED, sdk_->state());
  }

  // Returns once the SDK looper has run everything due now.
  void DrainLooper() {
    // Posts a task without delay and waits until it has run, by which time the work queued ahead
    // of it is done. Must not be called on the looper itself, which would then wait for its own
    // task.
    rtc::Event done(false, false);
    ASSERT_TRUE(PostStreamTask(sdk_->looper_handle(), "drain", [&done] { done.Set(); }, 0));
    ASSERT_TRUE(done.Wait(kWaitMs));
  }
  // Moving the clock only makes delayed tasks due; the drain is what lets them run before the test
  // looks at the outcome. Advance(99) followed by Advance(1) therefore checks both sides of a 100
  // ms delay.
  void Advance(int64_t ms) {
    clock_.AdvanceTimeMillis(ms);
    DrainLooper();
  }
  // Sends the provider's result of call `index` and waits for `results` listener reports.
  void Answer(size_t index, int code, const std::string& call_id, size_t results) {
    const std::vector<ProviderCall> calls = provider_->Calls();
    ASSERT_LT(index, calls.size());
    provider_->SendResult(calls[index].operation, calls[index].invoke_id, code, call_id);
    ASSERT_TRUE(listener_.WaitForResults(results));
  }
  // The names of the recorded stream operations in order; joins and leaves are not among them.
  std::vector<std::string> Operations() {
    std::vector<std::string> names;
    for (const ProviderCall& call : provider_->Calls()) names.push_back(call.operation);
    return names;
  }

  // Declared first and so destroyed last, which keeps fake time in force while the other members
  // go away.
  rtc::ScopedFakeClock clock_;
  kiv_test::ScopedTempDir temp_dir_{"stream_ops"};
  MemoryStorage storage_;
  RecordingListener listener_;
  // Not freed by a destructor; TearDown hands it back through Destroy.
  KivSDKInterfaceImpl* sdk_ = nullptr;
  ScriptedProvider* provider_ = nullptr;
};

TEST_F(StreamOperationsTest, RefusalsAreReportedWithTheCallIdAndReturned) {
  // Before the join every checked operation is refused by state.
  EXPECT_EQ(SDK_RESULT_WRONG_STATE_ERROR, sdk_->Publish(CameraAndAudio()));
  EXPECT_EQ(SDK_RESULT_WRONG_STATE_ERROR, sdk_->Subscribe("remote-a", RemoteCamera()));
  // The refused publish gives one report and the refused subscribe two. Waiting for all three
  // keeps late ones out of the counts taken in the loop below.
  ASSERT_TRUE(listener_.WaitForResults(3));
  Join();

  SdkPublishConfig super_track;
  super_track.camera_super = true;
  SdkSubscribeConfig three_cameras = RemoteCamera();
  three_cameras.camera_small_label = "remote_small";
  three_cameras.camera_super_label = "remote_super";
  // provider_code is what the provider would return, code is what the caller and the listener must
  // both get. Where provider_code is 0 the provider would have accepted the request, so the
  // refusal is the core's own. A provider refusal passes through unchanged for a publish, but
  // becomes SDK_RESULT_SUBSCRIBE_FAILED for a subscribe.
  struct Case {
    const char* name;
    std::function<int()> operation;
    int provider_code;
    int code;
    const char* event;
    const char* call_id;
  } cases[] = {
      {"super without permission", [&] { return sdk_->Publish(super_track); }, 0, SDK_RESULT_INVALID_PARAMETER,
       "OnPublishResult", kPublishKey},
      {"no track", [&] { return sdk_->Publish(SdkPublishConfig()); }, 0, SDK_RESULT_NO_TRACK,
       "OnPublishResult", kPublishKey},
      {"provider refusal passes through",
       [&] { return sdk_->Publish(CameraAndAudio()); }, kPublishInProgress, kPublishInProgress,
       "OnPublishResult", kPublishKey},
      {"republish before publish", [&] { return sdk_->Republish(CameraAndAudio()); }, 0,
       SDK_RESULT_NO_PUBLISH_CALL_ID, "OnRepublishResult", kPublishKey},
      {"unpublish before publish", [&] { return sdk_->Unpublish(); }, 0, SDK_RESULT_NO_PUBLISH_CALL_ID,
       "OnUnpublishResult", kPublishKey},
      {"three cameras", [&] { return sdk_->Subscribe("remote-a", three_cameras); }, 0,
       SDK_RESULT_SUBSCRIBE_FAILED, "OnSubscribeResult", "remote-a"},
      {"subscribe refused by the provider",
       [&] { return sdk_->Subscribe("remote-a", RemoteCamera()); }, kPublishInProgress, SDK_RESULT_SUBSCRIBE_FAILED,
       "OnSubscribeResult", "remote-a"},
      {"resubscribe unknown", [&] { return sdk_->Resubscribe("remote-b", RemoteCamera()); }, 0,
       SDK_RESULT_NO_SUBSCRIBE_STREAM, "OnResubscribeResult", "remote-b"},
      {"unsubscribe unknown", [&] { return sdk_->Unsubscribe("remote-c"); }, 0, SDK_RESULT_NO_SUBSCRIBE_STREAM,
       "OnUnsubscribeResult", "remote-c"},
  };
  for (const Case& c : cases) {
    // The number of reports before the operation is also the index of its first new report. With 3
    // reports from before the join, the first case adds one at index 3; by the "three cameras"
    // case there are 8, and its two reports land at 8 and 9.
    const size_t before = listener_.Results().size();
    provider_->next_code = c.provider_code;
    EXPECT_EQ(c.code, c.operation()) << c.name;
    // The subscribe and resubscribe failures report the "2" form first, then the plain one.
    const std::string event = c.event;
    const size_t reports = event == "OnSubscribeResult" || event == "OnResubscribeResult" ? 2 : 1;
    ASSERT_TRUE(listener_.WaitForResults(before + reports)) << c.name;
    const std::vector<StreamResult> results = listener_.Results();
    // Checks for the exact number, so an additional report for the same refusal fails the case.
    ASSERT_EQ(before + reports, results.size()) << c.name;
    if (reports == 2) {
      EXPECT_EQ(event + "2", results[before].event) << c.name;
    }
    const StreamResult& last = results.back();
    EXPECT_EQ(c.event, last.event) << c.name;
    EXPECT_EQ(c.code, last.code) << c.name;
    EXPECT_EQ(c.call_id, last.call_id) << c.name;
  }
  // The last cases left the code at 0 already, but the operations below depend on it, whatever
  // order the table has.
  provider_->next_code = 0;
  // None of them left its key taken: a new operation starts at once.
  EXPECT_EQ(0, sdk_->Publish(CameraAndAudio()));
  EXPECT_EQ(0, sdk_->Subscribe("remote-a", RemoteCamera()));
}

TEST_F(StreamOperationsTest, ProfileOneWithRoleOneReportsInsteadOfPublishing) {
  Join();
  // The role is not set in this test, so the check meets the role the core starts with.
  sdk_->SetChannelProfile(1);
  // The call itself returns 0; the refusal is visible only in the listener's report, and the
  // provider is not asked.
  EXPECT_EQ(0, sdk_->Publish(CameraAndAudio()));
  ASSERT_TRUE(listener_.WaitForResults(1));
  EXPECT_EQ("OnPublishResult", listener_.Results()[0].event);
  EXPECT_EQ(SDK_RESULT_PUBLISH_REFUSED_FOR_ROLE, listener_.Results()[0].code);
  EXPECT_EQ(kPublishKey, listener_.Results()[0].call_id);
  EXPECT_TRUE(provider_->Calls().empty());
  // Republish has no such check: it reaches its own checks.
  EXPECT_EQ(SDK_RESULT_NO_PUBLISH_CALL_ID, sdk_->Republish(CameraAndAudio()));
}

TEST_F(StreamOperationsTest, PublishSideParksAndResumes100MsAfterTheResult) {
  Join();
  EXPECT_EQ(0, sdk_->Publish(CameraAndAudio()));
  // True as soon as the publish has been sent, whereas published() becomes true only with a
  // successful result.
  EXPECT_TRUE(sdk_->publish_started());
  SdkPublishConfig screen_too = CameraAndAudio();
  screen_too.screen_share = true;
  // Publish, republish and unpublish share one key, so while the publish awaits its result both
  // later operations are parked. The caller gets SDK_RESULT_PARKED and the provider still has a
  // single call.
  EXPECT_EQ(SDK_RESULT_PARKED, sdk_->Republish(screen_too));
  EXPECT_EQ(SDK_RESULT_PARKED, sdk_->Unpublish());
  ASSERT_EQ(1u, provider_->Calls().size());

  Answer(0, 0, "pub-call-1", 1);
  EXPECT_EQ("OnPublishResult", listener_.Results()[0].event);
  EXPECT_EQ(0, listener_.Results()[0].code);
  EXPECT_EQ("pub-call-1", listener_.Results()[0].call_id);
  EXPECT_TRUE(sdk_->published());
  // One millisecond short of the delay nothing may have been sent; the next one makes the
  // republish due.
  Advance(99);
  EXPECT_EQ(1u, provider_->Calls().size());
  Advance(1);
  ASSERT_TRUE(provider_->WaitForCalls(2));
  EXPECT_EQ("Republish", provider_->Calls()[1].operation);
  // Index 2 of the video tracks is the screen share, which only the parked config had switched on.
  // So the operation resumed with the config it was called with.
  EXPECT_EQ(1, provider_->Calls()[1].publish->streams[0].video_tracks[2].enabled);

  // Only one parked operation resumes per result. The republish now holds the key, and the
  // unpublish needs the republish's result and another 100 ms before it runs.
  Answer(1, 0, "pub-call-1", 2);
  Advance(100);
  ASSERT_TRUE(provider_->WaitForCalls(3));
  EXPECT_EQ("Unpublish", provider_->Calls()[2].operation);
  // Already false when the unpublish has been sent, before its result arrives.
  EXPECT_FALSE(sdk_->publish_started());
  Answer(2, 0, "pub-call-1", 3);
  // Unpublished: the stream has no call id any more, a republish is refused.
  EXPECT_EQ(SDK_RESULT_NO_PUBLISH_CALL_ID, sdk_->Republish(CameraAndAudio()));
}

// The service's wav_file: every publish result, failed or not, starts mixing
// it, heard locally in place of the microphone, for ever.
TEST_F(StreamOperationsTest, EveryPublishResultStartsMixingTheServicesWavFile) {
  const std::string wav = temp_dir_.File("input.wav");
  const std::string started = "KivSDKInterfaceImpl::StartAudioMixing, filename: " + wav +
                              ", localplay: 1,replaceMicrophone: 1, loopcycles: -1";
  kiv_test::CapturingLogSink log;
  // The flag points into the local string, which must outlive its use; it is cleared at the end so
  // that later tests do not start mixing too.
  FLAG_wav_file = wav.c_str();
  Join();
  EXPECT_EQ(0, sdk_->Publish(CameraAndAudio()));
  // A failed result must start the mixing as well. The key is free right after it: nothing was
  // parked, so the next publish is sent without advancing the clock.
  Answer(0, 0x01010101, "pub-call-1", 1);
  EXPECT_EQ(1, log.Count(started));
  EXPECT_EQ(0, sdk_->Publish(CameraAndAudio()));
  ASSERT_TRUE(provider_->WaitForCalls(2));
  Answer(1, 0, "pub-call-1", 2);
  // The count is cumulative over the log sink's life, one start for each of the two results.
  EXPECT_EQ(2, log.Count(started));
  FLAG_wav_file = nullptr;
}

TEST_F(StreamOperationsTest, RequestsReachTheProviderConvertedWithFreshInvokeIds) {
  Join();
  // The publish and the two remote call ids are three separate keys, so none of these waits for
  // another although no result has come yet.
  ASSERT_EQ(0, sdk_->Publish(CameraAndAudio()));
  ASSERT_EQ(0, sdk_->Subscribe("remote-a", RemoteCamera()));
  ASSERT_EQ(0, sdk_->Subscribe("remote-b", RemoteCamera()));  // other call ids run at once
  ASSERT_EQ(3u, provider_->Calls().size());

  const ProviderCall publish = provider_->Calls()[0];
  // These numbers are not indexes into video_tracks. The small camera has type 3 here but sits at
  // index 1 of the config, and the super camera has type 4 but index 3.
  const std::map<std::string, uint16_t> track_types = {
      {"quorix_audio", 0}, {"quorix_video_camera_large", 1}, {"quorix_video_screen_share", 2},
      {"quorix_video_camera_small", 3}, {"quorix_video_camera_super", 4}};
  EXPECT_EQ(track_types, publish.track_types);
  EXPECT_EQ("quorix_stream", publish.publish->streams[0].stream_label);
  EXPECT_EQ(1, publish.publish->streams[0].audio_tracks[0].enabled);
  EXPECT_EQ(1, publish.publish->streams[0].video_tracks[0].enabled);

  const ProviderCall subscribe = provider_->Calls()[1];
  EXPECT_EQ("remote-a", subscribe.call_id);
  EXPECT_EQ("remote_stream", subscribe.subscribe->streams[0].stream_label);
  EXPECT_EQ("remote_large", subscribe.subscribe->streams[0].video_tracks[0].track_label);
  EXPECT_EQ("remote_audio", subscribe.subscribe->streams[0].audio_tracks[0].track_label);

  const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::set<std::string> ids;
  for (const ProviderCall& call : provider_->Calls()) {
    // An invoke id has 16 characters from the 64-character alphabet above, without padding. Three
    // distinct ids for three calls matter because results are matched to operations by this id.
    EXPECT_EQ(16u, call.invoke_id.size());
    EXPECT_EQ(std::string::npos, call.invoke_id.find_first_not_of(alphabet)) << call.invoke_id;
    ids.insert(call.invoke_id);
  }
  EXPECT_EQ(3u, ids.size());
}

TEST_F(StreamOperationsTest, SameCallIdSubscribesOneAfterTheOther) {
  Join();
  EXPECT_EQ(0, sdk_->Subscribe("remote-a", RemoteCamera()));
  // Parked, not refused: whether the stream exists is decided only when the operation runs.
  EXPECT_EQ(SDK_RESULT_PARKED, sdk_->Subscribe("remote-a", RemoteCamera()));
  Answer(0, 0, "sub-call-1", 2);  // OnSubscribeResult2 and OnSubscribeResult
  EXPECT_EQ("OnSubscribeResult2", listener_.Results()[0].event);
  EXPECT_EQ("OnSubscribeResult", listener_.Results()[1].event);
  EXPECT_EQ("remote-a", listener_.Results()[1].call_id);
  EXPECT_EQ(0, listener_.Results()[1].code);
  Advance(100);
  // The resumed subscribe finds the stream made by the first one and is refused with two more
  // reports, at indexes 2 and 3. The provider is not asked, so there is still one call.
  ASSERT_TRUE(listener_.WaitForResults(4));
  EXPECT_EQ(SDK_RESULT_SUBSCRIBED_ALREADY, listener_.Results()[3].code);  // the stream exists by now
  EXPECT_EQ(1u, provider_->Calls().size());

  // The subscription has its local call id: resubscribe and unsubscribe use it.
  EXPECT_EQ(0, sdk_->Resubscribe("remote-a", RemoteCamera()));
  ASSERT_EQ(2u, provider_->Calls().size());
  // The application keeps using "remote-a", while the provider is given the local id from the
  // subscribe result. The listener's reports carry the remote id again.
  EXPECT_EQ("sub-call-1", provider_->Calls()[1].call_id);
  EXPECT_EQ(SDK_RESULT_PARKED, sdk_->Unsubscribe("remote-a"));
  // Four reports so far plus two for the resubscribe make 6, with the plain form at index 5. The
  // unsubscribe below reports once and brings the total to 7.
  Answer(1, 0, "sub-call-1", 6);
  EXPECT_EQ("OnResubscribeResult", listener_.Results()[5].event);
  Advance(100);
  ASSERT_TRUE(provider_->WaitForCalls(3));
  EXPECT_EQ("Unsubscribe", provider_->Calls()[2].operation);
  EXPECT_EQ("sub-call-1", provider_->Calls()[2].call_id);
  Answer(2, 0, "sub-call-1", 7);
  EXPECT_EQ("OnUnsubscribeResult", listener_.Results()[6].event);
  EXPECT_EQ("remote-a", listener_.Results()[6].call_id);
  // Gone: a new subscribe of that call id is accepted again.
  EXPECT_EQ(0, sdk_->Subscribe("remote-a", RemoteCamera()));
}

TEST_F(StreamOperationsTest, ResultThatNeverComesReleasesTheKey) {
  Join();
  ASSERT_EQ(0, sdk_->Publish(CameraAndAudio()));
  ASSERT_EQ(SDK_RESULT_PARKED, sdk_->Unpublish());
  ASSERT_EQ(0, sdk_->Subscribe("remote-a", RemoteCamera()));
  ASSERT_EQ(SDK_RESULT_PARKED, sdk_->Subscribe("remote-a", RemoteCamera()));
  // Up to the last millisecond before the timeout nothing is reported, although two operations are
  // waiting for results.
  Advance(kStreamResultTimeoutMs - 1);
  EXPECT_TRUE(listener_.Results().empty());
  Advance(1);
  // One timeout report for the publish and two for the subscribe. They are compared as a set, so
  // the order in which the two keys time out does not matter.
  ASSERT_TRUE(listener_.WaitForResults(3));
  std::set<std::string> timed_out;
  for (const StreamResult& result : listener_.Results()) {
    EXPECT_EQ(SDK_RESULT_STREAM_RESULT_TIMED_OUT, result.code) << result.event;
    timed_out.insert(result.event + ":" + result.call_id);
  }
  EXPECT_EQ((std::set<std::string>{"OnPublishResult:DEFAULT_PUBLISH_CALLID",
                                   "OnSubscribeResult2:remote-a",
                                   "OnSubscribeResult:remote-a"}),
            timed_out);
  // The parked operations run now: the unpublish gets past the awaited-result
  // check (the publish never got a call id), the subscribe runs again.
  Advance(100);
  // The unpublish is refused and adds the fourth report. The subscribe is sent to the provider as
  // its third call and, without an answer, reports nothing yet.
  ASSERT_TRUE(listener_.WaitForResults(4));
  ASSERT_TRUE(provider_->WaitForCalls(3));
  bool unpublish_reported = false;
  for (const StreamResult& result : listener_.Results()) {
    if (result.event == "OnUnpublishResult") {
      unpublish_reported = true;
      EXPECT_EQ(SDK_RESULT_NO_PUBLISH_CALL_ID, result.code);
    }
  }
  EXPECT_TRUE(unpublish_reported);
  EXPECT_EQ("Subscribe", provider_->Calls()[2].operation);
}

TEST_F(StreamOperationsTest, LeaveDropsParkedOperations) {
  Join();
  ASSERT_EQ(0, sdk_->Publish(CameraAndAudio()));
  ASSERT_EQ(SDK_RESULT_PARKED, sdk_->Unpublish());
  ASSERT_EQ(0, sdk_->LeaveChannel());
  DrainLooper();
  // Goes past both the 100 ms resume delay and the result timeout. The count of 1 shows the parked
  // unpublish was dropped, and the empty results show that the pending publish does not report a
  // timeout after the leave either.
  Advance(kStreamResultTimeoutMs + 1000);
  EXPECT_EQ(1u, provider_->Calls().size());
  EXPECT_TRUE(listener_.Results().empty());
}

// Both leaves reset the channel, and with it the publish stream's call id:
// the publish after the next join reaches the provider.
TEST_F(StreamOperationsTest, APublishAfterEitherLeaveAndANewJoinIsSent) {
  // The int64_t in the second lambda selects the overload that takes an argument.
  const std::function<int()> leaves[] = {[this] { return sdk_->LeaveChannel(); },
                                         [this] { return sdk_->LeaveChannel(int64_t{3000}); }};
  size_t joins = 0;
  size_t results = 0;
  for (const auto& leave : leaves) {
    ASSERT_EQ(0, sdk_->JoinRoom(Request(), "me"));
    ASSERT_TRUE(listener_.WaitForJoin(++joins));
    ASSERT_EQ(0, sdk_->Publish(CameraAndAudio()));
    // Answers the newest call. In the first round joins and results are both 1, in the second both
    // 2, so each wait needs a fresh report and cannot be met by an earlier one.
    Answer(provider_->Calls().size() - 1, 0, "pub-call-" + std::to_string(joins), ++results);
    ASSERT_EQ(0, leave());
    // The leave result comes from the signalling thread and is handled on the looper.
    ASSERT_TRUE(kiv_test::PumpUntil([this] {
      DrainLooper();
      return sdk_->state() == SDK_STATE_IDLE;
    }, kWaitMs));
  }
  ASSERT_EQ(0, sdk_->JoinRoom(Request(), "me"));
  ASSERT_TRUE(listener_.WaitForJoin(++joins));
  EXPECT_EQ(0, sdk_->Publish(CameraAndAudio()));
  // Three publishes and nothing else: one in each round of the loop and one after the last join. A
  // call id left over from before a leave would have kept one of them from being sent.
  EXPECT_EQ((std::vector<std::string>{"Publish", "Publish", "Publish"}), Operations());
}

TEST_F(StreamOperationsTest, LiveStreamingPullsTheFirstStreamUntilStopped) {
  // Stopping without a start asks nothing of the provider.
  EXPECT_EQ(0, sdk_->StopLiveStreaming());
  EXPECT_TRUE(provider_->Calls().empty());

  provider_->live_allocation = true;
  provider_->live_pull_streams = {"rtmp://live.example/one", "rtmp://live.example/two"};
  // Needs no join: the allocation answer alone leads to the pull request, which uses the first of
  // the two streams.
  EXPECT_EQ(0, sdk_->StartLiveStreaming(Request()));
  ASSERT_TRUE(provider_->WaitForCalls(1));
  const ProviderCall start = provider_->Calls()[0];
  EXPECT_EQ("StartLiveStreaming", start.operation);
  EXPECT_EQ("rtmp://live.example/one", start.pull_stream);
  EXPECT_EQ("live", start.mode);
  EXPECT_EQ(16u, start.invoke_id.size());
  // The call is recorded while the provider is still running it, so seeing it does not mean that
  // the core has finished starting. The drain lets the looper work off what it has before the
  // state is read.
  DrainLooper();
  EXPECT_TRUE(sdk_->live_streaming());

  provider_->next_code = kLiveRedirected;  // the stop's own result is passed on
  EXPECT_EQ(kLiveRedirected, sdk_->StopLiveStreaming());
  // Streaming counts as stopped even though the provider returned a non-zero code.
  EXPECT_FALSE(sdk_->live_streaming());
  EXPECT_EQ("StopLiveStreaming", provider_->Calls()[1].operation);
  // Returns 0 although next_code is still kLiveRedirected, because a second stop does not reach
  // the provider; the call count stays at 2.
  EXPECT_EQ(0, sdk_->StopLiveStreaming());
  EXPECT_EQ(2u, provider_->Calls().size());
}

TEST_F(StreamOperationsTest, LiveAllocationWithoutPullStreamsIsReported) {
  provider_->live_allocation = true;
  // The start returns 0, since the allocation itself succeeds. The empty stream list is reported
  // through the listener, nothing is asked of the provider and the core does not count as
  // streaming.
  EXPECT_EQ(0, sdk_->StartLiveStreaming(Request()));
  ASSERT_TRUE(listener_.WaitForResults(1));
  EXPECT_EQ("OnLiveStreamingSignalingResult", listener_.Results()[0].event);
  EXPECT_EQ(kLiveNoStream, listener_.Results()[0].code);
  EXPECT_TRUE(provider_->Calls().empty());
  EXPECT_FALSE(sdk_->live_streaming());
}

// An SDK core whose stored configuration turns on the 1v1 single-stream rule
// and the permission to publish the super camera track.
class StoredSwitchesTest : public StreamOperationsTest {
 protected:
  void SetUp() override {
    // The storage is filled before the base SetUp creates the core, so the values are there from
    // the moment the core can read them.
    storage_.Set("VIDEO_INFO", R"({"enable_1v1_singlestream":true})");
    storage_.Set("AVCONF", R"({"pubsuperstream":true})");
    StreamOperationsTest::SetUp();
  }
};

TEST_F(StoredSwitchesTest, SingleStreamDropsTheSmallTrackAndSuperIsPermitted) {
  Join();
  SdkPublishConfig both_cameras;
  both_cameras.camera_large = true;
  both_cameras.camera_small = true;
  ASSERT_EQ(0, sdk_->Publish(both_cameras));
  ASSERT_EQ(1u, provider_->Calls().size());
  // The reference stays valid although Calls() returns a temporary list: the config is held by a
  // shared_ptr, and the provider keeps its own recorded copy of it until the end of the test.
  const PublishStreamEntry& published = provider_->Calls()[0].publish->streams[0];
  EXPECT_EQ(1, published.video_tracks[0].enabled);
  EXPECT_EQ(0, published.video_tracks[1].enabled);  // dropped by the single-stream rule
  Answer(0, 0, "pub-call-1", 1);

  SdkPublishConfig with_super = both_cameras;
  with_super.camera_super = true;
  // Runs at once without advancing the clock, because the publish has been answered and nothing
  // was parked behind it.
  ASSERT_EQ(0, sdk_->Republish(with_super));
  ASSERT_EQ(2u, provider_->Calls().size());
  const PublishStreamEntry& republished = provider_->Calls()[1].publish->streams[0];
  EXPECT_EQ(1, republished.video_tracks[1].enabled);  // with super the rule keeps it
  EXPECT_EQ(1, republished.video_tracks[3].enabled);
}

// Runs `body` on its own thread; a body that does not end within the wait
// is a deadlock, which ends the test process at once (it could never be joined).
void MustNotBlock(const char* what, std::function<void()> body) {
  // The future returned by std::async waits for its thread when it is destroyed. Returning after a
  // timeout would therefore hang here, which is why the failure path leaves the process instead.
  // On the normal path the body has ended, so it may capture the caller's locals by reference.
  auto done = std::async(std::launch::async, std::move(body));
  if (done.wait_for(std::chrono::milliseconds(kWaitMs)) != std::future_status::ready) {
    fprintf(stderr, "FAILED: %s blocked: a lock held by the publishing thread was taken\n", what);
    fflush(stderr);
    // Skips destructors and exit handlers, which could wait for the blocked thread; the message is
    // flushed beforehand for the same reason.
    _Exit(1);
  }
}

TEST_F(StreamOperationsTest, SignalingThreadNeverWaitsForTheStreamLock) {
  Join();
  // Both events are manual-reset and start unset, so a signal given before the other side begins
  // to wait is not lost.
  rtc::Event in_publish(true, false);
  rtc::Event readers_done(true, false);
  std::atomic<bool> callbacks_ran{false};
  ProviderEventListener* provider_listener = provider_->listener();
  provider_->on_operation = [&](const std::string& operation) {
    if (operation != "Publish") return;
    EXPECT_TRUE(provider_->signaling_thread()->IsCurrent());
    // From here on three threads are involved: the publishing thread waits in Invoke, the
    // signalling thread waits for readers_done, and the test thread is released to do its reads.
    in_publish.Set();
    // The publish blocks here, in the provider, while its caller holds the
    // SDK's stream lock ...
    EXPECT_TRUE(readers_done.Wait(kWaitMs));
    // ... and what the provider raises on this thread meanwhile must not wait for it.
    MustNotBlock("a provider callback on SignalingThread", [&] {
      // The invoke id belongs to no operation, so these results end nothing; what is checked is
      // that the callbacks return. They run on a helper thread while the signalling thread waits
      // for them, and the publish cannot return before they have.
      provider_listener->OnPublishResult("unknown-invoke", 0, "pub-x", "tid");
      provider_listener->OnSubscribeResult("unknown-invoke", 0, "sub-x", "tid");
      provider_listener->OnResubscribeResult("unknown-invoke", 0, "sub-x", "tid");
      provider_listener->OnUnsubscribeResult("unknown-invoke", 0, "sub-x", "tid");
      provider_listener->OnRepublishResult("unknown-invoke", 0, "pub-x", "tid");
      provider_listener->OnUnpublishResult("unknown-invoke", 0, "pub-x", "tid");
      provider_listener->OnCheckStatus();
      callbacks_ran = true;
    });
  };

  // Needs a thread of its own: the publish does not return until readers_done is set, and it is
  // this thread that sets it.
  auto publish = std::async(std::launch::async, [&] { return sdk_->Publish(CameraAndAudio()); });
  ASSERT_TRUE(in_publish.Wait(kWaitMs));
  // Another thread reads the stream state while the publish is blocked.
  MustNotBlock("reading the stream state", [&] {
    // The publish counts as started while the provider is still working on it, but not as
    // published, since no result has come.
    EXPECT_TRUE(sdk_->publish_started());
    EXPECT_FALSE(sdk_->published());
    EXPECT_FALSE(sdk_->subscribe_started());
    EXPECT_FALSE(sdk_->live_streaming());
    EXPECT_EQ(SDK_STATE_JOINED, sdk_->state());
  });
  // So do the SDK core's other operations, which hold its lock only briefly.
  MustNotBlock("other SDK operations", [&] {
    EXPECT_EQ(0, sdk_->SetChannelProfile(0));
    EXPECT_TRUE(sdk_->EnumerateAudioCaptureDevices().empty());
    EXPECT_NE(nullptr, sdk_->FindMediaStream(""));
    EXPECT_TRUE(sdk_->GetStatusInfo().empty());
  });
  // Releases the signalling thread, which then raises the callbacks before it lets the publish
  // return.
  readers_done.Set();
  ASSERT_EQ(std::future_status::ready, publish.wait_for(std::chrono::milliseconds(kWaitMs)));
  EXPECT_EQ(0, publish.get());
  EXPECT_TRUE(callbacks_ran);
  // The hook captures locals of this test by reference, so it is removed before they go out of
  // scope.
  provider_->on_operation = nullptr;
}

// The provider may raise a result before its call has returned. The SDK
// core handles it at once on its looper, while the operation's caller still
// waits in the provider, and the result ends that operation.
TEST_F(StreamOperationsTest, ResultRaisedWhileTheProviderCallRunsEndsTheOperation) {
  // early_call_id is what the provider sends; last_report is what the listener must hear last. A
  // publish reports the provider's id "pub-early", while a subscribe reports the remote id
  // "remote" and not "sub-early". next is an operation on the same key that needs the stream to
  // exist.
  struct Case {
    const char* operation;
    std::function<int(KivSDKInterfaceImpl*)> start;
    const char* early_call_id;
    StreamResult last_report;
    size_t reports;
    std::function<int(KivSDKInterfaceImpl*)> next;
    const char* next_operation;
  };
  const Case cases[] = {
      {"Publish", [](KivSDKInterfaceImpl* sdk) { return sdk->Publish(CameraAndAudio()); },
       "pub-early", {"OnPublishResult", 0, "pub-early"}, 1,
       [](KivSDKInterfaceImpl* sdk) { return sdk->Republish(CameraAndAudio()); }, "Republish"},
      // The resubscribe needs the stream, with the local call id the early result gave it.
      {"Subscribe",
       [](KivSDKInterfaceImpl* sdk) { return sdk->Subscribe("remote", RemoteCamera()); },
       "sub-early", {"OnSubscribeResult", 0, "remote"}, 2,
       [](KivSDKInterfaceImpl* sdk) { return sdk->Resubscribe("remote", RemoteCamera()); },
       "Resubscribe"},
  };
  Join();
  for (const Case& c : cases) {
    const size_t before = listener_.Results().size();
    std::atomic<bool> handled_during_call{false};
    provider_->on_operation = [&](const std::string& operation) {
      if (operation != c.operation) return;
      // The current call is the last in the list, because it is recorded before the hook runs.
      const std::string invoke_id = provider_->Calls().back().invoke_id;
      // Already on the signalling thread, so the result is raised directly, inside the provider
      // call.
      provider_->SendResult(operation, invoke_id, 0, c.early_call_id);
      // Holds the provider call open until the listener has heard the result. Both the signalling
      // thread and the operation's caller are blocked meanwhile, so this succeeds only if the
      // looper can handle the result without either of them.
      handled_during_call = listener_.WaitForResults(before + c.reports);
    };
    // The result has ended the operation before this call returns; the return value is still the
    // provider's 0.
    ASSERT_EQ(0, c.start(sdk_)) << c.operation;
    provider_->on_operation = nullptr;
    EXPECT_TRUE(handled_during_call) << c.operation;
    ASSERT_TRUE(listener_.WaitForResults(before + c.reports)) << c.operation;
    const StreamResult last = listener_.Results().back();
    EXPECT_EQ(c.last_report.event, last.event) << c.operation;
    EXPECT_EQ(c.last_report.code, last.code) << c.operation;
    EXPECT_EQ(c.last_report.call_id, last.call_id) << c.operation;
    // Ended, the operation parks nothing behind it.
    ASSERT_EQ(0, c.next(sdk_)) << c.operation;
    EXPECT_EQ(c.next_operation, provider_->Calls().back().operation) << c.operation;
  }
}

}  // namespace
