/*
 * These tests drive the provider's public entries against a harness whose session records outgoing
 * requests and whose listener records reported results. The usual path is to call an entry with an
 * SDK invoke id, fetch the recorded SessionCall, answer it under the id found there, and wait for
 * the listener event, which carries the SDK id again. Threads come from SharedData, so the tests
 * fix the order between them by holding a thread, posting a marker behind queued work or flushing
 * the SignalingThread.
 */
#include <future>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "ua/provider/modules/provider_impl.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "ua/provider/modules/routine_thread_holder.h"
#include "ua/provider/modules/shared_data.h"
#include "ua/provider/test_support/provider_harness.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {


// Blocks |thread| until Release (or destruction).
class ThreadBlocker {
 public:
  // The wait is posted, so the constructor may return before the thread has reached it. Tasks
  // posted afterwards still queue behind it, and a Set that comes before the Wait is not lost.
  explicit ThreadBlocker(rtc::Thread* thread)
      : release_(std::make_shared<rtc::Event>(true, false)) {
    // The lambda captures this local copy and not the member, which would capture the blocker
    // itself and dangle once it is destroyed.
    std::shared_ptr<rtc::Event> release = release_;
    thread->PostTask(RTC_FROM_HERE,
                     [release] { release->Wait(rtc::Event::kForever); });
  }
  // Signals without waiting for the thread to move on. A test that needs the tasks queued behind
  // the blocker to have run must wait for them itself.
  ~ThreadBlocker() { release_->Set(); }

 private:
  // Shared: the blocked thread may still be waking when this goes.
  std::shared_ptr<rtc::Event> release_;
};

// The token and nonce are distinctive texts so that a log can be searched for them. The other
// fields are short because the TURN username test spells out their joined form.
AuthInfo TestAuth() {
  AuthInfo auth;
  auth.channel = "c";
  auth.user_id = "u1";
  auth.appid = "a";
  auth.nonce = "SECRET-NONCE";
  auth.timestamp = 12;
  auth.token = "SECRET-TOKEN";
  auth.session = "s";
  auth.generate_session = true;
  auth.gslb = {"127.0.0.1:1"};
  return auth;
}

