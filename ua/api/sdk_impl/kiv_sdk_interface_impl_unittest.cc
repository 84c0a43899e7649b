/*
 * Runs a real SDK core against a scripted provider: requests the core sends are recorded in a
 * ProviderScript, the test answers them by calling the provider listener with the recorded invoke
 * id, and the outcome is read from listener_. Requests and events cross threads, so tests wait
 * with WaitFor or drain the looper with Flush before they look at state. The core, the provider
 * factory, the current script and KivGlobalConfig are shared by the whole process. Tests that
 * create a core per table row therefore destroy it before the next row, and swapped scripts and
 * factories are put back.
 */
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"

#include <future>
#include <thread>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/log_impl/log_serialize/log_uploader.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/api/sdk_impl/sdk_looper.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

using sdk_test::SdkCoreTest;
using webrtc::KivGlobalConfig;

TEST_F(SdkCoreTest, OneInstancePerProcessAndFailedHttpInitRetries) {
  KivSDKInterfaceImpl::FailHttpInitForTesting(true);
  // The failed attempt must leave nothing registered; otherwise the next Create would be refused
  // as a second instance.
  EXPECT_EQ(nullptr, Create());
  KivSDKInterfaceImpl::FailHttpInitForTesting(false);
  ASSERT_NE(nullptr, Create());
  kiv_test::CapturingLogSink log;
  sdk_test::RecordingListener second;
  // The refusal comes while sdk_ is alive, and the log line below shows that it was the duplicate
  // check that refused, not some other failure.
  EXPECT_EQ(nullptr, KivSDKInterfaceImpl::Create(&second, "{}", nullptr, nullptr));
  EXPECT_TRUE(log.Contains("Create---sdk_interface already exit::g_sdk_interface="));
  // The first instance keeps working.
  sdk_->LeaveChannel();
  // A leave while idle is answered with this code, so the event shows that the request and the
  // listener path of the first instance still work.
  EXPECT_TRUE(listener_.WaitFor("OnLeaveChannelResult 16974340"));
}

// Asks for a second SDK core from another thread while the first is being
// constructed (its provider is made in the constructor), and expects the
// refusal at once.
std::unique_ptr<SdkMediaProvider> FactoryThatCreatesAgain(ProviderEventListener* listener,
                                                          const SdkProviderParams& params) {
  // Detached: were the construction to hold the creation lock, this thread
  // would wait for it, and the test would fail on the time-out below instead
  // of hanging.
  auto answer = std::make_shared<std::promise<KivSDKInterfaceImpl*>>();
  // The promise is shared with the thread, so it stays valid even if this function gives up after
  // the time-out and returns first.
  std::future<KivSDKInterfaceImpl*> second = answer->get_future();
  std::thread([answer] {
    // Static because the detached thread may still be inside Create when this function has already
    // returned.
    static sdk_test::RecordingListener second_listener;
    answer->set_value(KivSDKInterfaceImpl::Create(&second_listener, "{}", nullptr, nullptr));
  }).detach();
  // Ten seconds is only the bound for the failing case; a refusal that does not wait ends this at
  // once.
  if (second.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
    EXPECT_EQ(nullptr, second.get());
  } else {
    // ADD_FAILURE is used since the ASSERT macros return without a value and so cannot be used in
    // a function that returns one.
    ADD_FAILURE() << "a creation waited for the construction of another SDK core";
  }
  // Hands on to the normal factory, so the outer construction completes with a usable provider.
  return sdk_test::ScriptedProviderFactory(listener, params);
}

TEST_F(SdkCoreTest, CreationDuringAnotherConstructionIsRefusedWithoutWaiting) {
  // Has to be installed before Create, because the provider is made in the constructor.
  SetSdkMediaProviderFactory(&FactoryThatCreatesAgain);
  kiv_test::CapturingLogSink log;
  ASSERT_NE(nullptr, Create());
  EXPECT_TRUE(log.Contains("Create---sdk_interface already exit::g_sdk_interface="));
  // The factory is process-wide, so later tests would run the nested creation too if it stayed
  // installed.
  SetSdkMediaProviderFactory(&sdk_test::ScriptedProviderFactory);
  // The one constructed is the SDK core: it works and is destroyed as usual.
  sdk_->LeaveChannel();
  EXPECT_TRUE(listener_.WaitFor("OnLeaveChannelResult 16974340"));
}

