#include "webrtc/api/proxy.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test/support/capturing_log_sink.h"
#include "webrtc/api/rtcerror.h"
#include "webrtc/rtc_base/nullsocketserver.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {
namespace {

class Token : public rtc::RefCountInterface {
 public:
  explicit Token(int id) : id(id) {}
  const int id;
};

// A small interface with the argument and result kinds real proxies carry.
class EchoInterface : public rtc::RefCountInterface {
 public:
  virtual std::string Echo(const std::string& text) = 0;
  virtual std::vector<int> Reverse(std::vector<int> values) = 0;
  virtual rtc::scoped_refptr<Token> MakeToken(int id) = 0;
  virtual std::unique_ptr<int> Twice(std::unique_ptr<int> value) = 0;
  virtual RTCError Refuse(RTCErrorType type, const std::string& message) = 0;
  virtual void Note(const std::string& what) = 0;
  virtual int Sum(int a, int b, int c) = 0;
  virtual size_t note_count() const = 0;
  virtual void NoteOnWorker(const std::string& what) = 0;
  virtual void NoteTwiceOnWorker(const std::string& what, const std::string& then) = 0;
  virtual void ClearNotes() = 0;

 protected:
  ~EchoInterface() override = default;
};

BEGIN_PROXY_MAP_WITH_WORKER(Echo)
PROXY_METHOD1(std::string, Echo, const std::string&)
PROXY_METHOD1(std::vector<int>, Reverse, std::vector<int>)
PROXY_METHOD1(rtc::scoped_refptr<Token>, MakeToken, int)
PROXY_METHOD1(std::unique_ptr<int>, Twice, std::unique_ptr<int>)
PROXY_METHOD2(RTCError, Refuse, RTCErrorType, const std::string&)
PROXY_METHOD1(void, Note, const std::string&)
PROXY_METHOD3(int, Sum, int, int, int)
PROXY_CONSTMETHOD0(size_t, note_count)
PROXY_WORKER_METHOD1(void, NoteOnWorker, const std::string&)
PROXY_WORKER_METHOD2(void, NoteTwiceOnWorker, const std::string&, const std::string&)
PROXY_METHOD0(void, ClearNotes)
END_PROXY_MAP()

// Records what ran and whether it ran on the thread it belongs to.
class EchoImpl : public EchoInterface {
 public:
  EchoImpl(rtc::Thread* signaling, rtc::Thread* worker, bool* destroyed_on_signaling)
      : signaling_(signaling), worker_(worker), destroyed_on_signaling_(destroyed_on_signaling) {}
  ~EchoImpl() override {
    if (destroyed_on_signaling_)
      *destroyed_on_signaling_ = signaling_->IsCurrent();
  }

  std::string Echo(const std::string& text) override { return Checked(text); }
  std::vector<int> Reverse(std::vector<int> values) override {
    Checked("Reverse");
    return std::vector<int>(values.rbegin(), values.rend());
  }
  rtc::scoped_refptr<Token> MakeToken(int id) override {
    Checked("MakeToken");
    return new rtc::RefCountedObject<Token>(id);
  }
  std::unique_ptr<int> Twice(std::unique_ptr<int> value) override {
    Checked("Twice");
    *value *= 2;
    return value;
  }
  RTCError Refuse(RTCErrorType type, const std::string& message) override {
    Checked("Refuse");
    return RTCError(type, std::string(message));
  }
  void Note(const std::string& what) override { Checked(what); }
  int Sum(int a, int b, int c) override { return a + b + c; }
  size_t note_count() const override {
    EXPECT_TRUE(signaling_->IsCurrent());
    return notes.size();
  }
  void NoteOnWorker(const std::string& what) override {
    EXPECT_TRUE(worker_->IsCurrent()) << what;
    notes.push_back(what);
  }
  void NoteTwiceOnWorker(const std::string& what, const std::string& then) override {
    NoteOnWorker(what);
    NoteOnWorker(then);
  }
  void ClearNotes() override {
    Checked("ClearNotes");
    notes.clear();
  }

  std::vector<std::string> notes;  // written on the owning threads only

 private:
  std::string Checked(const std::string& what) {
    EXPECT_TRUE(signaling_->IsCurrent()) << what;
    notes.push_back(what);
    return what;
  }