// Every entry runs its body by a blocking invoke on its thread: the body's
// log line comes from that thread, and the entry returns after it.
TEST(MediaProviderEntries, RunTheirBodiesOnTheirThread) {
  // Declared before the harness and so destroyed after it: lines logged during the harness's
  // teardown still find a live sink.
  ThreadLogSink log;
  ProviderHarness harness;
  MediaProviderImpl* p = harness.provider();
  struct Case {
    const char* body_log;
    const char* thread;
    std::function<void()> call;
  };
  // No client has this call id, so the lookups take their not-found path; the body still logs,
  // which is all this test needs.
  const StreamTrackTuple tuple{"nobody", "quorix_stream", "quorix_audio"};
  // The cases share one provider and run in order, so each starts from the state the earlier ones
  // left. The second case joins first so that its own JoinChannel is refused, which also makes
  // JoinChannelDirect fail; the leave entries come after the operations that belong to a channel.
  const Case cases[] = {
      {"Gslb, auth_info:", "SignalingThread", [&] { p->Gslb(TestAuth(), "i"); }},
      {"join channel failed", "SignalingThread",
       [&] { harness.Join(); p->JoinChannel("i", JoinConfig()); }},
      {"join channel direct failed", "SignalingThread",
       [&] { p->JoinChannelDirect("i", JoinDirectInfo()); }},
      {"publishing", "SignalingThread",
       [&] { p->Publish("i", PublishConfig(), {}); }},
      {"republishing", "SignalingThread",
       [&] { p->Republish("i", PublishConfig()); }},
      {"unpublish failed, role:", "SignalingThread", [&] { p->Unpublish("i"); }},
      {"subscribing, call_id:r1", "SignalingThread",
       [&] { p->Subscribe("i", "r1", SubscribeConfig()); }},
      {"resubscribing, call_id:l1", "SignalingThread",
       [&] { p->Resubscribe("i", "l1", SubscribeConfig()); }},
      {"unsubscribe, local_sub_call_id:l2", "SignalingThread",
       [&] { p->Unsubscribe("i", "l2"); }},
      {"UpdateRole, invoke_id:i", "SignalingThread",
       [&] { p->UpdateRole("i", 1); }},
      {"IsLocalMediaEnabled, pub_call_id:x", "SignalingThread",
       [&] { p->IsLocalMediaEnabled("x", "t"); }},
      {"SetLocalMediaEnabled, pub_call_id:x", "SignalingThread",
       [&] { p->SetLocalMediaEnabled("x", "t", 1); }},
      {"IsRemoteMediaEnabled, sub_call_id:x", "SignalingThread",
       [&] { p->IsRemoteMediaEnabled("x", "t"); }},
      {"SetRemoteMediaEnabled, sub_call_id:x", "SignalingThread",
       [&] { p->SetRemoteMediaEnabled("x", "t", 0); }},
      {"Live Streaming", "SignalingThread",
       [&] { p->StartLiveStreaming("i", "http://127.0.0.1:1/live", "live"); }},
      {"get turn server address", "SignalingThread",
       [&] { p->GetTurnServerAddress(); }},
      {"IsDownlinkSimulcastCamera, sub_call_id:x", "SignalingThread",
       [&] { p->IsDownlinkSimulcastCamera("x"); }},
      {"ClosePeerConnections", "SignalingThread",
       [&] { p->ClosePeerConnections(); }},
      {"Get Engine Stats", "SignalingThread", [&] { p->GetEngineStats(); }},
      {"GetSsrcByStreamTrackTuple, tuple={call_id:nobody", "SignalingThread",
       [&] { p->GetSsrcByStreamTrackTuple(tuple); }},
      {"GetCallIdBySsrc not found.", "SignalingThread",
       [&] {
         std::string id;
         p->GetCallIdBySsrc(5, &id);
       }},
      {"it's not found pc client by call_id, call_id:nobody", "SignalingThread",
       [&] { p->GetVideoTrack(tuple); }},
      {"leave channel sync", "SignalingThread", [&] { p->LeaveChannelSync(0); }},
      {"leave channel", "SignalingThread", [&] { p->LeaveChannel("i"); }},
      {"leave channel with timeout ms", "SignalingThread",
       [&] { p->LeaveChannel("i", 100); }},
      {"SetSpeakerStatus = 1", "WorkerThread", [&] { p->SetSpeakerStatus(true); }},
      {"SetRecordingVolume volume = 7", "WorkerThread",
       [&] { p->SetRecordingVolume(7); }},
      {"SetPlayoutVolume volume = 8", "WorkerThread",
       [&] { p->SetPlayoutVolume(8); }},
      {"AuidoConfiguration --- engine mode = 16, scene mode = 512",
       "WorkerThread", [&] { p->SetAudioProfile(16, 512); }},
      {"SetAudioEffectReverbMode mode = 2", "WorkerThread",
       [&] { p->SetAudioEffectReverbMode(2); }},
      {"SetAudioEffectReverbParamType type = 3", "WorkerThread",
       [&] { p->SetAudioEffectReverbParamType(3, 0.5f); }},
      {"SetAudioEffectVoiceChangerMode mode = 4", "WorkerThread",
       [&] { p->SetAudioEffectVoiceChangerMode(4); }},
      {"SetPitchValue pitch = 1.5", "WorkerThread",
       [&] { p->SetPitchValue(1.5); }},
      {"RegistSubAudioDataObserver 1", "WorkerThread",
       [&] { MediaProviderImpl::RegistSubAudioDataObserver(1, nullptr); }},
      {"UnRegistSubAudioDataObserver 1", "WorkerThread",
       [&] { MediaProviderImpl::UnRegistSubAudioDataObserver(1); }},
  };
  for (const Case& c : cases) {
    c.call();
    // Blocking: the line is there as soon as the entry returns.
    std::vector<std::string> threads = log.ThreadsOf(c.body_log);
    // Stops the test here: with no line found, the loop below would compare nothing and the case
    // would pass unnoticed.
    ASSERT_FALSE(threads.empty()) << c.body_log;
    for (const std::string& thread : threads)
      EXPECT_EQ(c.thread, thread) << c.body_log;
  }
  // Results raised along the way must also have reached the listener on its proper thread, not
  // just the bodies' log lines.
  EXPECT_EQ(0u, harness.listener().off_thread_count());
}