// Each row destroys one core, first from the test thread and then from a task on the core's own
// looper. The second row would hang if Destroy waited for the looper it is running on.
TEST_F(SdkCoreTest, DestroyRunsOnTheLooperAndOnSdkDestroyedIsTheLastCall) {
  struct Case {
    bool from_looper;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from_looper);
    listener_.Clear();
    ASSERT_NE(nullptr, Create());
    std::string destroyed_on;
    listener_.on_destroyed = [&] { destroyed_on = sdk_test::CurrentThreadName(); };
    // The pointer moves to a local and sdk_ is cleared first, since the core is gone once Destroy
    // returns.
    KivSDKInterfaceImpl* sdk = sdk_;
    sdk_ = nullptr;
    kiv_test::CapturingLogSink log;
    if (c.from_looper) {
      std::promise<void> done;
      // The lambda captures locals by reference, which works because the test blocks on the
      // promise until the task has run.
      PostNamedTask(sdk->looper_handle(), "destroy", [&] {
        // This code occupies the looper, so the event cannot be delivered before Destroy starts;
        // the count of zero below proves that it is discarded and not delivered late.
        sdk->event_proxy()->OnBye(1);  // queued behind: dropped
        KivSDKInterfaceImpl::Destroy(sdk);
        done.set_value();
      });
      done.get_future().wait();
    } else {
      // Whether this event still reaches the listener is not checked; what matters is that nothing
      // follows OnSDKDestroyed.
      sdk->event_proxy()->OnJoinChannelResult(0);
      KivSDKInterfaceImpl::Destroy(sdk);
    }
    // Reading the name here without waiting relies on Destroy returning only after the callback
    // has run.
    EXPECT_EQ("KivRTCSDKLooper", destroyed_on);
    EXPECT_TRUE(log.Contains("DestroyAudioDeviceCtlInterface::Destroy"));
    ASSERT_FALSE(listener_.events().empty());
    EXPECT_EQ("OnSDKDestroyed", listener_.events().back());
    EXPECT_EQ(0, listener_.Count("OnBye 1"));
    // The singleton is free again.
    ASSERT_NE(nullptr, Create());
    KivSDKInterfaceImpl::Destroy(sdk_);
    sdk_ = nullptr;
    // The callback refers to destroyed_on, a local of this loop pass, so it is removed before that
    // variable goes away. The Destroy just above still runs it.
    listener_.on_destroyed = nullptr;
  }
  kiv_test::CapturingLogSink log;
  // A null instance is only logged, so the call needs no check by the caller.
  KivSDKInterfaceImpl::Destroy(nullptr);
  EXPECT_TRUE(log.Contains("Invalid sdk instance: "));
}

