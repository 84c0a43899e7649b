/*
 * Checks what the listener reports and logs for connection states, allocations, live statuses and
 * stream or track changes, and the exact text of the trickle bodies. The fixture drives the event
 * methods directly, with a recording listener to collect the forwarded calls and a log sink
 * created in the tests that compare log lines. The JSON test stands apart and needs no fixture,
 * since it calls the two formatting functions by themselves.
 */
#include "ua/provider/modules/pc_event_listener.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/provider/modules/ice_candidate_json.h"
#include "ua/provider/modules/pc_client.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "ua/provider/modules/relay_allocation_info.h"
#include "ua/provider/test_support/recording_listener.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace {

// The context manager and the signal client are null here, so tests on this fixture must not raise
// the two candidate events, which dereference both.
class PCEventListenerTest : public ::testing::Test {
 protected:
  // Declared before the listener under test, which holds its address: members are destroyed in
  // reverse order, so the recorder goes last.
  RecordingListener provider_listener_;
  // The destructor of PCEventListener is protected, so the object is made through RefCountedObject
  // and released by its reference count.
  rtc::scoped_refptr<PCEventListener> listener_ =
      new rtc::RefCountedObject<PCEventListener>(&provider_listener_, nullptr,
                                                 nullptr);
  PCClient client_{nullptr, "call-1", nullptr, nullptr};
};

TEST_F(PCEventListenerTest, IceStatesAreLoggedByNameAndPassedOnAsNumbers) {
  const char* const names[] = {"new",    "checking",     "connected", "completed",
                               "failed", "disconnected", "closed",    "unknown"};
  kiv_test::CapturingLogSink log;
  // The loop runs one past the last named state: 7 is the first number without a name and expects
  // "unknown".
  for (int state = 0; state < 8; ++state) {
    listener_->OnIceConnectionChange(&client_, state);
    EXPECT_TRUE(log.Contains(std::string("on ice connection change, call_id:call-1, new_state:") +
                             names[state]))
        << state;
  }
  // A negative state covers the lower bound of the name lookup.
  listener_->OnIceConnectionChange(&client_, -1);
  EXPECT_TRUE(log.Contains("new_state:unknown"));
  std::vector<std::string> states;
  for (const ListenerEvent& event : provider_listener_.events()) {
    // An assertion rather than an expectation, so that the arguments of an unexpected event are
    // not indexed.
    ASSERT_EQ("OnConnectionChange", event.name);
    EXPECT_EQ("call-1", event.args[0]);
    states.push_back(event.args[1]);
  }
  // All nine calls are expected in order, including 7 and -1, because missing names affect the log
  // and not the forwarding.
  EXPECT_EQ((std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "-1"}), states);
}

TEST_F(PCEventListenerTest, AllocationRecordKeepsItsSixFields) {
  kiv_test::CapturingLogSink log;
  // Each field gets a value of its own, so that two swapped fields would show. The time does not
  // fit in 32 bits, which would expose a narrowing on the way.
  RelayAllocationInfo allocation;
  allocation.result = -3;
  allocation.allocation_time = 1234567890123;
  allocation.message = "Allocate timeout";
  allocation.address = "192.0.2.7:3478";
  allocation.protocol = "udp";
  allocation.transport_type = 17;
  listener_->OnAllocation(&client_, allocation);
  ListenerEvent event;
  // The arguments are compared only once the event has been found, hence the assertion.
  ASSERT_TRUE(provider_listener_.WaitFor("OnAllocation", &event));
  // The call id comes first, then the six fields, with numbers recorded as text.
  EXPECT_EQ((std::vector<std::string>{"call-1", "-3", "1234567890123", "Allocate timeout",
                                      "192.0.2.7:3478", "udp", "17"}),
            event.args);
  EXPECT_TRUE(log.Contains(
      "on allocation, call_id:call-1, result:-3, message:Allocate timeout, protocol:udp"));
}