TEST(MediaProviderEntries, StsUpdateReturnsBeforeItsBodyRuns) {
  ProviderHarness harness;
  // Held by pointer so that the thread can be released in the middle of the test.
  std::unique_ptr<ThreadBlocker> blocker(
      new ThreadBlocker(SharedData::Instance()->GetSignalingThread()));
  // The SignalingThread is held: a blocking entry could not return.
  EXPECT_EQ(0, harness.provider()->StsUpdate(TestAuth(), "sdk-sts", true, false));
  // The count cannot race with the body, because the SignalingThread is still held at this point.
  EXPECT_EQ(0u, harness.session()->CountCalls("stsUpdate"));
  blocker.reset();
  SessionCall call;
  ASSERT_TRUE(harness.session()->WaitForCall("stsUpdate", &call));
  // The two flags in argument order: request_vesk true gives "1", request_brix false gives "0".
  EXPECT_EQ((std::vector<std::string>{"1", "0"}), call.args);
  // The request goes out under an id of the provider's own. The answer must use that id, and the
  // listener event below shows it mapped back to "sdk-sts".
  EXPECT_NE("sdk-sts", call.invoke_id);
  auto vesk = std::make_shared<VeskStsInfo>();
  vesk->access_key_id = "key-id";
  harness.session()->Answer([&](QuorixSignalSessionListener* l) {
    l->onStsUpdateResult(0, vesk, nullptr, call.invoke_id);
  });
  ListenerEvent event;
  ASSERT_TRUE(harness.listener().WaitFor("OnStsUpdateResult", &event));
  // The absent record comes as an empty one.
  EXPECT_EQ((std::vector<std::string>{"sdk-sts", "0", "key-id", "", "0"}),
            event.args);
}

// Follows one channel from allocation through publishing and leaving to a second join, since the
// TURN record built from the first answer is used only when a client is made later.
TEST(MediaProviderChannel, AllocationBuildsTheTurnRecordAndJoinsAndLeaves) {
  ThreadLogSink log;
  ProviderHarness harness;
  MediaProviderImpl* p = harness.provider();
  EXPECT_EQ(0, p->Gslb(TestAuth(), "sdk-gslb"));
  SessionCall gslb;
  ASSERT_TRUE(harness.session()->WaitForCall("gslbAuth", &gslb));
  EXPECT_EQ(16u, gslb.invoke_id.size());
  EXPECT_NE("sdk-gslb", gslb.invoke_id);
  EXPECT_EQ("SECRET-TOKEN", gslb.auth.token);
  // Kept in a variable because the same list is compared twice: with the provider's addresses and
  // with the record handed to the publishing client.
  auto routers = std::make_shared<std::vector<std::string>>(
      std::vector<std::string>{"turn:127.0.0.1:3478", "turn:127.0.0.1:3479"});
  harness.session()->Answer([&](QuorixSignalSessionListener* l) {
    l->onGslbResult(0, routers, gslb.invoke_id);
  });
  ListenerEvent event;
  ASSERT_TRUE(harness.listener().WaitFor("OnGslbResult", &event));
  EXPECT_EQ((std::vector<std::string>{"sdk-gslb", "0"}), event.args);
  // The getter is a blocking invoke on the SignalingThread, where the event was raised, so it runs
  // after the body that handled the answer has finished.
  EXPECT_EQ(*routers, p->GetTurnServerAddress());

  harness.Join();
  // The publishing client gets the record the allocation built.
  harness.Publish();
  // A line such as "abc Init" yields "abc", the text before the first space. Later matches
  // overwrite earlier ones, so the client initialised last is the one examined.
  std::string call_id;
  for (const std::string& line : ScriptedPCClient::Log()) {
    if (line.find(" Init") != std::string::npos)
      call_id = line.substr(0, line.find(' '));
  }
  std::shared_ptr<TurnServerInfo> turn = ScriptedPCClient::TurnServersOf(call_id);
  ASSERT_TRUE(turn);
  EXPECT_EQ(*routers, turn->servers);
  // The user id "u1" comes first, then the remaining auth fields as a query, with timestamp 12
  // written in decimal. The token is not part of it: it travels as the password.
  EXPECT_EQ(
      "u1?appid=a&session=s&channel=c&nonce=SECRET-NONCE&timestamp=12"
      "&tokensid=false",
      turn->username);
  EXPECT_EQ("SECRET-TOKEN", turn->password);

  harness.Leave();
  ListenerEvent leave;
  ASSERT_TRUE(harness.listener().WaitFor("OnLeaveChannelResult", &leave));
  EXPECT_EQ((std::vector<std::string>{"sdk-leave", "0", "leave-tid"}),
            leave.args);
  // Rejoining works after the leave answer.
  harness.Join();
  // Checked at the end so that the search covers the whole sequence. Both texts were passed to
  // Gslb, whose body logs the auth info, and neither may show up there.
  EXPECT_FALSE(log.Contains("SECRET-TOKEN"));
  EXPECT_FALSE(log.Contains("SECRET-NONCE"));
  EXPECT_EQ(0u, harness.listener().off_thread_count());
}