// The steps build on each other: a joined core has passed through joining. One leave is expected
// as soon as a join is under way, and none from idle.
TEST_F(SdkCoreTest, DestroyingWhileJoiningOrJoinedSendsExactlyOneLeave) {
  struct Case {
    const char* name;
    int steps;  // 0 idle, 1 joining, 2 joined
    int leaves;
  } cases[] = {{"idle", 0, 0}, {"joining", 1, 1}, {"joined", 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sdk_test::ProviderScript script;
    // The script is a local of this pass, so the current script is pointed back at script_ before
    // the pass ends.
    sdk_test::CurrentScript() = &script;
    ASSERT_NE(nullptr, Create());
    if (c.steps >= 1) {
      sdk_->JoinRoom(Request(), "alice");
      ASSERT_TRUE(script.WaitFor("Gslb"));
      // The answer carries the id recorded with the request, which is how the core matches a
      // result to its request.
      script.listener->OnGslbResult(script.Last("Gslb").invoke_id, 0);
      ASSERT_TRUE(script.WaitFor("JoinChannel"));
    }
    if (c.steps >= 2) {
      script.listener->OnJoinRoomResult(script.Last("JoinChannel").invoke_id, 0, "t");
      ASSERT_TRUE(listener_.WaitFor("OnJoinChannelResult 0"));
    }
    KivSDKInterfaceImpl::Destroy(sdk_);
    sdk_ = nullptr;
    // Counted straight after Destroy with no wait, so the leave must have been sent before Destroy
    // returns.
    EXPECT_EQ(c.leaves, script.Count("LeaveChannel"));
    if (c.leaves) {
      // The leave sent on destruction has a full-length invoke id like the other requests, not an
      // empty one.
      EXPECT_EQ(16u, script.Last("LeaveChannel").invoke_id.size());
    }
    sdk_test::CurrentScript() = &script_;
  }
}

// Each row drives the core from idle through steps and names the state it
// ends in and the last result the listener saw.
// A leave after a call that ever held more than 30 peer-connection clients
// keeps the session logs it uploads to 12 MiB; 30 leave the limit as it was.
TEST_F(SdkCoreTest, ALeaveAfterALargeCallLowersTheLogUploadLimit) {
  ASSERT_NE(nullptr, Create());
  LogUpLoader* uploader = LogUpLoader::Instance();
  // The uploader is a singleton, so its limit is saved here and restored at the end for the other
  // tests.
  const int limit = uploader->GetUploadFileSizeLimit();
  // Starting from the maximum makes a lowered limit visible whatever value was set before.
  uploader->SetUploadFileSizeLimit(LogUpLoader::kMaxUploadFileSize);
  script_.max_client_count = 30;
  JoinToJoined();
  LeaveToIdle();
  EXPECT_EQ(LogUpLoader::kMaxUploadFileSize, uploader->GetUploadFileSizeLimit());
  // 31 is the first count above the threshold. The same core is used again, so the second call is
  // judged by its own maximum after the first one left the limit alone.
  script_.max_client_count = 31;
  JoinToJoined();
  EXPECT_EQ(0, sdk_->LeaveChannel(1000));  // the form with a time-out too
  // 12 * 1024 * 1024 bytes.
  EXPECT_EQ(12582912, uploader->GetUploadFileSizeLimit());
  uploader->SetUploadFileSizeLimit(limit);
}

TEST_F(SdkCoreTest, StateTransitionTable) {
  // Some steps act as the application (requests and leaves), others as the provider (the Ok, Fail
  // and Result steps). kJoinRefusedByProvider only sets up an answer for later.
  enum Step {
    kJoinRequest,   // JoinRoom(request, name)
    kPlainGslb,     // Gslb(request)
    kJoinByName,    // JoinRoom(name), expecting its code in `code`
    kGslbOk,
    kGslbFail,
    kJoinOk,
    kJoinFail,
    kLeave,
    kLeaveResult,
    kJoinRefusedByProvider,
    kLeaveWithTimeout,
  };
  // last_event is the last event of the whole row, so a step that should be silent is proved by
  // the event before it staying last. join_by_name_code is read only by kJoinByName.
  struct Case {
    const char* name;
    std::vector<Step> steps;
    SdkState state;
    std::string last_event;
    int join_by_name_code;
  } cases[] = {
      {"allocation sent", {kJoinRequest}, SDK_STATE_ALLOCATING, "OnConnStatusChange 2 5", 0},
      {"join sent", {kJoinRequest, kGslbOk}, SDK_STATE_JOINING, "OnConnStatusChange 2 7", 0},
      {"joined", {kJoinRequest, kGslbOk, kJoinOk}, SDK_STATE_JOINED, "OnConnStatusChange 3 9", 0},
      {"allocation failed", {kJoinRequest, kGslbFail}, SDK_STATE_IDLE, "OnJoinChannelResult 9", 0},
      {"join failed", {kJoinRequest, kGslbOk, kJoinFail}, SDK_STATE_IDLE,
       "OnConnStatusChange 5 8", 0},
      {"provider refuses the join", {kJoinRefusedByProvider, kJoinRequest, kGslbOk},
       SDK_STATE_IDLE, "OnJoinChannelResult 16843521", 0},
      {"leave sent", {kJoinRequest, kGslbOk, kJoinOk, kLeave}, SDK_STATE_LEAVING,
       "OnConnStatusChange 3 9", 0},
      {"left", {kJoinRequest, kGslbOk, kJoinOk, kLeave, kLeaveResult}, SDK_STATE_IDLE,
       "OnLeaveChannelResult 0", 0},
      {"leave while idle", {kLeave}, SDK_STATE_IDLE, "OnLeaveChannelResult 16974340", 0},
      {"second leave", {kJoinRequest, kGslbOk, kJoinOk, kLeave, kLeave}, SDK_STATE_LEAVING,
       "OnLeaveChannelResult 16974340", 0},
      {"leave while allocating", {kJoinRequest, kLeave}, SDK_STATE_LEAVING,
       "OnConnStatusChange 2 5", 0},
      {"plain allocation stays allocating", {kPlainGslb, kGslbOk}, SDK_STATE_ALLOCATING,
       "OnGslbResult 0", 0},
      {"join by name after a plain allocation", {kPlainGslb, kGslbOk, kJoinByName},
       SDK_STATE_JOINING, "OnGslbResult 0", 0},
      {"join by name while joined", {kJoinRequest, kGslbOk, kJoinOk, kJoinByName},
       SDK_STATE_JOINED, "OnConnStatusChange 3 9", SDK_RESULT_WRONG_STATE_ERROR},
      {"join by name while leaving", {kJoinRequest, kGslbOk, kJoinOk, kLeave, kJoinByName},
       SDK_STATE_LEAVING, "OnConnStatusChange 3 9", SDK_RESULT_WRONG_STATE_ERROR},
      {"request while leaving allocates again", {kJoinRequest, kGslbOk, kJoinOk, kLeave,
       kJoinRequest}, SDK_STATE_ALLOCATING, "OnConnStatusChange 2 5", 0},
      {"request while joined is dropped", {kJoinRequest, kGslbOk, kJoinOk, kJoinRequest},
       SDK_STATE_JOINED, "OnConnStatusChange 3 9", 0},
      // A leave result arriving after a new join began is not reported.
      {"late leave result", {kJoinRequest, kGslbOk, kJoinOk, kLeave, kJoinRequest, kLeaveResult},
       SDK_STATE_ALLOCATING, "OnConnStatusChange 1 10", 0},
      {"leave with time-out", {kJoinRequest, kGslbOk, kJoinOk, kLeaveWithTimeout},
       SDK_STATE_LEAVING, "OnConnStatusChange 3 9", 0},
  };
  // Every row starts with a new core and an empty script. The "joined" row, for example, sends the
  // request, answers the Gslb with 0, waits for JoinChannel, answers that with 0, and must end in
  // SDK_STATE_JOINED with "3 9" last.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sdk_test::ProviderScript script;
    sdk_test::CurrentScript() = &script;
    listener_.Clear();
    ASSERT_NE(nullptr, Create());
    for (Step step : c.steps) {
      switch (step) {
        case kJoinRequest: {
          // A row may ask twice, so the wait is for one more than the count so far. In "request
          // while leaving allocates again" the second request starts at 1 and waits for 2; a plain
          // wait would be satisfied by the first.
          const int before = script.Count("Gslb");
          EXPECT_EQ(0, sdk_->JoinRoom(Request(), "alice"));
          Flush();
          // Only rows that end allocating wait here. A request that is dropped while joined sends
          // no Gslb, so waiting would fail; the other rows wait in the step that answers.
          if (c.state == SDK_STATE_ALLOCATING) {
            EXPECT_TRUE(script.WaitFor("Gslb", before + 1));
          }
          break;
        }
        case kPlainGslb:
          EXPECT_EQ(0, sdk_->Gslb(Request()));
          ASSERT_TRUE(script.WaitFor("Gslb"));
          break;
        case kJoinByName:
          EXPECT_EQ(c.join_by_name_code, sdk_->JoinRoom(std::string("bob")));
          break;
        case kGslbOk:
        case kGslbFail:
          ASSERT_TRUE(script.WaitFor("Gslb"));
          // Only zero means success; 9 is an arbitrary failure that comes back unchanged in the
          // "allocation failed" row.
          script.listener->OnGslbResult(script.Last("Gslb").invoke_id, step == kGslbOk ? 0 : 9);
          break;
        case kJoinOk:
        case kJoinFail:
          ASSERT_TRUE(script.WaitFor("JoinChannel"));
          script.listener->OnJoinRoomResult(script.Last("JoinChannel").invoke_id,
                                            step == kJoinOk ? 0 : 5, "t");
          break;
        case kLeave:
          sdk_->LeaveChannel();
          break;
        case kLeaveResult:
          ASSERT_TRUE(script.WaitFor("LeaveChannel"));
          // In the "late leave result" row the last recorded leave is still the one sent before
          // the new join, so this delivers an outdated result.
          script.listener->OnLeaveChannelResult(script.Last("LeaveChannel").invoke_id, 0, "t");
          break;
        case kLeaveWithTimeout:
          sdk_->LeaveChannel(int64_t{3000});
          ASSERT_TRUE(script.WaitFor("LeaveChannelTimeout"));
          // The time-out has to reach the provider unchanged, in milliseconds.
          EXPECT_EQ(3000, script.Last("LeaveChannelTimeout").timeout_ms);
          break;
        case kJoinRefusedByProvider:
          // Sends nothing itself, so it has to come before the steps that lead to the join it
          // refuses.
          script.SetCode("JoinChannel", kAlreadyInChannel);
          break;
      }
      Flush();
    }
    // An event posted while a task is handled arrives one looper turn later, so the queue is
    // drained once more before the checks.
    Flush();
    EXPECT_EQ(c.state, sdk_->state());
    ASSERT_FALSE(listener_.events().empty());
    EXPECT_EQ(c.last_event, listener_.events().back());
    KivSDKInterfaceImpl::Destroy(sdk_);
    sdk_ = nullptr;
  }
  sdk_test::CurrentScript() = &script_;
}

