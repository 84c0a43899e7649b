#include "webrtc/p2p/base/stunrequest.h"

#include <deque>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/stringencode.h"

namespace cricket {
namespace {

// What happened to one request.
struct RequestRecord {
  std::vector<int64_t> sends;  // Clock times, ms from the test's start.
  int responses = 0;
  int error_responses = 0;
  int64_t timeout_at = -1;
  bool deleted = false;
};

class RecordingRequest : public StunRequest {
 public:
  explicit RecordingRequest(RequestRecord* record) : record_(record) {}
  ~RecordingRequest() override { record_->deleted = true; }

 protected:
  void Prepare(StunMessage* request) override {
    request->SetType(STUN_BINDING_REQUEST);
    request->AddAttribute(
        std::make_unique<StunByteStringAttribute>(STUN_ATTR_USERNAME, std::string("a:b")));
  }
  void OnResponse(StunMessage*) override { ++record_->responses; }
  void OnErrorResponse(StunMessage*) override { ++record_->error_responses; }
  void OnTimeout() override { record_->timeout_at = rtc::TimeMillis(); }

 private:
  RequestRecord* const record_;
};

class StunRequestTest : public ::testing::Test, public sigslot::has_slots<> {
 public:
  StunRequestTest() : thread_(rtc::Thread::Current()), manager_(thread_) {
    manager_.SignalSendPacket.connect(this, &StunRequestTest::OnSendPacket);
  }

  void OnSendPacket(const void* data, size_t size, StunRequest* request) {
    records_by_request_[request]->sends.push_back(rtc::TimeMillis());
    last_packet_.assign(static_cast<const char*>(data), size);
  }

 protected:
  // A record that outlives the manager: requests still pending when a test
  // ends are deleted by the manager's destructor, after the test's locals.
  RequestRecord& NewRecord() { return records_.emplace_back(); }

  StunRequest* NewRequest(RequestRecord* record) {
    auto* request = new RecordingRequest(record);
    records_by_request_[request] = record;
    return request;
  }

  // Moves the clock `ms` ahead, running each message when it falls due.
  void RunFor(int64_t ms) {
    const int64_t end = rtc::TimeMillis() + ms;
    thread_->ProcessMessages(0);
    while (true) {
      const int delay = thread_->GetDelay();
      if (delay == rtc::kForever || rtc::TimeMillis() + delay > end)
        break;
      clock_.AdvanceTimeMillis(delay);
      thread_->ProcessMessages(0);
    }
    clock_.AdvanceTimeMillis(end - rtc::TimeMillis());
  }

  std::string Response(int type, const std::string& id) {
    StunMessage response;
    response.SetType(type);
    response.SetTransactionID(id);
    rtc::ByteBufferWriter buf;
    response.Write(&buf);
    return std::string(buf.Data(), buf.Length());
  }