TEST(MediaProviderChannel, AllocationWithoutServersAndStaleAnswers) {
  ProviderHarness harness;
  MediaProviderImpl* p = harness.provider();
  AuthInfo auth = TestAuth();
  auth.generate_session = false;
  p->Gslb(auth, "sdk-gslb");
  SessionCall gslb;
  ASSERT_TRUE(harness.session()->WaitForCall("gslbAuth", &gslb));
  harness.session()->Answer([&](QuorixSignalSessionListener* l) {
    // Both answers go in one call, so the second follows directly on the one that used up the
    // context.
    l->onGslbResult(0, std::make_shared<std::vector<std::string>>(),
                    gslb.invoke_id);
    // The same answer again: its context is gone.
    l->onGslbResult(0, nullptr, gslb.invoke_id);
  });
  ListenerEvent first, second;
  ASSERT_TRUE(harness.listener().WaitFor("OnGslbResult", &first));
  // The index counts from 0, so 1 asks for the second event of this name.
  ASSERT_TRUE(harness.listener().WaitFor("OnGslbResult", &second, 1));
  // The answer's own code was 0, but success without a server is no usable allocation, so it is
  // reported as a bad reply under the SDK's id.
  EXPECT_EQ((std::vector<std::string>{"sdk-gslb", std::to_string(kQuorixBadReply)}),
            first.args);
  // The SDK id lived in the context, so a stale answer can only be reported with an empty one.
  EXPECT_EQ((std::vector<std::string>{"", std::to_string(kStaleAnswer)}),
            second.args);
  EXPECT_TRUE(p->GetTurnServerAddress().empty());
}

TEST(MediaProviderChannel, RefusalsRegisterNothing) {
  ProviderHarness harness;
  MediaProviderImpl* p = harness.provider();
  // Made before the join: a role can be changed only inside a channel.
  EXPECT_EQ(kNotInChannel, p->UpdateRole("i", 1));
  harness.Join();
  EXPECT_EQ(kAlreadyInChannel, p->JoinChannel("again", JoinConfig()));
  EXPECT_EQ(kAlreadyInChannel, p->JoinChannelDirect("again", JoinDirectInfo()));
  // The count is still that of the harness's join: the two refused calls never reached the
  // session.
  EXPECT_EQ(1u, harness.session()->CountCalls("join"));
  // Accepted and deliberately left unanswered, which keeps the leave under way for the three calls
  // that follow.
  EXPECT_EQ(0, p->LeaveChannel("first"));
  EXPECT_EQ(kLeaveInProgress, p->LeaveChannel("second"));
  EXPECT_EQ(kLeaveInProgress, p->LeaveChannel("third", 100));
  // The refusal comes back as the return value at once; the 1000 ms are not waited out.
  EXPECT_EQ(kLeaveInProgress, p->LeaveChannelSync(1000));
  EXPECT_EQ(1u, harness.session()->CountCalls("leave"));
}

