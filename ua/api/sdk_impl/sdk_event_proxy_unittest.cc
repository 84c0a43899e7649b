/*
 * Runs the Proxy inside a real container with a live looper and checks what a recording listener
 * receives. Tests raise events through the container's proxy, wait for the looper to catch up,
 * then compare the recorded strings, order and thread names. Waiting is done with promises set
 * from tasks, or with a task that holds the looper still while the queue is arranged. The listener
 * is a local of the test and the container keeps a pointer to it, so each test deletes the
 * container on the looper before it returns.
 */
#include "ua/api/sdk_impl/sdk_event_proxy.h"

#include <string.h>

#include <future>
#include <thread>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/kiv_rtc_sdk_container.h"
#include "ua/api/sdk_impl/sdk_looper.h"
#include "ua/api/sdk_impl/sdk_test_peers.h"

namespace {

using sdk_test::RecordingListener;

// A container whose looper, handle and proxy the test can reach.
class TestContainer : public KivRTCSdkContainer {
 public:
  explicit TestContainer(SDKEventListener* listener) : KivRTCSdkContainer(listener) {}
  Proxy* event_proxy() { return proxy.get(); }
  LooperHandle* looper_handle() { return handle.get(); }
};

// Deletes the container on its own looper, as the SDK core is deleted.
void DestroyOnLooper(TestContainer* container) {
  std::promise<void> done;
  // The lambda refers to locals of this function, which is sound only because the function waits
  // below until the task has used them. Calling this from the looper thread would wait forever,
  // since the task could not start.
  PostNamedTask(container->looper_handle(), "destroy", [&] {
    delete container;
    done.set_value();
  });
  done.get_future().wait();
}

TEST(SdkEventProxyTest, DeliversEventsOnTheLooperInRaisingOrderAfterTheRaisingTaskReturns) {
  RecordingListener listener;
  auto* container = new TestContainer(&listener);
  Proxy* proxy = container->event_proxy();
  std::promise<std::vector<std::string>> seen_inside;
  // An event raised on the looper itself arrives after the raising task.
  PostNamedTask(container->looper_handle(), "raise", [&] {
    proxy->OnJoinChannelResult(0);
    seen_inside.set_value(listener.events());
  });
  // The event was posted from inside a running task, so the listener must still have seen nothing
  // when that task took its snapshot. Waiting here also puts OnJoinChannelResult in the queue
  // before the other thread raises its events.
  EXPECT_TRUE(seen_inside.get_future().get().empty());
  std::thread other([&] {
    proxy->OnLeaveChannelResult(7);
    proxy->OnConnStatusChange(3, 9);
  });
  other.join();
  // The last event raised is the one to wait for; since tasks run in posting order, the two before
  // it have been recorded by then.
  ASSERT_TRUE(listener.WaitFor("OnConnStatusChange 3 9"));
  EXPECT_EQ((std::vector<std::string>{"OnJoinChannelResult 0", "OnLeaveChannelResult 7",
                                      "OnConnStatusChange 3 9"}),
            listener.events());
  for (const std::string& thread : listener.threads()) EXPECT_EQ("KivRTCSDKLooper", thread);
  DestroyOnLooper(container);
}

TEST(SdkEventProxyTest, ArgumentCopiesOutliveTheCallerAndListsKeepTheirCount) {
  RecordingListener listener;
  auto* container = new TestContainer(&listener);
  Proxy* proxy = container->event_proxy();
  {
    std::vector<FeedInfo> feeds = {{"u1", "n1", "s1"}, {"u2", "n2", "s2"}, {"u3", "n3", "s3"}};
    std::string call_id = "call-1";
    std::string bytes = "ext!";
    proxy->OnParticipantJoinNotify(feeds.data(), 3);
    // A null list keeps its count: CopyList returns null, First passes null on, and the 2 travels
    // separately, giving "2 null".
    proxy->OnParticipantLeaveNotify(nullptr, 2);
    // The opposite case: the list is real but the count is 0, so nothing is copied and the
    // listener gets null instead of a pointer to the caller's records.
    proxy->OnParticipantSubscribeNotify(feeds.data(), 0);
    proxy->OnPublishResult(0, call_id.c_str());
    proxy->OnMediaExtensionMsgReceived("u9", reinterpret_cast<const uint8_t*>(bytes.data()),
                                       bytes.size());
    // The caller frees and overwrites everything before any task runs.
    feeds.assign(3, FeedInfo{"x", "x", "x"});
    call_id.assign("overwritten");
    memset(&bytes[0], 'z', bytes.size());
  }
  ASSERT_TRUE(listener.WaitFor("OnMediaExtensionMsgReceived u9 ext!"));
  EXPECT_EQ((std::vector<std::string>{
                "OnParticipantJoinNotify 3 [u1,n1,s1] [u2,n2,s2] [u3,n3,s3]",
                "OnParticipantLeaveNotify 2 null", "OnParticipantSubscribeNotify 0 null",
                "OnPublishResult 0 call-1", "OnMediaExtensionMsgReceived u9 ext!"}),
            listener.events());
  DestroyOnLooper(container);
}

TEST(SdkEventProxyTest, PostsEachEventAsProxyTaskNamedAfterIt) {
  RecordingListener listener;
  auto* container = new TestContainer(&listener);
  // A task queued far ahead keeps the looper's queue inspectable: removing
  // by name finds the proxy's tasks only under their own names.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Holds the looper inside this task until `release` is set, so the events posted next stay in
  // the queue where RemoveByName can find them. The shared_future is captured by value because a
  // task must be copyable and a plain future is not.
  PostNamedTask(container->looper_handle(), "block", [released] { released.wait(); });
  container->event_proxy()->OnParticipantJoinNotify(nullptr, 0);
  container->event_proxy()->onNetworkQualityChanged({});
  container->event_proxy()->OnKivRTCStats(KivRtcStats());
  EXPECT_TRUE(Looper::RemoveByName(container->looper_handle(), "Proxy::OnParticipantJoinNotify"));
  EXPECT_TRUE(Looper::RemoveByName(container->looper_handle(), "Proxy::onNetworkQualityChanged"));
  // The name without its prefix must match nothing. The next line then finds the same task under
  // its full name, which shows that this call left it in the queue.
  EXPECT_FALSE(Looper::RemoveByName(container->looper_handle(), "OnKivRTCStats"));
  EXPECT_TRUE(Looper::RemoveByName(container->looper_handle(), "Proxy::OnKivRTCStats"));
  release.set_value();
  DestroyOnLooper(container);
  // All three event tasks were taken out before the looper was released, so none of them may show
  // up here.
  EXPECT_EQ((std::vector<std::string>{"OnSDKDestroyed"}), listener.events());
}

TEST(SdkEventProxyTest, AccompanimentStatesOnlyAndQueriesPassThrough) {
  RecordingListener listener;
  auto* container = new TestContainer(&listener);
  Proxy* proxy = container->event_proxy();
  // sound_id is the last field: this state has 7 and must be dropped, the next has -1 and must
  // arrive. Waiting for the second proves that the first one's task has already run, so a count of
  // one event is conclusive.
  proxy->OnAudioPlayingStateChanged({100, 0, "a.wav", 7});
  proxy->OnAudioPlayingStateChanged({101, 0, "a.wav", -1});
  ASSERT_TRUE(listener.WaitFor("OnAudioPlayingStateChanged 101 -1"));
  EXPECT_EQ(1u, listener.events().size());
  EXPECT_EQ(listener.platform_profile, proxy->OnCollectPlatformProfile());
  EXPECT_EQ("{\"load\":1}", proxy->GetLoadReport());
  // False differs from the true that the Proxy gives without a listener, so these two answers can
  // only have come from the listener.
  EXPECT_FALSE(proxy->HasAudioRecordPermission());
  EXPECT_FALSE(proxy->HasFileWritePermission());
  DestroyOnLooper(container);
}

// Runs an empty task on the looper and waits for it: every task posted
// before it has run.
void DrainLooper(TestContainer* container) {
  std::promise<void> drained;
  PostNamedTask(container->looper_handle(), "drain", [&] { drained.set_value(); });
  drained.get_future().wait();
}

TEST(SdkEventProxyTest, WithoutListenerEventsAreDroppedAndQueriesAnswerDefaults) {
  auto* container = new TestContainer(nullptr);
  Proxy* proxy = container->event_proxy();
  proxy->OnFirstPacketReceived("c", "s", "t", 1);
  proxy->OnJoinChannelResult(0);
  DrainLooper(container);  // the two tasks ran, with no listener to call
  // The task is no longer waiting, which shows that it was run and dropped its event, not that it
  // is stuck in the queue.
  EXPECT_FALSE(Looper::RemoveByName(container->looper_handle(), "Proxy::OnJoinChannelResult"));
  EXPECT_EQ("", proxy->OnCollectPlatformProfile());
  EXPECT_EQ("", proxy->GetLoadReport());
  EXPECT_TRUE(proxy->HasAudioRecordPermission());
  EXPECT_TRUE(proxy->HasFileWritePermission());
  DestroyOnLooper(container);
}

// The listener is read when the event's task runs, not when it is posted:
// events queued before the detach never reach it.
TEST(SdkEventProxyTest, EventsQueuedBeforeTheListenerIsDetachedAreDropped) {
  RecordingListener listener;
  auto* container = new TestContainer(&listener);
  Proxy* proxy = container->event_proxy();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Without this block the looper could deliver the events before DetachListener is called, and
  // the result would depend on timing.
  PostNamedTask(container->looper_handle(), "block", [released] { released.wait(); });
  proxy->OnJoinChannelResult(0);
  proxy->OnConnStatusChange(3, 9);
  proxy->DetachListener();
  release.set_value();
  // The drain task is queued behind both events, so once it has run they have had their chance to
  // reach the listener.
  DrainLooper(container);
  EXPECT_TRUE(listener.events().empty());
  DestroyOnLooper(container);
  // The Proxy has had no listener since the detach, so this OnSDKDestroyed reaches the listener by
  // a way that does not go through the Proxy's cell.
  EXPECT_EQ((std::vector<std::string>{"OnSDKDestroyed"}), listener.events());
}

TEST(SdkEventProxyTest, DestructionTellsOnSdkDestroyedLastAndDropsQueuedEvents) {
  RecordingListener listener;
  auto* container = new TestContainer(&listener);
  Proxy* proxy = container->event_proxy();
  std::promise<void> done;
  PostNamedTask(container->looper_handle(), "destroy", [&] {
    // Queued behind this task: never delivered.
    proxy->OnJoinChannelResult(0);
    proxy->OnBye(1);
    // Deleting the container inside the running task means the two events queued above cannot have
    // started yet.
    delete container;
    done.set_value();
  });
  done.get_future().wait();
  EXPECT_EQ((std::vector<std::string>{"OnSDKDestroyed"}), listener.events());
  // One entry for the one event: the farewell call was made on the looper thread, not on the
  // test's thread.
  EXPECT_EQ((std::vector<std::string>{"KivRTCSDKLooper"}), listener.threads());
}

// The destruction's first and last lines carry the SDK's tags.
TEST(SdkEventProxyTest, DestructionLinesCarryTheSdkTags) {
  // The sink has to exist before the container is destroyed, or the lines counted below would be
  // missed.
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  DestroyOnLooper(new TestContainer(nullptr));
  EXPECT_EQ(1, log.Count("PAAS_KIVSDK_KivSDKInterfaceImpl: ~KivRTCSdkContainer+++"));
  EXPECT_EQ(1, log.Count("PAAS_KIVSDK_KivSDKInterfaceImpl: ~KivRTCSdkContainer---"));
}

}  // namespace
