// The signal client's answer and push tasks, driven through a scripted
// session with the client's collaborators in the test's hands.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/provider/modules/create_sdp_listener.h"
#include "ua/provider/modules/invoke_context_manager.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/modules/pc_event_listener.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "ua/provider/modules/shared_data.h"
#include "ua/provider/modules/signal_client.h"
#include "ua/provider/modules/stream_changed_notifier.h"
#include "ua/provider/test_support/provider_harness.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/thread.h"

namespace {

class SignalClientTasksTest : public ::testing::Test {
 public:
  template <class F>
  auto OnSignaling(F f) -> decltype(f()) {
    return SharedData::Instance()->GetSignalingThread()->Invoke<decltype(f())>(
        RTC_FROM_HERE, f);
  }
  void SetUp() override {
    ASSERT_EQ(0, InitMediaProvider(nullptr, nullptr, nullptr));
    OnSignaling([this] {
      manager_ = new rtc::RefCountedObject<PCClientManager>();
      contexts_ = new rtc::RefCountedObject<InvokeContextManager>();
      client_ = new rtc::RefCountedObject<SignalClient>(
          &listener_, manager_, contexts_, notifier_.get(), ClientDeviceInfo(), 1);
      notifier_->AddObserver(client_);
      sdp_listener_ = new rtc::RefCountedObject<CreateSdpListener>(
          &listener_, contexts_, client_, nullptr);
      events_ = new rtc::RefCountedObject<PCEventListener>(&listener_, contexts_,
                                                           client_);
    });
    session_ = sessions_.last();
    ASSERT_NE(nullptr, session_);
  }
  void TearDown() override {
    OnSignaling([this] {
      client_->SetState(kSignalStopping);
      manager_->ClearPCClients();
      events_ = nullptr;
      sdp_listener_ = nullptr;
      notifier_.reset();
      client_ = nullptr;
      contexts_ = nullptr;
      manager_ = nullptr;
    });
    UninitMediaProvider();
  }
  std::string Register(InvokeContext* context) {
    rtc::scoped_refptr<InvokeContext> held(context);
    return OnSignaling([&] { return contexts_->Add(held); });
  }
  void MakeClient(const std::string& call_id, int32_t kind) {
    OnSignaling([&] {
      manager_->GetOrCreatePCClient(nullptr, call_id, events_, sdp_listener_)
          ->set_role(kind);
    });
  }
  size_t Clients() {
    return OnSignaling([this] { return manager_->GetPCClientCount(); });
  }
  int32_t Role() { return client_->role(); }
  // Answers on the session thread, then lets the task run.
  void Deliver(std::function<void(QuorixSignalSessionListener*)> answer) {
    session_->Answer(answer);
    ProviderHarness::FlushSignalingThread();
  }

  void Join() {
    std::string key = Register(
        new rtc::RefCountedObject<InvokeContext>(InvokeContext::kJoin, "sdk-join"));
    OnSignaling([&] { client_->Join(JoinConfig(), key); });
    Deliver([&](QuorixSignalSessionListener* l) { l->onJoinResult(0, key, "t"); });
  }
  // The publish answer for call "pub"; the client is made first unless told.
  void PublishAnswer(int code, const std::string& sdp, bool with_client = true) {
    if (with_client)
      MakeClient("pub", PCClient::kPublish);
    client_->SetState(kSignalPublishing);
    std::string key = Register(new rtc::RefCountedObject<PublishInvokeContext>(
        "sdk-pub", false, "pub", ProviderHarness::AudioVideoPublishConfig()));
    Deliver([&](QuorixSignalSessionListener* l) {
      l->onPublishResult(code, sdp, key, "pt");
    });
  }
  void UnpublishAnswer() {
    std::string key = Register(
        new rtc::RefCountedObject<UnpublishInvokeContext>("sdk-unpub", "pub"));
    Deliver([&](QuorixSignalSessionListener* l) {
      l->onUnpublishResult(0, key, "ut");
    });
  }
  // A subscription through subscribe answer, offer and SDP answer.
  void Subscribe(const std::string& local, const std::string& remote,
                 bool offer_first = false) {
    MakeClient(local, PCClient::kSubscribe);
    std::string key = Register(new rtc::RefCountedObject<SubscribeInvokeContext>(
        "sdk-sub-" + local, false, remote, "",
        ProviderHarness::AudioVideoSubscribeConfig()));
    OnSignaling([&] {
      client_->Subscribe(ProviderHarness::AudioVideoSubscribeConfig(), local,
                         remote, key);
    });
    const size_t answers = session_->CountCalls("answer");
    Deliver([&](QuorixSignalSessionListener* l) {
      if (offer_first)
        l->onOffer("ot", local, "v=0 offer " + local);
      l->onSubscribeResult(0, local, key, "st");
      if (!offer_first)
        l->onOffer("ot", local, "v=0 offer " + local);
    });
    SessionCall answer;
    ASSERT_TRUE(session_->WaitForCall("answer", &answer, answers));
    EXPECT_EQ(key, answer.invoke_id);
    EXPECT_EQ(remote, answer.args[2]);
    Deliver([&](QuorixSignalSessionListener* l) {
      l->onAnswerResult(0, local, key, "at");
    });
  }
  void UnsubscribeAnswer(const std::string& local) {
    std::string key = Register(new rtc::RefCountedObject<InvokeContext>(
        InvokeContext::kPlain, "sdk-unsub"));
    Deliver([&](QuorixSignalSessionListener* l) {
      l->onUnsubscribeResult(0, local, key, "t");
    });
  }

