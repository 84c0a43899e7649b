/*
 * Covers live pulling at two levels. The loopback tests start a Python server as a child process,
 * queue its answer before each start, run the pull through the provider harness and then compare
 * the posted body, the listener events and the scripted client's log. The client tests build a
 * live client directly on a fake clock and call its callbacks by hand, checking what reaches a
 * recording listener and what is logged.
 */
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "ua/provider/modules/create_sdp_listener.h"
#include "ua/provider/modules/invoke_context_manager.h"
#include "ua/provider/modules/live_pc_client.h"
#include "ua/provider/modules/live_signaling.h"
#include "ua/provider/modules/pc_event_listener.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "ua/provider/modules/signal_client.h"
#include "ua/provider/test_support/provider_harness.h"
#include "webrtc/media/base/videobroadcaster.h"
#include "webrtc/p2p/base/connection.h"
#include "webrtc/pc/mediastream.h"
#include "webrtc/pc/videotrack.h"
#include "webrtc/pc/videotracksource.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace {

using kiv_test::ChildProcess;

// GoogleTest builds a new fixture object for each test, so every test has its own server process
// and port, and an answer left unread by one test cannot reach the next.
class LivePullTest : public ::testing::Test {
 protected:
  // The port is known only after the child has reported it, so the URLs are put together here. The
  // fatal assertion keeps the test body from running against port 0.
  void SetUp() override {
    port_ = kiv_test::StartFixtureAndReadPort(&fixture_);
    ASSERT_GT(port_, 0);
    url_ = "https://127.0.0.1:" + std::to_string(port_) + "/live/stream1";
    // The fixture speaks plain HTTP: the pull URL keeps its path, its scheme
    // is what the body rewrites.
    http_url_ = "http://127.0.0.1:" + std::to_string(port_) + "/live/stream1";
  }
  // Queues the fixture's answer to the next request.
  void Answer(const std::string& line) { fixture_.Write(line + "\n"); }
  // Waiting for this line also proves that the request has arrived at the server. If it does not
  // come, the failure is recorded without ending the test.
  std::string NextBody() {
    std::string body;
    EXPECT_TRUE(fixture_.WaitForLine("BODY ", &body));
    return body;
  }
  // The tests do not choose the call id, so it is read back from the scripted client's log: a line
  // "c1 created live" would give "c1". The first such line wins, and an empty string means that no
  // live client was created.
  std::string LiveCallId() const {
    for (const std::string& line : ScriptedPCClient::Log()) {
      if (line.find(" created live") != std::string::npos)
        return line.substr(0, line.find(' '));
    }
    return std::string();
  }

  ChildProcess fixture_{{"/usr/bin/python3", kiv_test::FixturePath("live_pull_fixture.py")}};
  int port_ = 0;
  std::string url_;
  std::string http_url_;
};

// Only the part of the URL before the slashes is replaced; host, port, path and query pass through
// unchanged. The offer's line break must arrive as JSON escapes.
TEST_F(LivePullTest, OfferBodyCarriesTheStreamWithTheWebrtcScheme) {
  EXPECT_EQ(
      "{\"jsep\":{\"sdp\":\"v=0\\r\\n\",\"type\":\"offer\"},\"mode\":\"live\","
      "\"pull_streams\":[\"webrtc://host:8080/app/s?x=1\"]}\n",
      LiveSignaling::OfferBody("v=0\r\n", "rtmp://host:8080/app/s?x=1"));
  // Without "//" nothing of the URL is kept, so the entry is the bare "webrtc:". An empty offer
  // still produces its "sdp" member.
  EXPECT_EQ(
      "{\"jsep\":{\"sdp\":\"\",\"type\":\"offer\"},\"mode\":\"live\","
      "\"pull_streams\":[\"webrtc:\"]}\n",
      LiveSignaling::OfferBody("", "no-slashes"));
}