  rtc::Thread* const signaling_;
  rtc::Thread* const worker_;
  bool* const destroyed_on_signaling_;
};

typedef EchoProxyWithInternal<EchoImpl> EchoProxy;

// A message-only thread that tells when a post from a given operation
// arrives, and that can go away while posts are still queued.
class WatchedThread : public rtc::Thread {
 public:
  WatchedThread() : rtc::Thread(std::unique_ptr<rtc::SocketServer>(new rtc::NullSocketServer)) {}
  ~WatchedThread() override { Stop(); }

  void Post(const rtc::Location& posted_from,
            rtc::MessageHandler* handler,
            uint32_t id,
            rtc::MessageData* data,
            bool time_sensitive) override {
    rtc::Thread::Post(posted_from, handler, id, data, time_sensitive);
    if (std::string(posted_from.function_name()) == watched_)
      posted_.Set();
  }
  void Watch(const char* function_name) { watched_ = function_name; }
  bool WaitForPost() { return posted_.Wait(10000); }
  // What a thread's end does to its queue, with the object left in place.
  void GoAway() {
    Quit();
    DoDestroy();
  }

 private:
  std::string watched_;
  rtc::Event posted_{false, false};
};

class ProxyTest : public ::testing::Test {
 protected:
  ProxyTest() {
    signaling_.Start();
    worker_.Start();
    inner_ = new rtc::RefCountedObject<EchoImpl>(&signaling_, &worker_, &destroyed_on_signaling_);
    proxy_ = EchoProxy::Create(&signaling_, &worker_, inner_.get());
  }

  // The inner notes, read on the signalling thread after everything queued.
  std::vector<std::string> Notes() {
    return signaling_.Invoke<std::vector<std::string>>(RTC_FROM_HERE,
                                                       [this] { return inner_->notes; });
  }