  ScopedFakeSignalSessions sessions_;
  ScopedScriptedPCClients scripted_;
  RecordingListener listener_;
  std::unique_ptr<StreamChangedNotifier> notifier_{new StreamChangedNotifier()};
  FakeSignalSession* session_ = nullptr;
  rtc::scoped_refptr<PCClientManager> manager_;
  rtc::scoped_refptr<InvokeContextManager> contexts_;
  rtc::scoped_refptr<SignalClient> client_;
  rtc::scoped_refptr<CreateSdpListener> sdp_listener_;
  rtc::scoped_refptr<PCEventListener> events_;
};

TEST_F(SignalClientTasksTest, RoleTransitions) {
  struct Case {
    const char* name;
    std::function<void(SignalClientTasksTest*)> setup;
    std::function<void(SignalClientTasksTest*)> answer;
    int32_t expected;
  };
  const Case cases[] = {
      {"joined, publish", [](SignalClientTasksTest*) {},
       [](SignalClientTasksTest* t) { t->PublishAnswer(0, "v=0"); },
       kRolePublisher},
      {"subscriber, publish",
       [](SignalClientTasksTest* t) { t->Subscribe("s1", "r1"); },
       [](SignalClientTasksTest* t) { t->PublishAnswer(0, "v=0"); },
       kRolePublisherSubscriber},
      {"publisher, unpublish",
       [](SignalClientTasksTest* t) { t->PublishAnswer(0, "v=0"); },
       [](SignalClientTasksTest* t) { t->UnpublishAnswer(); }, kRoleJoined},
      {"publisher and subscriber, unpublish",
       [](SignalClientTasksTest* t) {
         t->PublishAnswer(0, "v=0");
         t->Subscribe("s1", "r1");
       },
       [](SignalClientTasksTest* t) { t->UnpublishAnswer(); }, kRoleSubscriber},
      {"joined, subscribe", [](SignalClientTasksTest*) {},
       [](SignalClientTasksTest* t) { t->Subscribe("s1", "r1"); },
       kRoleSubscriber},
      {"publisher, subscribe",
       [](SignalClientTasksTest* t) { t->PublishAnswer(0, "v=0"); },
       [](SignalClientTasksTest* t) { t->Subscribe("s1", "r1"); },
       kRolePublisherSubscriber},
      {"publisher and subscriber, unsubscribe",
       [](SignalClientTasksTest* t) {
         t->PublishAnswer(0, "v=0");
         t->Subscribe("s1", "r1");
       },
       [](SignalClientTasksTest* t) { t->UnsubscribeAnswer("s1"); },
       kRolePublisher},
      {"subscriber, unsubscribe the last",
       [](SignalClientTasksTest* t) { t->Subscribe("s1", "r1"); },
       [](SignalClientTasksTest* t) { t->UnsubscribeAnswer("s1"); }, kRoleJoined},
      {"subscriber of two, unsubscribe one",
       [](SignalClientTasksTest* t) {
         t->Subscribe("s1", "r1");
         t->Subscribe("s2", "r2");
       },
       [](SignalClientTasksTest* t) { t->UnsubscribeAnswer("s1"); },
       kRoleSubscriber},
      {"joined, publish answer that does not apply", [](SignalClientTasksTest*) {},
       [](SignalClientTasksTest* t) { t->PublishAnswer(0, "unparsable"); },
       kRoleJoined},
      {"joined, publish refused by the server", [](SignalClientTasksTest*) {},
       [](SignalClientTasksTest* t) { t->PublishAnswer(0x01010116, "v=0"); },
       kRoleJoined},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Join();
    ASSERT_EQ(kRoleJoined, Role());
    c.setup(this);
    c.answer(this);
    EXPECT_EQ(c.expected, Role());
    // Every publish answer clears the publishing bit.
    EXPECT_FALSE(client_->HasState(kSignalPublishing));
    OnSignaling([this] { manager_->ClearPCClients(); });
  }
}

TEST_F(SignalClientTasksTest, PublishAnswerOutcomes) {
  Join();
  PublishAnswer(0, "v=0 server answer");
  ListenerEvent ok;
  ASSERT_TRUE(listener_.WaitFor("OnPublishResult", &ok));
  EXPECT_EQ((std::vector<std::string>{"sdk-pub", "0", "pub", "pt"}), ok.args);
  EXPECT_EQ("pub", client_->local_pub_call_id());
  const std::vector<std::string> log = ScriptedPCClient::Log();
  auto has = [&log](const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
  };
  EXPECT_TRUE(has("pub ApplyRemoteAnswer answer v=0 server answer"));
  EXPECT_TRUE(has("pub SetMaxBitrate quorix_stream quorix_video_camera_large 1200000 15"));
  EXPECT_TRUE(has("pub SetLocalTrackEnabled quorix_audio 1"));

  // An answer that does not apply: the client is emptied and removed.
  OnSignaling([this] { manager_->ClearPCClients(); });
  PublishAnswer(0, "unparsable answer");
  ListenerEvent bad;
  ASSERT_TRUE(listener_.WaitFor("OnPublishResult", &bad, 1));
  EXPECT_EQ(std::to_string(kAnswerNotApplied), bad.args[1]);
  EXPECT_EQ(0u, Clients());
  // No client at all: 0x01010103.
  PublishAnswer(0, "v=0", false);
  ListenerEvent gone;
  ASSERT_TRUE(listener_.WaitFor("OnPublishResult", &gone, 2));
  EXPECT_EQ(std::to_string(kNoPCClient), gone.args[1]);
  // A stale answer also clears the publishing bit.
  client_->SetState(kSignalPublishing);
  Deliver([](QuorixSignalSessionListener* l) {
    l->onPublishResult(0, "v=0", "AAAAAAAAAAAAAAAA", "t");
  });
  ListenerEvent stale;
  ASSERT_TRUE(listener_.WaitFor("OnPublishResult", &stale, 3));
  EXPECT_EQ((std::vector<std::string>{"", std::to_string(kStaleAnswer), "", ""}),
            stale.args);
  EXPECT_FALSE(client_->HasState(kSignalPublishing));
}

TEST_F(SignalClientTasksTest, TwoStageSubscribeEitherWay) {
  Join();
  Subscribe("s1", "r1");  // offer after the subscribe answer
  Subscribe("s2", "r2", true);  // offer before it
  ListenerEvent first, second;
  ASSERT_TRUE(listener_.WaitFor("OnSubscribeResult", &first));
  ASSERT_TRUE(listener_.WaitFor("OnSubscribeResult", &second, 1));
  // Reported once each, by the answer result, with the subscribe's SDK id.
  EXPECT_EQ((std::vector<std::string>{"sdk-sub-s1", "0", "s1", "at"}), first.args);
  EXPECT_EQ((std::vector<std::string>{"sdk-sub-s2", "0", "s2", "at"}), second.args);
  EXPECT_EQ(2u, listener_.Count("OnSubscribeResult"));
  EXPECT_EQ("r1", OnSignaling([this] { return client_->RemotePubCallId("s1"); }));
  EXPECT_EQ("r2", OnSignaling([this] { return client_->RemotePubCallId("s2"); }));
  // The server's offer reached the client; its answer went out with RED.
  SessionCall answer;
  ASSERT_TRUE(session_->LastCall("answer", &answer));
  EXPECT_EQ("s2", answer.args[1]);
}

TEST_F(SignalClientTasksTest, SubscribeAnswerWithoutClientUnsubscribesSilently) {
  Join();
  std::string key = Register(new rtc::RefCountedObject<SubscribeInvokeContext>(
      "sdk-sub", false, "r1", "", ProviderHarness::AudioVideoSubscribeConfig()));
  OnSignaling([&] {
    client_->Subscribe(ProviderHarness::AudioVideoSubscribeConfig(), "lost", "r1",
                       key);
  });
  Deliver([&](QuorixSignalSessionListener* l) {
    l->onSubscribeResult(0, "lost", key, "st");
  });
  ListenerEvent result;
  ASSERT_TRUE(listener_.WaitFor("OnSubscribeResult", &result));
  EXPECT_EQ((std::vector<std::string>{"sdk-sub", std::to_string(kNoPCClient),
                                      "lost", "st"}),
            result.args);
  SessionCall unsubscribe;
  ASSERT_TRUE(session_->WaitForCall("unsubscribe", &unsubscribe));
  EXPECT_EQ("lost", unsubscribe.args[0]);
  Deliver([&](QuorixSignalSessionListener* l) {
    l->onUnsubscribeResult(0, "lost", unsubscribe.invoke_id, "ut");
  });
  EXPECT_EQ(0u, listener_.Count("OnUnsubscribeResult"));
  // A late offer for it finds nothing pending.
  Deliver([](QuorixSignalSessionListener* l) { l->onOffer("o", "lost", "v=0"); });
  EXPECT_EQ(0u, session_->CountCalls("answer"));
}

TEST_F(SignalClientTasksTest, RemoteUnpublishEndsEverySubscriptionToIt) {
  Join();
  PublishAnswer(0, "v=0");
  Subscribe("s1", "r1");
  Subscribe("s2", "r1");
  Subscribe("s3", "r2");
  ASSERT_EQ(kRolePublisherSubscriber, Role());
  auto list = std::make_shared<std::vector<PublisherInfo>>();
  list->push_back({"me", "sm", "pub", "Me", {}});  // our own: skipped
  list->push_back({"bob", "sb", "r1", "Bob", {}});
  Deliver([&](QuorixSignalSessionListener* l) { l->onPeerUnpublish("t", list); });
  ListenerEvent event;
  ASSERT_TRUE(listener_.WaitFor("OnParticipantUnpublishNotify", &event));
  EXPECT_EQ((std::vector<std::string>{"1", "bob/sb/r1"}), event.args);
  EXPECT_EQ(2u, Clients());  // the publisher and s3
  EXPECT_EQ("", OnSignaling([this] { return client_->RemotePubCallId("s1"); }));
  EXPECT_EQ("r2", OnSignaling([this] { return client_->RemotePubCallId("s3"); }));
  EXPECT_EQ(kRolePublisherSubscriber, Role());
  EXPECT_EQ("t", session_->acks().back());
}

TEST_F(SignalClientTasksTest, PublishersGroupTheirStreamsUnderSixteenLabels) {
  Join();
  auto list = std::make_shared<std::vector<PublisherInfo>>();
  PublisherInfo bob{"bob", "sb", "rb", "Bob", {}};
  bob.streams = {{"A", "a1", "audio", "active", 0, 0, "", "p"},
                 {"B", "b1", "video", "Active", 1, 1, "vp", ""},
                 {"A", "a2", "video", "inactive", 1, 1, "vp", ""}};
  list->push_back(bob);
  PublisherInfo many{"many", "sm", "rm", "Many", {}};
  for (int i = 0; i < 17; ++i)
    many.streams.push_back({"L" + std::to_string(i), "t", "video", "active", 1, 1, "", ""});
  many.streams.push_back({"L0", "late", "video", "active", 1, 1, "", ""});
  list->push_back(many);
  Deliver([&](QuorixSignalSessionListener* l) { l->onPeerPublish("t", list); });
  ListenerEvent event;
  ASSERT_TRUE(listener_.WaitFor("OnParticipantPublishNotify", &event));
  ASSERT_EQ(3u, event.args.size());
  // The state must be exactly "active".
  EXPECT_EQ("bob/rb/Bob/A[a1:1,a2:0,]/B[b1:0,]", event.args[1]);
  std::string expected = "many/rm/Many";
  for (int i = 0; i < 16; ++i)
    expected += "/L" + std::to_string(i) + "[t:1,]";
  EXPECT_EQ(expected, event.args[2]);
}

TEST_F(SignalClientTasksTest, PushesReachTheListenerOnceEach) {
  Join();
  auto peers = std::make_shared<std::vector<PeerInfo>>(
      std::vector<PeerInfo>{{"u2", "Two", "s2"}});
  auto subscribers = std::make_shared<std::vector<SubscriberInfo>>();
  subscribers->push_back({"u3", "s3", "c", "callee",
                          {{"ms", "lab", "video", 1, 1, "vp", "ap"}}});
  auto statuses = std::make_shared<std::vector<PeerStatusInfo>>(
      std::vector<PeerStatusInfo>{{"away", "u4"}});
  Deliver([&](QuorixSignalSessionListener* l) {
    l->onPeerJoin("t1", nullptr, 5);  // an absent list counts as empty
    l->onPeerJoin("t2", peers, 2);
    l->onPeerLeave("t3", peers);
    l->onPeerSubscribe("t4", subscribers);
    l->onPeerUnsubscribe("t5", subscribers);
    l->onPeerStatus("t6", statuses);
    l->onError(0x01030708);
    l->onBye("t7", 9, "over");
  });
  const std::vector<ListenerEvent> events = listener_.events();
  std::vector<std::string> seen;
  for (const ListenerEvent& e : events) {
    std::string text = e.name;
    for (const std::string& arg : e.args)
      text += "|" + arg;
    seen.push_back(text);
  }
  const std::vector<std::string> expected = {
      "OnJoinRoomResult|sdk-join|0|t",
      "OnParticipantJoinNofity|0|5",
      "OnParticipantJoinNofity|1|2|u2/Two/s2",
      "OnParticipantLeaveNotify|1|u2//s2",
      "OnParticipantSubscribeNotify|1|u3/s3/ms:lab:video",
      "OnParticipantUnsubscribeNotify|1|u3//s3",
      "OnParticipantStatusNotify|1|away/u4",
      "OnMediaEvent|" + std::to_string(0x01030708),
      "OnByeMessage|9",
  };
  EXPECT_EQ(expected, seen);
}

TEST_F(SignalClientTasksTest, ResubscribeClearsOldPacketsOfTheTracks) {
  Join();
  scripted_.script().ssrcs["quorix_audio"] = 1111;
  Subscribe("s1", "r1");
  std::string key = Register(new rtc::RefCountedObject<SubscribeInvokeContext>(
      "sdk-resub", true, "", "s1", [] {
        SubscribeConfig config = ProviderHarness::AudioVideoSubscribeConfig();
        config.streams[0].video_tracks[0].track_label = "quorix_video_camera_small";
        return config;
      }()));
  Deliver([&](QuorixSignalSessionListener* l) {
    l->onResubscribeResult(0, "s1", key, "rt");
  });
  ListenerEvent event;
  ASSERT_TRUE(listener_.WaitFor("OnResubscribeResult", &event));
  EXPECT_EQ((std::vector<std::string>{"sdk-resub", "0", "s1", "rt"}), event.args);
  const std::vector<std::string> log = ScriptedPCClient::Log();
  // Only the new track is added; its packets are dropped for 5000 ms.
  EXPECT_NE(log.end(),
            std::find(log.begin(), log.end(), "s1 ClearPacketsBySsrc 0 5000"));
  EXPECT_EQ(log.end(),
            std::find(log.begin(), log.end(), "s1 ClearPacketsBySsrc 1111 5000"));
}

}  // namespace