// Two synchronous leaves run on one provider, to show that an answer arriving after the first has
// timed out cannot wake the second.
TEST(MediaProviderChannel, LeaveChannelSyncTimesOutAndALateAnswerReleasesNothing) {
  ProviderHarness harness;
  harness.Join();
  MediaProviderImpl* p = harness.provider();
  const int64_t start = rtc::TimeMillis();
  EXPECT_EQ(kLeaveSyncTimedOut, p->LeaveChannelSync(1000));
  EXPECT_GE(rtc::TimeMillis() - start, 1000);
  SessionCall first;
  ASSERT_TRUE(harness.session()->WaitForCall("leave", &first));
  // The late answer of the first call ends the leave without any report.
  harness.session()->Answer([&](QuorixSignalSessionListener* l) {
    l->onLeaveResult(0, first.invoke_id, "late");
  });
  // The late answer must have been handled, and the first leave ended by it, before the harness
  // joins again.
  ProviderHarness::FlushSignalingThread();
  harness.Join();
  // The second call waits for its own answer, which comes in time.
  std::future<int> second =
      std::async(std::launch::async, [p] { return p->LeaveChannelSync(5000); });
  SessionCall call;
  // Index 1 is the second leave request. Once it is recorded, the second call has got as far as
  // the session, so checking that it still waits is meaningful.
  ASSERT_TRUE(harness.session()->WaitForCall("leave", &call, 1));
  // A wake-up left over from the late answer would have let this call return already.
  EXPECT_EQ(std::future_status::timeout,
            second.wait_for(std::chrono::milliseconds(0)));
  harness.session()->Answer([&](QuorixSignalSessionListener* l) {
    // A code unlike the late answer's 0 and the time-out code, so the result shows which answer
    // released the caller.
    l->onLeaveResult(0x0ABC, call.invoke_id, "t");
  });
  EXPECT_EQ(0x0ABC, second.get());
  // A synchronous leave delivers its outcome by its return value, and a late one is dropped, so
  // the listener hears of neither.
  EXPECT_EQ(0u, harness.listener().Count("OnLeaveChannelResult"));
}

TEST(MediaProviderChannel, ContextsPendingAtTheLeaveAreReleasedByIt) {
  ProviderHarness harness;
  MediaProviderImpl* p = harness.provider();
  harness.Join();
  p->Gslb(TestAuth(), "sdk-gslb");
  SessionCall gslb;
  // Waiting for each request yields the internal id, which is needed to answer it after the leave.
  ASSERT_TRUE(harness.session()->WaitForCall("gslbAuth", &gslb));
  p->Subscribe("sdk-subscribe", "remote", ProviderHarness::AudioVideoSubscribeConfig());
  SessionCall subscribe;
  ASSERT_TRUE(harness.session()->WaitForCall("subscribe", &subscribe));
  harness.Leave();
  // Both contexts went with the leave: late answers find none.
  harness.session()->Answer([&](QuorixSignalSessionListener* l) {
    l->onGslbResult(0, nullptr, gslb.invoke_id);
    l->onSubscribeResult(1, subscribe.args[0], subscribe.invoke_id, "t");
  });
  ListenerEvent gslb_result, subscribe_result;
  ASSERT_TRUE(harness.listener().WaitFor("OnGslbResult", &gslb_result));
  ASSERT_TRUE(harness.listener().WaitFor("OnSubscribeResult", &subscribe_result));
  // The answers carried the codes 0 and 1; both are replaced, so a late success is not reported as
  // one.
  EXPECT_EQ(std::to_string(kStaleAnswer), gslb_result.args[1]);
  EXPECT_EQ("", subscribe_result.args[0]);
  EXPECT_EQ(std::to_string(kStaleAnswer), subscribe_result.args[1]);
}