  WatchedThread signaling_;
  WatchedThread worker_;
  bool destroyed_on_signaling_ = false;
  rtc::scoped_refptr<rtc::RefCountedObject<EchoImpl>> inner_;
  rtc::scoped_refptr<EchoProxy> proxy_;
};

TEST_F(ProxyTest, CountsItsOwnReferences) {
  EXPECT_TRUE(proxy_->HasOneRef());
  proxy_->AddRef();
  EXPECT_FALSE(proxy_->HasOneRef());
  EXPECT_EQ(rtc::RefCountReleaseStatus::kOtherRefsRemained, proxy_->Release());
  EXPECT_TRUE(proxy_->HasOneRef());
  // The proxy holds one reference to the inner object, the test the other.
  EXPECT_FALSE(inner_->HasOneRef());
  EXPECT_EQ(inner_.get(), proxy_->internal());
}

TEST_F(ProxyTest, CallOnOwningThreadRunsInlineBeforeQueuedMessages) {
  rtc::Event marker_ran(false, false);
  signaling_.Invoke<void>(RTC_FROM_HERE, [&] {
    signaling_.PostTask(RTC_FROM_HERE, [&] {
      inner_->Note("queued");
      marker_ran.Set();
    });
    proxy_->Note("inline");
    // Ran before the proxy returned.
    EXPECT_EQ(std::vector<std::string>{"inline"}, inner_->notes);
  });
  ASSERT_TRUE(marker_ran.Wait(10000));
  EXPECT_EQ((std::vector<std::string>{"inline", "queued"}), Notes());
}

TEST_F(ProxyTest, ForeignCallRunsAfterWhatWasQueued) {
  rtc::Event gate(false, false);
  signaling_.PostTask(RTC_FROM_HERE, [&] { gate.Wait(rtc::Event::kForever); });
  signaling_.PostTask(RTC_FROM_HERE, [&] { inner_->Note("queued"); });
  signaling_.Watch("Note");
  std::thread caller([&] { proxy_->Note("proxied"); });
  // The call is in the queue behind "queued" before the thread moves on.
  ASSERT_TRUE(signaling_.WaitForPost());
  gate.Set();
  caller.join();
  EXPECT_EQ((std::vector<std::string>{"queued", "proxied"}), Notes());
}

TEST_F(ProxyTest, ForeignCallReturnsTheInnerResultIntact) {
  EXPECT_EQ("some text", proxy_->Echo("some text"));
  EXPECT_EQ((std::vector<int>{3, 2, 1}), proxy_->Reverse({1, 2, 3}));

  rtc::scoped_refptr<Token> token = proxy_->MakeToken(7);
  ASSERT_TRUE(token);
  EXPECT_EQ(7, token->id);
  // Handed over without a reference left behind.
  EXPECT_TRUE(static_cast<rtc::RefCountedObject<Token>*>(token.get())->HasOneRef());

  std::unique_ptr<int> doubled = proxy_->Twice(std::unique_ptr<int>(new int(21)));
  ASSERT_TRUE(doubled);
  EXPECT_EQ(42, *doubled);

  const RTCError refusal = proxy_->Refuse(RTCErrorType::INVALID_RANGE, "out of range");
  EXPECT_EQ(RTCErrorType::INVALID_RANGE, refusal.type());
  EXPECT_STREQ("out of range", refusal.message());

  EXPECT_EQ(6, proxy_->Sum(1, 2, 3));
  EXPECT_EQ(5u, proxy_->note_count());
}

TEST_F(ProxyTest, WorkerOperationsRunOnTheWorker) {
  proxy_->NoteOnWorker("sink");
  proxy_->Note("enabled");
  EXPECT_EQ((std::vector<std::string>{"sink", "enabled"}), Notes());
  proxy_->ClearNotes();
  proxy_->NoteTwiceOnWorker("add", "remove");
  EXPECT_EQ((std::vector<std::string>{"add", "remove"}), Notes());
}

TEST_F(ProxyTest, LastReleaseElsewhereFreesTheInnerObjectOnTheSignalingThread) {
  inner_ = nullptr;
  ASSERT_FALSE(destroyed_on_signaling_);
  // The test thread is neither of the proxy's threads.
  proxy_ = nullptr;
  EXPECT_TRUE(destroyed_on_signaling_);
}

TEST_F(ProxyTest, InnerObjectHeldElsewhereOutlivesItsProxy) {
  proxy_ = nullptr;
  EXPECT_TRUE(inner_->HasOneRef());
  EXPECT_FALSE(destroyed_on_signaling_);
}

TEST_F(ProxyTest, QuittingThreadRefusesAtOnce) {
  kiv_test::CapturingLogSink log;
  signaling_.Quit();
  EXPECT_EQ("", proxy_->Echo("lost"));
  EXPECT_EQ(nullptr, proxy_->Twice(std::unique_ptr<int>(new int(1))));
  EXPECT_EQ(RTCErrorType::NONE, proxy_->Refuse(RTCErrorType::INVALID_STATE, "x").type());
  EXPECT_EQ(1, log.Count("Proxy call Echo refused: its thread is quitting."));
  EXPECT_TRUE(inner_->notes.empty());
  // The inner reference is dropped here instead of leaking.
  inner_ = nullptr;
  proxy_ = nullptr;
  EXPECT_EQ(1, log.Count("Proxy call ~EchoProxyWithInternal refused: its thread is quitting."));
  EXPECT_FALSE(destroyed_on_signaling_);
}

TEST(ProxyCallTest, ThreadGoingAwayWakesItsCaller) {
  kiv_test::CapturingLogSink log;
  WatchedThread never_started;
  bool destroyed_on_signaling = false;
  rtc::scoped_refptr<rtc::RefCountedObject<EchoImpl>> inner =
      new rtc::RefCountedObject<EchoImpl>(&never_started, &never_started, &destroyed_on_signaling);
  rtc::scoped_refptr<EchoProxy> proxy =
      EchoProxy::Create(&never_started, &never_started, inner.get());
  never_started.Watch("Echo");
  std::string result = "unset";
  std::thread caller([&] { result = proxy->Echo("stuck"); });
  ASSERT_TRUE(never_started.WaitForPost());
  never_started.GoAway();
  caller.join();
  EXPECT_EQ("", result);
  EXPECT_EQ(1, log.Count("Proxy call Echo dropped: its thread went away before running it."));
  EXPECT_TRUE(inner->notes.empty());
}

}  // namespace
}  // namespace webrtc