TEST_F(SdkCoreTest, JoinRoadBuildsTheAuthAndJoinRecords) {
  // Because this address resolves, the status sequence below contains "2 4", whereas the
  // transition table sets up no answers and sees "2 5".
  AnswerDns("http://127.0.0.1:9", {"10.0.0.1", "10.0.0.2"});
  ASSERT_NE(nullptr, Create());
  sdk_->SetChannelProfile(1);
  sdk_->SetClientRole(2);
  JoinToJoined();
  const AuthInfo auth = script_.Last("Gslb").auth;
  EXPECT_EQ("room1", auth.channel);
  EXPECT_EQ("TOKEN-SECRET-0815", auth.token);
  EXPECT_EQ(1700000000u, auth.timestamp);
  ASSERT_EQ(32u, auth.session.size());
  // isalnum is undefined for negative values, hence the cast to unsigned char.
  for (char ch : auth.session) EXPECT_TRUE(isalnum(static_cast<unsigned char>(ch))) << ch;
  EXPECT_TRUE(auth.generate_session);
  EXPECT_EQ(1, auth.channelProfile);
  EXPECT_EQ((std::vector<std::string>{"10.0.0.1", "10.0.0.2"}),
            auth.gslbAddresses.at("http://127.0.0.1:9"));
  EXPECT_EQ(16u, script_.Last("Gslb").invoke_id.size());
  const JoinConfig join = script_.Last("JoinChannel").join;
  EXPECT_EQ("alice", join.display_name);
  EXPECT_EQ(1, join.channel_profile);
  EXPECT_EQ(2, join.client_role);
  // Allocation and join share the invoke id of the join.
  EXPECT_EQ(script_.Last("Gslb").invoke_id, script_.Last("JoinChannel").invoke_id);
  const std::vector<std::string> expected = {
      "OnConnStatusChange 2 11", "OnConnStatusChange 2 4", "OnConnStatusChange 2 7",
      "OnJoinChannelResult 0", "OnConnStatusChange 3 9"};
  // The whole list is compared, so an extra, missing or reordered event fails the test too.
  EXPECT_EQ(expected, listener_.events());
  for (const std::string& thread : listener_.threads()) EXPECT_EQ("KivRTCSDKLooper", thread);
  LeaveToIdle();
  // A given session is kept as it is.
  JoinRequestInfo with_session = Request();
  // A session from the caller also clears generate_session, which the generated one above had set.
  with_session.session = "given-session";
  JoinToJoined(with_session);
  EXPECT_EQ("given-session", script_.Last("Gslb").auth.session);
  EXPECT_FALSE(script_.Last("Gslb").auth.generate_session);
}