// Runs eight starts on one provider: an accepted answer, six that end in a reported code, and one
// more after a stop.
TEST_F(LivePullTest, AnswersAndStatusesAgainstTheLoopbackServer) {
  ThreadLogSink log;
  ProviderHarness harness;
  MediaProviderImpl* p = harness.provider();
  RecordingListener& listener = harness.listener();

  Answer("200 {\"code\":0,\"jsep\":{\"type\":\"answer\",\"sdp\":\"v=0 live answer\"}}");
  ASSERT_EQ(0, p->StartLiveStreaming("sdk-live", http_url_, "any-mode"));
  // The fixture prints the body as one quoted JSON string, which is why the quotes inside are
  // escaped once more and the closing line feed shows as an escape. The start above passed
  // "any-mode", yet the body says "live".
  EXPECT_EQ(
      "\"{\\\"jsep\\\":{\\\"sdp\\\":\\\"v=0\\\\r\\\\no=- 1 1 IN IP4 127.0.0.1\\\\r\\\\n\\\","
      "\\\"type\\\":\\\"offer\\\"},\\\"mode\\\":\\\"live\\\",\\\"pull_streams\\\":"
      "[\\\"webrtc://127.0.0.1:" + std::to_string(port_) + "/live/stream1\\\"]}\\n\"",
      NextBody());
  const std::string call_id = LiveCallId();
  ASSERT_FALSE(call_id.empty());
  // The answer's SDP reaches the live client.
  ASSERT_TRUE(log.WaitFor("proccess answer"));
  // The log line is written while the answer is still being processed. The flush lets that task
  // finish before the client's log is read.
  ProviderHarness::FlushSignalingThread();
  bool applied = false;
  for (const std::string& line : ScriptedPCClient::Log())
    applied |= line == call_id + " ApplyRemoteDescription answer v=0 live answer";
  EXPECT_TRUE(applied);

  // `answer` is the line queued at the server, the rest is the expected outcome. `message` is
  // compared for OnError only.
  struct Case {
    std::string answer;
    const char* event;
    std::string code;
    std::string message;
  };
  // Statuses 403 and 404 decide by themselves, a 200 is judged by the "code" in its JSON, and a
  // reply without a usable answer ends in kLiveNoAnswer through the other event. The message comes
  // from the JSON alone: "403 forbidden" yields an empty one.
  const Case cases[] = {
      {"403 forbidden", "OnError", std::to_string(kLiveForbidden), ""},
      {"404 ", "OnError", std::to_string(kLiveNoStream), ""},
      {"200 {\"code\":611,\"message\":\"gone\"}", "OnError",
       std::to_string(kLiveStreamLimit), "gone"},
      {"200 {\"code\":302,\"message\":\"moved\"}", "OnError",
       std::to_string(kLiveRedirected), "moved"},
      {"500 oops", "OnLiveStreamingSignalingResult", std::to_string(kLiveNoAnswer),
       ""},
      {"200 not json", "OnLiveStreamingSignalingResult",
       std::to_string(kLiveNoAnswer), ""},
  };
  // Each event name has its own running index, so a wait cannot be satisfied by an earlier case's
  // event. The 500 case waits for result 0 and the "not json" case for result 1.
  size_t errors = 0, results = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Answer(c.answer);
    ASSERT_EQ(0, p->StartLiveStreaming("sdk-live", http_url_, "live"));
    NextBody();
    ListenerEvent event;
    const bool error = std::string(c.event) == "OnError";
    ASSERT_TRUE(listener.WaitFor(c.event, &event, error ? errors++ : results++));
    if (error) {
      EXPECT_EQ(call_id, event.args[0]);
      EXPECT_EQ(c.code, event.args[1]);
      EXPECT_EQ(c.message, event.args[2]);
    } else {
      // This event puts the code first and carries no call id, unlike OnError, whose first
      // argument is the call id.
      EXPECT_EQ(c.code, event.args[0]);
      EXPECT_EQ(16u, event.args[1].size());  // the request's key
    }
  }
  // One live client throughout, and the same call id after a stop.
  EXPECT_EQ(0, p->StopLiveStreaming());
  Answer("200 {\"code\":0}");
  ASSERT_EQ(0, p->StartLiveStreaming("sdk-live-2", http_url_, "live"));
  NextBody();
  size_t made = 0;
  for (const std::string& line : ScriptedPCClient::Log())
    made += line == call_id + " created live";
  // The seven starts before the stop shared one client and the start after it made a second one
  // under the same id, hence two lines.
  EXPECT_EQ(2u, made);
  EXPECT_EQ(0u, listener.off_thread_count());
}

TEST_F(LivePullTest, AStopDuringTheRequestEndsItWithoutAReport) {
  ThreadLogSink log;
  ProviderHarness harness;
  MediaProviderImpl* p = harness.provider();
  Answer("200 hang");
  ASSERT_EQ(0, p->StartLiveStreaming("sdk-live", http_url_, "live"));
  // Stopping only after the body has arrived makes sure that a request is really under way when it
  // is aborted.
  NextBody();
  ASSERT_EQ(0, p->StopLiveStreaming());
  // The aborted request ends at once and its outcome is dropped.
  ASSERT_TRUE(log.WaitFor("answered after stop"));
  // The counts below are expected to be zero, so a report still queued on the signaling thread
  // must be given the chance to arrive first.
  ProviderHarness::FlushSignalingThread();
  EXPECT_EQ(0u, harness.listener().Count("OnLiveStreamingSignalingResult"));
  EXPECT_EQ(0u, harness.listener().Count("OnError"));
  // The stop does not cut short the requests after it.
  Answer("500 later");
  ASSERT_EQ(0, p->StartLiveStreaming("sdk-live", http_url_, "live"));
  NextBody();
  ListenerEvent result;
  // No such event had been counted before, so the first one found here belongs to the second
  // request.
  ASSERT_TRUE(harness.listener().WaitFor("OnLiveStreamingSignalingResult", &result));
  EXPECT_EQ(std::to_string(kLiveNoAnswer), result.args[0]);
}