TEST(MediaProviderEntries, MediaExtensionMessages) {
  ProviderHarness harness;
  MediaProviderImpl* p = harness.provider();
  // One byte more than a message may hold, so the same array serves for the refused length 9 and
  // the accepted length 8.
  const uint8_t bytes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(-2, p->SendMediaExtensionMsg(bytes, 9, 1));
  EXPECT_EQ(-2, p->SendMediaExtensionMsg(bytes, 8, 0));
  // The repeat count takes that many places in the ring: 3 here, leaving 125 of 128. The next call
  // asks for 126 and is refused.
  EXPECT_EQ(0, p->SendMediaExtensionMsg(bytes, 8, 3));
  // 3 queued: 125 more fit, then the ring is full.
  EXPECT_EQ(-3, p->SendMediaExtensionMsg(bytes, 8, 126));
  // A leave drains what is queued.
  p->LeaveChannel("i");
  // 128 copies fit only into an empty ring; with the earlier 3 still queued the result would be
  // -3. The drain happens although this test never joined a channel.
  EXPECT_EQ(0, p->SendMediaExtensionMsg(bytes, 8, 128));
  // The ring is full again, so the single message below is accepted only because Unpublish drains
  // it too.
  p->Unpublish("i");
  EXPECT_EQ(0, p->SendMediaExtensionMsg(bytes, 1, 1));
}

TEST(MediaProviderEntries, ForwardersAcceptNoProvider) {
  std::string id;
  EXPECT_EQ(-1, ProviderGetCallIdBySsrc(nullptr, 7, &id));
  EXPECT_EQ(0u, ProviderGetSsrcByStreamTrackTuple(nullptr, {}));
  EXPECT_EQ(0, ProviderGetRemoteCallidAndSsrc(nullptr, {}));
  // Returns nothing to compare; the test is that the call comes back with a null provider.
  ProviderRemoveRemoteCallid(nullptr, "x");
  ProviderHarness harness;
  EXPECT_EQ(-1, ProviderGetCallIdBySsrc(harness.provider(), 0, &id));
}

TEST(MediaProviderLifecycle, DestroyWhileTheCertificateTaskIsQueued) {
  ThreadLogSink log;
  ProviderHarness harness;
  // Only one provider exists at a time, so the harness's own must go before Create. The harness
  // stays, and with it the shared threads used below.
  harness.DestroyProvider();
  // Hold the RoutineThread, make and drop a provider: its certificate task
  // runs only after the provider is gone.
  auto blocker = std::make_unique<ThreadBlocker>(
      SharedData::Instance()->GetRoutineThread()->GetThread());
  RecordingListener listener;
  MediaProviderImpl* provider = Create(&listener, ClientDeviceInfo(), 1);
  ASSERT_NE(nullptr, provider);
  // Has to return while the RoutineThread is still held, so destruction must not wait for that
  // thread.
  MediaProviderImpl::Destroy(provider);
  blocker.reset();
  // Posted, not invoked: an invoke would overtake the queued task.
  rtc::Event drained(false, false);
  SharedData::Instance()->GetRoutineThread()->GetThread()->PostTask(
      RTC_FROM_HERE, [&drained] { drained.Set(); });
  // Tasks run in posting order, so once this marker has fired the certificate task ahead of it has
  // run.
  ASSERT_TRUE(drained.Wait(10000));
  // The line shows that the task really ran after the provider had gone, and was not merely
  // dropped.
  EXPECT_TRUE(
      log.Contains("MediaProviderImpl::GenerateCertificate---provider_flag_static=0"));
}