TEST_F(SdkCoreTest, IncompleteRequestFailsTheJoinWithoutNonceOrTokenInTheLog) {
  ASSERT_NE(nullptr, Create());
  kiv_test::CapturingLogSink log;
  JoinRequestInfo request = Request();
  // One missing field is enough: a zero timestamp ends the join at the parameter check, before a
  // Gslb request is made.
  request.timestamp = 0;
  sdk_->JoinRoom(request, "alice");
  // The failure comes through the listener, so the test does not look at the return value of
  // JoinRoom.
  ASSERT_TRUE(listener_.WaitFor("OnJoinChannelResult 16974081"));
  Flush();
  EXPECT_EQ(SDK_STATE_IDLE, sdk_->state());
  EXPECT_EQ(0, script_.Count("Gslb"));
  EXPECT_TRUE(log.Contains("GSLB Parameter Invalid, channel:room1, user_id:user1, appid:app1, "
                           "gslb's size:1, timestamp:0"));
}

// The limit counts URLs that resolved, not URLs tried. With five resolvable URLs three are used
// and the excess is logged; with four of which g0 fails, g1 to g3 still make three and nothing is
// logged. The last row uses names no row makes resolvable, so earlier answers cannot help it.
TEST_F(SdkCoreTest, HttpDnsResolvesAtMostThreeAllocationUrls) {
  struct Case {
    std::vector<std::string> urls;
    std::vector<std::string> resolvable;
    size_t resolved;
    bool too_much;
    std::string status;
  } cases[] = {
      {{"http://g1", "http://g2", "http://g3", "http://g4", "http://g5"},
       {"http://g1", "http://g2", "http://g3", "http://g4", "http://g5"}, 3, true,
       "OnConnStatusChange 2 4"},
      {{"http://g0", "http://g1", "http://g2", "http://g3"},
       {"http://g1", "http://g2", "http://g3"}, 3, false, "OnConnStatusChange 2 4"},
      {{"http://g0", "http://g9"}, {}, 0, false, "OnConnStatusChange 2 5"},
  };
  ASSERT_NE(nullptr, Create());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.urls.size());
    for (const std::string& url : c.resolvable) AnswerDns(url, {"192.0.2.1"});
    kiv_test::CapturingLogSink log;
    listener_.Clear();
    // The script is shared by the rows, so each one waits for its own request by number.
    const int before = script_.Count("Gslb");
    sdk_->Gslb(Request(c.urls));
    ASSERT_TRUE(script_.WaitFor("Gslb", before + 1));
    Flush();  // the status event travels one looper turn behind the request
    const AuthInfo auth = script_.Last("Gslb").auth;
    EXPECT_EQ(c.resolved, auth.gslbAddresses.size());
    EXPECT_EQ(c.too_much, log.Contains("CallHttpDns--gslb url is too much."));
    EXPECT_EQ(1, listener_.Count(c.status));
    // Back to idle for the next row: a failed plain allocation keeps state 1.
    script_.listener->OnGslbResult(script_.Last("Gslb").invoke_id, 0);
    sdk_->LeaveChannel();
    // Each row sends one Gslb and one leave, so both counts rise together and the same number
    // serves for the leave.
    ASSERT_TRUE(script_.WaitFor("LeaveChannel", before + 1));
    script_.listener->OnLeaveChannelResult(script_.Last("LeaveChannel").invoke_id, 0, "t");
    Flush();
    Flush();
  }
}