TEST_F(PCEventListenerTest, LiveStatusesMapToTheirCodes) {
  struct Case {
    int status;
    int32_t code;
  };
  // The first three statuses have their own codes; 302, 500 and 0 show that the rest share the
  // fallback, even a status that is no error number.
  const Case cases[] = {{403, kLiveForbidden},   {611, kLiveStreamLimit},
                        {404, kLiveNoStream},    {302, kLiveRedirected},
                        {500, kLiveRedirected},  {0, kLiveRedirected}};
  for (const Case& c : cases)
    listener_->OnLiveStreamingError("live-1", c.status, "status " + std::to_string(c.status));
  const std::vector<ListenerEvent> events = provider_listener_.events();
  // The loop below uses one index for both the events and the cases, so the counts have to agree
  // before it starts.
  ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ("OnError", events[i].name);
    EXPECT_EQ("live-1", events[i].args[0]);
    EXPECT_EQ(std::to_string(cases[i].code), events[i].args[1]) << cases[i].status;
    // The message differs per case, which ties every event to its status and shows that the text
    // passes through unchanged.
    EXPECT_EQ("status " + std::to_string(cases[i].status), events[i].args[2]);
  }
}

TEST_F(PCEventListenerTest, StreamAndTrackChangesAreOnlyLogged) {
  kiv_test::CapturingLogSink log;
  listener_->OnAddStream(&client_, "quorix_stream");
  listener_->OnAudioTrackAdded(&client_, "quorix_audio", "quorix_stream");
  listener_->OnVideoTrackAdded(&client_, "quorix_video_camera_large", "quorix_stream");
  listener_->OnAudioTrackRemoved(&client_, "quorix_audio", "quorix_stream");
  listener_->OnVideoTrackRemoved(&client_, "quorix_video_camera_large", "quorix_stream");
  listener_->OnRemoveStream(&client_, "quorix_stream");
  // The recorder has to stay empty: six events went in and none may reach the provider listener.
  EXPECT_TRUE(provider_listener_.events().empty());
  // The expected track lines name the stream before the track, although the calls above pass the
  // track first.
  for (const char* line :
       {"on add stream, call_id:call-1, stream_label:quorix_stream",
        "on audio track added, call_id:call-1, stream_label:quorix_stream, track_label:quorix_audio",
        "on video track added, call_id:call-1, stream_label:quorix_stream, "
        "track_label:quorix_video_camera_large",
        "on audio track removed, call_id:call-1, stream_label:quorix_stream, "
        "track_label:quorix_audio",
        "on video track removed, call_id:call-1, stream_label:quorix_stream, "
        "track_label:quorix_video_camera_large",
        "on remove stream, call_id:call-1, stream_label:quorix_stream"}) {
    EXPECT_TRUE(log.Contains(line)) << line;
  }
}

TEST(IceCandidateJsonTest, TrickleBodiesAreCompactJsonWithALineFeed) {
  EXPECT_EQ("{\"completed\":true}\n", IceGatheringCompleteJson());
  // The arguments are the mid, the line index and the candidate, while the JSON writes them in the
  // opposite order.
  EXPECT_EQ(
      "{\"candidate\":\"candidate:1 1 udp 41885439 192.0.2.7 50000 typ relay raddr 0.0.0.0 "
      "rport 0\",\"sdpMLineIndex\":0,\"sdpMid\":\"audio\"}\n",
      IceCandidateJson("audio", 0,
                       "candidate:1 1 udp 41885439 192.0.2.7 50000 typ relay raddr 0.0.0.0 "
                       "rport 0"));
  // A quote inside the candidate has to be escaped, and an empty mid is still written as an empty
  // string rather than left out.
  EXPECT_EQ("{\"candidate\":\"a\\\"b\",\"sdpMLineIndex\":1,\"sdpMid\":\"\"}\n",
            IceCandidateJson("", 1, "a\"b"));
}

}  // namespace