TEST(MediaProviderLifecycle, ShutdownWithOperationsInFlight) {
  // How the answers interleave with the teardown differs from run to run, so the whole set-up and
  // shutdown is repeated.
  for (int round = 0; round < 3; ++round) {
    ProviderHarness harness;
    MediaProviderImpl* p = harness.provider();
    harness.Join();
    p->Gslb(TestAuth(), "g");
    p->StsUpdate(TestAuth(), "s", true, true);
    p->Publish("pub", ProviderHarness::AudioVideoPublishConfig(), {});
    p->Subscribe("sub", "remote", ProviderHarness::AudioVideoSubscribeConfig());
    // Answers keep coming from the session thread while the provider goes.
    harness.session()->AnswerContinuously(
        [](QuorixSignalSessionListener* l, int n) {
          l->onPeerJoin("tid", std::make_shared<std::vector<PeerInfo>>(), n);
          l->onConnectionStatusChange(1, n);
        });
    // Makes sure that answers are already flowing through to the listener before the teardown
    // begins.
    harness.listener().WaitFor("OnConnectionStatusChange");
    // The short time-out adds a delayed notice to the work that can still be pending when the
    // provider is destroyed.
    p->LeaveChannel("leave", 10);
    harness.DestroyProvider();
  }
  // Every thread of the provider is gone with the shared data.
  EXPECT_EQ(nullptr, SharedData::Instance()->GetSignalingThread());
}

// A credential refresh is posted to the SignalingThread; the provider is
// destroyed there with refreshes still queued behind it. They are dropped:
// none of them reads the destroyed provider (under ASan a use after free).
TEST(MediaProviderLifecycle, CredentialRefreshesQueuedWhenTheProviderGoesAreDropped) {
  for (int round = 0; round < 50; ++round) {
    ThreadLogSink log;
    ProviderHarness harness;
    MediaProviderImpl* p = harness.provider();
    // Running inside the SignalingThread fixes the order: the five refreshes are posted behind
    // this very task, so none can start before DestroyProvider has finished.
    SharedData::Instance()->GetSignalingThread()->Invoke<void>(RTC_FROM_HERE, [&] {
      for (int i = 0; i < 5; ++i)
        EXPECT_EQ(0, p->StsUpdate(TestAuth(), "s", true, true));
      harness.DestroyProvider();
    });
    // Gives the queued tasks their turn; without it the log could be searched before they had been
    // reached.
    ProviderHarness::FlushSignalingThread();
    // This is the text looked for as the trace of a refresh body. The sink is new in each round,
    // so a hit belongs to the round named.
    ASSERT_FALSE(log.Contains("update sts")) << "round " << round;
  }
}

// A media thread invokes the SignalingThread, whose body invokes the
// WorkerThread, whose body invokes the media thread: the waiting media thread
// serves that last request.
TEST(MediaProviderThreads, InvokeChainBackToAWaitingThreadCompletes) {
  // No harness here: the test needs the shared threads but no provider, so it sets them up itself
  // and must tear them down at the end.
  ASSERT_EQ(0, InitMediaProvider(nullptr, nullptr, nullptr));
  std::unique_ptr<rtc::Thread> media = rtc::Thread::Create();
  media->SetName("DecodingThread", nullptr);
  ASSERT_TRUE(media->Start());
  rtc::Thread* signaling = SharedData::Instance()->GetSignalingThread();
  rtc::Thread* worker = SharedData::Instance()->GetWorkerThread();
  rtc::Thread* media_thread = media.get();
  // Started from a separate thread so that this one is free to time the chain, and none of the
  // three threads involved is the test's own.
  std::future<int> chain = std::async(std::launch::async, [&] {
    return media_thread->Invoke<int>(RTC_FROM_HERE, [&] {
      return signaling->Invoke<int>(RTC_FROM_HERE, [&] {
        return worker->Invoke<int>(RTC_FROM_HERE, [&] {
          // Posting this would not do: the media thread is blocked in its own Invoke and must
          // serve the request from within that wait. It gives 7 when it runs on the media thread
          // and -1 anywhere else.
          return media_thread->Invoke<int>(
              RTC_FROM_HERE, [&] { return media_thread->IsCurrent() ? 7 : -1; });
        });
      });
    });
  });
  ASSERT_EQ(std::future_status::ready, chain.wait_for(std::chrono::seconds(10)));
  EXPECT_EQ(7, chain.get());
  // Stopped before the shared threads that it invoked are torn down.
  media.reset();
  UninitMediaProvider();
}

}  // namespace