TEST_F(SdkCoreTest, AgentAddressesAreCachedForTenMinutesOnTheTestClock) {
  // Declared before the core is created, so the cache sees only test time, which moves when the
  // test advances it.
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(1000000);
  AnswerDns("http://agent.example:8080", {"198.51.100.7"});
  ASSERT_NE(nullptr, Create(R"({"user_specified_signal_type":"WEBSOCKET"})"));
  ASSERT_EQ(2u, sdk_->signal_mode());
  // The advances add up from the first lookup: after 659 seconds the cached address is still used,
  // and after 720 seconds a second query is made.
  struct Case {
    int64_t advance_ms;
    size_t queries;
  } cases[] = {{0, 1}, {10 * 60000 + 59000, 1}, {61000, 2}};
  int joins = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.advance_ms);
    clock.AdvanceTimeMillis(c.advance_ms);
    sdk_->JoinRoom(Request(), "alice");
    ASSERT_TRUE(script_.WaitFor("JoinChannelDirect", ++joins));
    EXPECT_EQ(c.queries, DnsQueries().size());
    const JoinDirectInfo direct = script_.Last("JoinChannelDirect").direct;
    EXPECT_EQ((std::vector<std::string>{"198.51.100.7"}),
              direct.agentAddresses.at("http://agent.example:8080"));
    EXPECT_EQ("alice", direct.displayName);
    EXPECT_FALSE(direct.tokenSid);  // the session was generated
    script_.listener->OnJoinRoomResult(script_.Last("JoinChannelDirect").invoke_id, 0, "t");
    ASSERT_TRUE(listener_.WaitFor("OnJoinChannelResult 0"));
    // A join request while joined is dropped, so each row has to return to idle for the next one
    // to count.
    LeaveToIdle();
    // Without this the next wait for "OnJoinChannelResult 0" would be satisfied by the event of
    // this row.
    listener_.Clear();
  }
  // The WebSocket join goes to the agent directly and needs no allocation.
  EXPECT_EQ(0, script_.Count("Gslb"));
}