// A live client of the call "live-call" reporting to `listener`, on a fake
// clock well past its start.
class LivePCClientTest : public ::testing::Test {
 protected:
  // Moving the clock on keeps the first status of a test away from the clock's zero, where it
  // could look like a repeat within 5000 ms.
  LivePCClientTest() { clock.AdvanceTimeMillis(100000); }

  // Member order matters: the clock is installed before the objects that read it, and `events`
  // holds a plain pointer to `listener`, which therefore has to be built first and destroyed
  // later.
  rtc::ScopedFakeClock clock;
  RecordingListener listener;
  rtc::scoped_refptr<PCEventListener> events =
      new rtc::RefCountedObject<PCEventListener>(&listener, nullptr, nullptr);
  LivePCClient client{nullptr, "live-call", events, nullptr};
};

TEST_F(LivePCClientTest, RepeatedStatusWithin5000MsIsReportedOnce) {
  client.OnStatus(403, "no");
  client.OnStatus(403, "no");
  clock.AdvanceTimeMillis(4999);
  client.OnStatus(403, "no");
  EXPECT_EQ(1u, listener.Count("OnError"));
  // At exactly 5000 ms the status passes again. The window runs from the last report, not from the
  // last repeat: the one suppressed at 4999 ms did not extend it.
  clock.AdvanceTimeMillis(1);
  client.OnStatus(403, "no");
  client.OnStatus(404, "other");  // another code passes at once
  client.OnStatus(302, "moved");
  std::vector<std::string> codes;
  for (const ListenerEvent& event : listener.events())
    codes.push_back(event.args[1]);
  // Six statuses give four reports, in the order they came: two of the four 403s were swallowed.
  EXPECT_EQ((std::vector<std::string>{std::to_string(kLiveForbidden),
                                      std::to_string(kLiveForbidden),
                                      std::to_string(kLiveNoStream),
                                      std::to_string(kLiveRedirected)}),
            codes);
}

// An RTC error of the live call's ICE transport, as the peer connection
// hands it to its observer, is the live stream's status: it reaches the SDK
// core as the live error code with the response's reason.
TEST_F(LivePCClientTest, IceTransportRtcErrorIsReportedAsLiveError) {
  // Calling through the base interface checks that the live client overrides the callback the peer
  // connection really uses.
  webrtc::PeerConnectionObserver* observer = &client;
  cricket::ZephrinRtcError error;
  error.rtc_type = 2;
  error.error_code = 611;
  error.error_message = "stream gone";
  observer->OnZephrinRtcError(error);
  observer->OnZephrinRtcError(error);  // the same status again within 5000 ms
  ASSERT_EQ(1u, listener.Count("OnError"));
  // Code 611 maps to the same constant here as it does in the JSON of an HTTP answer.
  EXPECT_EQ(std::to_string(kLiveStreamLimit), listener.events()[0].args[1]);
  EXPECT_EQ("stream gone", listener.events()[0].args[2]);
}

// The live client names its tracks and its call in its lines; a failed
// description is logged by its type alone, the SDP left out.
TEST_F(LivePCClientTest, TrackAndDescriptionLinesNameTheLiveCall) {
  // The source is given a pointer to the broadcaster, so the broadcaster is declared first and
  // outlives it.
  rtc::VideoBroadcaster frames;
  rtc::scoped_refptr<webrtc::VideoTrackSource> source(
      new rtc::RefCountedObject<webrtc::VideoTrackSource>(&frames, true));
  rtc::scoped_refptr<webrtc::VideoTrackInterface> track =
      webrtc::VideoTrack::Create("live-video", source.get(), nullptr);
  rtc::scoped_refptr<webrtc::MediaStreamInterface> stream =
      webrtc::MediaStream::Create("live-stream");
  kiv_test::CapturingLogSink log;
  client.OnVideoTrackAdded(track.get(), stream.get());
  client.OnVideoTrackRemoved(track.get(), stream.get());
  // The last argument is the SDP. Its marker text must not turn up in any captured line.
  client.OnSetSessionFailed("key", "answer", "bad answer", "v=0 secret-sdp");
  EXPECT_EQ(1, log.CountExact("OnVideoTrack Added track label is live-video, stream label is "
                              "live-stream, local callId is live-call"));
  EXPECT_EQ(1, log.CountExact("OnVideoTrackRemoved track label is live-video, stream label is "
                              "live-stream, local callId is live-call"));
  EXPECT_EQ(1, log.CountExact("OnSetSessionFailed, type answer"));
  EXPECT_FALSE(log.Contains("secret-sdp"));
  // The added track is reported through the live event, and just once.
  EXPECT_EQ(1u, listener.Count("OnLiveStreamingTrackAdded"));
}

}  // namespace