  rtc::ScopedFakeClock clock_;
  rtc::Thread* const thread_;
  std::deque<RequestRecord> records_;
  std::map<StunRequest*, RequestRecord*> records_by_request_;
  std::string last_packet_;
  StunRequestManager manager_;
};

TEST_F(StunRequestTest, RetransmitsOnTheDefaultScheduleThenTimesOut) {
  kiv_test::CapturingLogSink log;
  RequestRecord& record = NewRecord();
  StunRequest* request = NewRequest(&record);
  manager_.Send(request);
  // Delay 0: the first transmission happened inside Send.
  EXPECT_EQ(std::vector<int64_t>{0}, record.sends);

  RunFor(39749);
  EXPECT_EQ((std::vector<int64_t>{0, 250, 750, 1750, 3750, 7750, 15750, 23750, 31750}),
            record.sends);
  EXPECT_EQ(-1, record.timeout_at);
  RunFor(1000);
  EXPECT_EQ(39750, record.timeout_at);
  EXPECT_TRUE(record.deleted);
  EXPECT_TRUE(manager_.empty());
  EXPECT_EQ(9u, record.sends.size());
  EXPECT_TRUE(log.Contains("Sent STUN request 9; resend delay = 8000; type = 0x1; length = 8; tid = "));
  EXPECT_TRUE(log.Contains("; timeout = 1"));
}

TEST_F(StunRequestTest, DelayedRequestWaitsForItsDelay) {
  RequestRecord& record = NewRecord();
  manager_.SendDelayed(NewRequest(&record), 500);
  RunFor(499);
  EXPECT_TRUE(record.sends.empty());
  RunFor(1);
  EXPECT_EQ(std::vector<int64_t>{500}, record.sends);
}

TEST_F(StunRequestTest, OriginLeadsThePreparedAttributesOnlyOfUnpreparedRequests) {
  manager_.set_origin("https://origin.example");
  RequestRecord& fresh_record = NewRecord();
  StunRequest* fresh = NewRequest(&fresh_record);
  manager_.Send(fresh);
  ASSERT_EQ(2u, fresh->msg()->attributes().size());
  EXPECT_EQ(STUN_ATTR_ORIGIN, fresh->msg()->attributes()[0]->type());
  EXPECT_EQ(STUN_ATTR_USERNAME, fresh->msg()->attributes()[1]->type());
  EXPECT_EQ("https://origin.example", fresh->origin());

  RequestRecord& prepared_record = NewRecord();
  StunRequest* prepared = NewRequest(&prepared_record);
  prepared->mutable_msg()->SetType(STUN_BINDING_INDICATION);
  manager_.Send(prepared);
  EXPECT_TRUE(prepared->msg()->attributes().empty());
  EXPECT_EQ(STUN_BINDING_INDICATION, prepared->type());
}

TEST_F(StunRequestTest, MatchesResponsesByTypeAndTransactionId) {
  kiv_test::CapturingLogSink log;
  RequestRecord& record = NewRecord();
  StunRequest* request = NewRequest(&record);
  manager_.Send(request);
  const std::string id = request->id();
  EXPECT_EQ(12u, id.size());

  // Another method's error type: logged, and the request goes on.
  std::string wrong = Response(0x0113, id);
  EXPECT_FALSE(manager_.CheckResponse(wrong.data(), wrong.size()));
  EXPECT_EQ(1, log.CountExact("Received response with wrong type: 0x113 (expecting 101)"));
  RunFor(250);
  EXPECT_EQ(2u, record.sends.size());

  std::string short_packet = Response(0x0101, id).substr(0, 19);
  EXPECT_FALSE(manager_.CheckResponse(short_packet.data(), short_packet.size()));
  std::string unknown = Response(0x0101, std::string(12, 'z'));
  EXPECT_FALSE(manager_.CheckResponse(unknown.data(), unknown.size()));
  std::string unreadable = Response(0x0101, id) + "x";
  EXPECT_FALSE(manager_.CheckResponse(unreadable.data(), unreadable.size()));
  EXPECT_EQ(1, log.CountExact("Failed to read STUN response " + rtc::hex_encode(id)));
  EXPECT_EQ(0, record.responses + record.error_responses);
  EXPECT_FALSE(record.deleted);

  std::string error = Response(STUN_BINDING_ERROR_RESPONSE, id);
  EXPECT_TRUE(manager_.CheckResponse(error.data(), error.size()));
  EXPECT_EQ(1, record.error_responses);
  EXPECT_TRUE(record.deleted);
  // A late answer to a finished transaction is ignored.
  EXPECT_FALSE(manager_.CheckResponse(error.data(), error.size()));

  RequestRecord& answered = NewRecord();
  StunRequest* second = NewRequest(&answered);
  manager_.Send(second);
  std::string success = Response(STUN_BINDING_RESPONSE, second->id());
  EXPECT_TRUE(manager_.CheckResponse(success.data(), success.size()));
  EXPECT_EQ(1, answered.responses);
  RunFor(60000);
  EXPECT_EQ(1u, answered.sends.size());
  EXPECT_EQ(-1, answered.timeout_at);
}

TEST_F(StunRequestTest, ClearAndDestructionEndRequestsWithoutHooks) {
  RequestRecord& cleared = NewRecord();
  manager_.Send(NewRequest(&cleared));
  manager_.Clear();
  EXPECT_TRUE(cleared.deleted);
  RunFor(60000);
  EXPECT_EQ(1u, cleared.sends.size());
  EXPECT_EQ(-1, cleared.timeout_at);

  RequestRecord& orphaned = NewRecord();
  {
    StunRequestManager doomed(thread_);
    doomed.SignalSendPacket.connect(this, &StunRequestTest::OnSendPacket);
    doomed.SendDelayed(NewRequest(&orphaned), 100);
  }
  EXPECT_TRUE(orphaned.deleted);
  RunFor(60000);
  EXPECT_TRUE(orphaned.sends.empty());
}

TEST_F(StunRequestTest, ResendDelayDoublesToItsCap) {
  class Probe : public StunRequest {
   public:
    int DelayAfter(int sends) {
      while (count() < sends)
        OnSent();
      return resend_delay();
    }
  };
  struct Case {
    int sends;
    int delay;
  } cases[] = {{0, 0}, {1, 250}, {2, 500}, {5, 4000}, {6, 8000}, {9, 8000}, {40, 8000}};
  for (const Case& c : cases) {
    Probe probe;
    EXPECT_EQ(c.delay, probe.DelayAfter(c.sends)) << c.sends;
    EXPECT_EQ(c.sends >= 9, probe.timeout()) << c.sends;
  }
}

}  // namespace
}  // namespace cricket