TEST_F(SdkCoreTest, EmptyAgentListBecomesTheDefaultAgentHost) {
  KivSDKInterfaceImpl::SetDefaultAgentHost("http://127.0.0.1:7");
  ASSERT_NE(nullptr, Create(R"({"user_specified_signal_type":"WEBSOCKET"})"));
  kiv_test::CapturingLogSink log;
  JoinRequestInfo request = Request();
  // A list holding only empty strings counts as empty; both entries are replaced by the single
  // default host.
  request.agent = {"", ""};
  sdk_->JoinRoom(request, "alice");
  ASSERT_TRUE(script_.WaitFor("JoinChannelDirect"));
  EXPECT_EQ(std::vector<std::string>{"http://127.0.0.1:7"},
            script_.Last("JoinChannelDirect").direct.agent);
  EXPECT_TRUE(log.Contains("UpdateAgentUrl::agent=http://127.0.0.1:7, find_agent_url=0"));
  // The default host is static and would otherwise carry over into later tests.
  KivSDKInterfaceImpl::SetDefaultAgentHost("");
}

TEST_F(SdkCoreTest, FailedWebSocketJoinFallsBackToHttpOnce) {
  ASSERT_NE(nullptr, Create(R"({"user_specified_signal_type":"WEBSOCKET"})"));
  sdk_->JoinRoom(Request(), "alice");
  ASSERT_TRUE(script_.WaitFor("JoinChannelDirect"));
  EXPECT_EQ(2, KivGlobalConfig::signal_mode_.load());
  script_.listener->OnJoinRoomResult(script_.Last("JoinChannelDirect").invoke_id, kQuorixServerClosed1011, "t");
  // The join restarts over HTTP with a new allocation and a new invoke id.
  ASSERT_TRUE(script_.WaitFor("Gslb"));
  EXPECT_NE(script_.Last("JoinChannelDirect").invoke_id, script_.Last("Gslb").invoke_id);
  EXPECT_EQ(1u, sdk_->signal_mode());
  // The global value after the fall-back differs from the core's own mode, which is plain 1.
  EXPECT_EQ(22, KivGlobalConfig::signal_mode_.load());
  // The listener must not hear of the WebSocket failure, since the join is still going on over
  // HTTP.
  EXPECT_EQ(0, listener_.Count("OnJoinChannelResult 16908835"));
  script_.listener->OnGslbResult(script_.Last("Gslb").invoke_id, 0);
  ASSERT_TRUE(script_.WaitFor("JoinChannel"));
  // The display name was given only with the first attempt, so the core has to keep it for the
  // restart.
  EXPECT_EQ("alice", script_.Last("JoinChannel").join.display_name);
  // A failure over HTTP is reported: the fall-back happens once.
  script_.listener->OnJoinRoomResult(script_.Last("JoinChannel").invoke_id, 7, "t");
  ASSERT_TRUE(listener_.WaitFor("OnJoinChannelResult 7"));
  EXPECT_EQ(1, script_.Count("JoinChannelDirect"));
}

TEST_F(SdkCoreTest, DirectJoinRefusedByTheProviderFailsTheJoin) {
  // The refusal is the return value of the provider call, so no provider result follows and the
  // core has to report the failure itself.
  script_.SetCode("JoinChannelDirect", kAlreadyInChannel);
  ASSERT_NE(nullptr, Create(R"({"user_specified_signal_type":"WEBSOCKET"})"));
  sdk_->JoinRoom(Request(), "alice");
  ASSERT_TRUE(listener_.WaitFor("OnJoinChannelResult 16843521"));
  Flush();
  EXPECT_EQ(SDK_STATE_IDLE, sdk_->state());
}

// The order of the calls matters. Profile 2 followed by role 2 ends with variant 1 and signal mode
// 0, while role 2 followed by profile 2 keeps signal mode 2: choosing variant 2 once changes the
// signal mode, and leaving that variant does not change it back.
TEST_F(SdkCoreTest, ChannelProfileAndRoleChooseTheRtcVariant) {
  struct Case {
    std::vector<std::pair<char, int>> calls;  // 'p' profile, 'r' role
    int variant;
    uint32_t signal_mode;  // after the calls, starting from WebSocket
  } cases[] = {
      {{{'p', 2}}, 2, 0},
      {{{'p', 2}, {'r', 2}}, 1, 0},
      {{{'r', 2}, {'p', 2}}, 1, 2},
      {{{'r', 1}, {'p', 2}}, 2, 0},
      {{{'p', 2}, {'r', 1}}, 2, 0},
      {{{'p', 1}, {'r', 1}}, 1, 2},
  };
  for (const Case& c : cases) {
    // Only labels the row in a failure message.
    SCOPED_TRACE(c.calls.size() * 10 + c.variant);
    ASSERT_NE(nullptr, Create(R"({"user_specified_signal_type":"WEBSOCKET"})"));
    for (const auto& call : c.calls) {
      EXPECT_EQ(0, call.first == 'p' ? sdk_->SetChannelProfile(call.second)
                                     : sdk_->SetClientRole(call.second));
    }
    EXPECT_EQ(c.variant, KivGlobalConfig::connect_to_which_rtc_.load());
    EXPECT_EQ(c.signal_mode, sdk_->signal_mode());
    KivSDKInterfaceImpl::Destroy(sdk_);
    sdk_ = nullptr;
  }
}

TEST_F(SdkCoreTest, RoleChangesDuringACallThroughTheRoomService) {
  ASSERT_NE(nullptr, Create());
  sdk_->SetChannelProfile(0);
  JoinToJoined();
  // Profile 0 refuses a role change in the call.
  EXPECT_EQ(SDK_RESULT_ROLE_REFUSED, sdk_->SetClientRole(2));
  EXPECT_EQ(0, script_.Count("UpdateRole"));
  // The profile can be stored during the call; the variant falls back.
  EXPECT_EQ(0, sdk_->SetChannelProfile(2));
  EXPECT_EQ(1, KivGlobalConfig::connect_to_which_rtc_.load());
  EXPECT_EQ(0, sdk_->SetClientRole(2));
  ASSERT_EQ(1, script_.Count("UpdateRole"));
  EXPECT_EQ(2, script_.Last("UpdateRole").role);
  // The new role counts from the provider's result, not from the request.
  EXPECT_EQ(1, sdk_->GetClientRole());  // unchanged until the result
  // A failed result reports nothing and keeps the role.
  script_.listener->onUpdateRoleResult(script_.Last("UpdateRole").invoke_id, 5);
  Flush();
  EXPECT_EQ(1, sdk_->GetClientRole());
  // A result with an id that belongs to no request is ignored, even if it reports success.
  script_.listener->onUpdateRoleResult("unknown-invoke-id", 0);
  Flush();
  EXPECT_EQ(1, sdk_->GetClientRole());
  // The id answered with a failure above is still known, so a later success for it is applied and
  // announced with the old and the new role.
  script_.listener->onUpdateRoleResult(script_.Last("UpdateRole").invoke_id, 0);
  ASSERT_TRUE(listener_.WaitFor("onUpdateRoleNotify 1 2"));
  EXPECT_EQ(2, sdk_->GetClientRole());
  // In other states a role request is refused.
  sdk_->LeaveChannel();
  Flush();
  EXPECT_EQ(SDK_RESULT_ROLE_REFUSED, sdk_->SetClientRole(1));
}

}  // namespace
