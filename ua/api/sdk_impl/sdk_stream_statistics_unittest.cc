// What the stream results, participant notifications and media milestones
// hand to the statistics report and cache.
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/api/sdk_impl/sdk_statistics_services.h"
#include "ua/api/sdk_impl/sdk_stream_test_fixture.h"

namespace {

using sdk_test::RemoteCamera;

// Every statistics call as one line, in the order made.
struct StatisticsLines {
  // Locked because requests are recorded on the operations' threads and results on the looper.
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> hold(mutex);
    lines.push_back(line);
  }
  // Swapping under the lock hands over the lines and empties the list in one step, so no line is
  // lost or returned twice and each call yields what came since the last.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> hold(mutex);
    std::vector<std::string> taken;
    taken.swap(lines);
    return taken;
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};
// The recorders below reach the running test through this pointer, since the factory lambda
// captures nothing. They use it without a null check, so it must be set for as long as an SDK can
// report.
StatisticsLines* current_lines = nullptr;

// A space goes before a part only when the line already has text, so an empty part in the middle
// shows up as two spaces: Subscribe, an empty remote call id and sub-x give "Subscribe  sub-x".
// The expected lines rely on this to show that an id is empty.
std::string Join(std::initializer_list<std::string> parts) {
  std::string line;
  for (const std::string& part : parts) line += (line.empty() ? "" : " ") + part;
  return line;
}

class RecordingCache : public StatsCache {
 public:
  void RemoveRemoteVideo(const std::string& call_id) override {
    current_lines->Add("RemoveRemoteVideo " + call_id);
  }
  void RemoveRemoteAudio(const std::string& call_id) override {
    current_lines->Add("RemoveRemoteAudio " + call_id);
  }
};

// Each switch has a fixed place, with a dash when it is off: audio with the large camera gives
// AL---. The first operand is made a std::string because two plain character pointers cannot be
// added.
std::string TracksText(const StatsTrackSwitches& t) {
  return std::string(t.audio ? "A" : "-") + (t.camera_large ? "L" : "-") +
         (t.camera_small ? "M" : "-") + (t.screen_share ? "S" : "-") + (t.camera_super ? "P" : "-");
}

// The Collect calls become a name followed by their arguments in the order received, so exchanged
// ids or a wrong invoke id change the line.
class RecordingReport : public StatsReport {
 public:
  // The names of request lines end in Request and a space. The first test sorts requests from
  // results by that text, so no result line may contain it.
  void CollectPublishRequest(const StatsTrackSwitches& tracks, bool first,
                             const std::string& invoke_id) override {
    current_lines->Add(Join({"PublishRequest", TracksText(tracks), first ? "first" : "again",
                             invoke_id}));
  }
  void CollectUnpublishRequest(const std::string& invoke_id) override {
    current_lines->Add(Join({"UnpublishRequest", invoke_id}));
  }
  void CollectSubscribeRequest(const std::string& remote, const StatsTrackSwitches& tracks,
                               bool first, const std::string& invoke_id) override {
    current_lines->Add(Join({"SubscribeRequest", remote, TracksText(tracks),
                             first ? "first" : "again", invoke_id}));
  }
  void CollectUnsubscribeRequest(const std::string& invoke_id) override {
    current_lines->Add(Join({"UnsubscribeRequest", invoke_id}));
  }
  void CollectPublishResult(const std::string& call_id, int result, const std::string& tid,
                            const std::string& invoke_id) override {
    current_lines->Add(Join({"Publish", call_id, std::to_string(result), tid, invoke_id}));
  }
  void CollectUnpublishResult(const std::string& call_id, int result, const std::string& tid,
                              const std::string& invoke_id) override {
    current_lines->Add(Join({"Unpublish", call_id, std::to_string(result), tid, invoke_id}));
  }
  void CollectSubscribeResult(const std::string& remote, const std::string& call_id, int result,
                              const std::string& tid, const std::string& invoke_id) override {
    current_lines->Add(
        Join({"Subscribe", remote, call_id, std::to_string(result), tid, invoke_id}));
  }
  // Local call id first, then the remote one, the reverse of a subscribe result.
  void CollectUnsubscribeResult(const std::string& call_id, const std::string& remote, int result,
                                const std::string& tid, const std::string& invoke_id) override {
    current_lines->Add(
        Join({"Unsubscribe", call_id, remote, std::to_string(result), tid, invoke_id}));
  }
  void CollectFirstPacketReceived(const std::string& remote, const std::string& call_id,
                                  int value, const std::string& track,
                                  const std::string& invoke_id) override {
    current_lines->Add(
        Join({"FirstPacketReceived", remote, call_id, std::to_string(value), track, invoke_id}));
  }
  void CollectFirstPacketSent(int value, const std::string& track, const std::string& invoke_id,
                              const std::string& call_id) override {
    current_lines->Add(Join({"FirstPacketSent", std::to_string(value), track, invoke_id, call_id}));
  }
  // Takes no value, so the number passed to OnFirstFrameReceived cannot appear in a line.
  void CollectFirstFrameReceived(const std::string& remote, const std::string& call_id,
                                 const std::string& track, const std::string& invoke_id) override {
    current_lines->Add(Join({"FirstFrameReceived", remote, call_id, track, invoke_id}));
  }
  void AddPendingTracks(const PublishFeedInfo* publishers, int count) override {
    std::string line = "AddPendingTracks " + std::to_string(count);
    // A null array yields the count alone, whatever that count is.
    for (int i = 0; publishers && i < count; ++i) line += " " + publishers[i].user_id;
    current_lines->Add(line);
  }
};

class SdkStreamStatisticsTest : public sdk_test::SdkStreamTest {
 protected:
  void SetUp() override {
    // The line store and the factory are in place before the base set-up and before a test creates
    // its SDK, so the first statistics call already has somewhere to write.
    current_lines = &lines_;
    SetSdkStatisticsFactory([] {
      return SdkStatistics{nullptr, std::make_shared<RecordingCache>(),
                           std::make_shared<RecordingReport>()};
    });
    SdkStreamTest::SetUp();
  }
  void TearDown() override {
    // The base goes first because statistics may still be reported while it tears down, and the
    // recorders need current_lines until then. Clearing the factory keeps the recorders out of
    // later tests.
    SdkStreamTest::TearDown();
    SetSdkStatisticsFactory(nullptr);
    current_lines = nullptr;
  }
  // The statistics lines of this test's own calls (the join's are dropped first).
  std::vector<std::string> Lines() {
    // Results are posted to the looper, so without the flush the last of them could be missing.
    Flush();
    return lines_.Take();
  }

  StatisticsLines lines_;
};

TEST_F(SdkStreamStatisticsTest, EveryStreamResultCompletesItsReport) {
  CreateAndJoin();
  Lines();
  Published("pub-1");
  const std::string publish = InvokeOf("Publish");
  ASSERT_EQ(0, sdk_->Republish(sdk_test::CameraAndAudio()));
  // A refused republish is reported like an accepted one: the 7 stands in its line under the same
  // call id.
  script_.listener->OnRepublishResult(InvokeOf("Republish"), 7, "pub-1", "tid-re");
  Subscribed("remote-a", "sub-a");
  const std::string subscribe = InvokeOf("Subscribe");
  // A result the call id context does not know is still counted, without a remote call id.
  script_.listener->OnSubscribeResult("unknown", 0, "sub-x", "tid-x");
  ASSERT_EQ(0, sdk_->Unsubscribe("remote-a"));
  script_.listener->OnUnsubscribeResult(InvokeOf("Unsubscribe"), 0, "sub-a", "tid-un");
  ASSERT_EQ(0, sdk_->Unpublish());
  script_.listener->OnUnpublishResult(InvokeOf("Unpublish"), 0, "pub-1", "tid-unpub");
  // UnpublishResultTask calls the listener before it completes the report, so this wait alone does
  // not ensure the last line; the flush in Lines() does.
  ASSERT_TRUE(listener_.WaitFor("OnUnpublishResult 0 pub-1"));
  const std::string republish = InvokeOf("Republish"), unsubscribe = InvokeOf("Unsubscribe"),
                    unpublish = InvokeOf("Unpublish");
  // The requests come from the operations' threads, the results from the
  // looper: each kind in its own order.
  std::vector<std::string> requests, results;
  for (const std::string& line : Lines()) {
    (line.find("Request ") != std::string::npos ? requests : results).push_back(line);
  }
  EXPECT_EQ((std::vector<std::string>{"PublishRequest AL--- first " + publish,
                                      "PublishRequest AL--- again " + republish,
                                      "SubscribeRequest remote-a AL--- first " + subscribe,
                                      "UnsubscribeRequest " + unsubscribe,
                                      "UnpublishRequest " + unpublish}),
            requests);
  // In the fourth line the remote call id is empty, hence the two spaces before sub-x. The
  // unsubscribe line has the local id first, the subscribe lines the remote one.
  EXPECT_EQ((std::vector<std::string>{
                "Publish pub-1 0 tid-pub " + publish, "Publish pub-1 7 tid-re " + republish,
                "Subscribe remote-a sub-a 0 tid-sub " + subscribe,
                "Subscribe  sub-x 0 tid-x unknown",
                "Unsubscribe sub-a remote-a 0 tid-un " + unsubscribe,
                "Unpublish pub-1 0 tid-unpub " + unpublish}),
            results);
}

TEST_F(SdkStreamStatisticsTest, ParticipantsAndMediaMilestonesReachTheStatistics) {
  CreateAndJoin();
  Published("pub-1");
  Subscribed("remote-a", "sub-a");
  Lines();
  std::vector<RemotePublisherInfo> publishers(2);
  publishers[0].user_id = "p1";
  publishers[1].user_id = "p2";
  RemotePublisherInfo* announced[] = {&publishers[0], &publishers[1]};
  ProviderEventListener* provider = script_.listener;
  provider->OnParticipantPublishNotify(announced, 2);
  // The provider names only the local call id sub-a; the expected lines show that remote-a has
  // been found for it.
  provider->OnFirstPacketReceived("sub-a", "stream", "audio", 120, "inv-r");
  provider->OnFirstFrameReceived("sub-a", "stream", "large", 33, "inv-f");
  // Counted even for a track the publish stream does not announce.
  provider->OnFirstPacketSent("pub-1", "quorix_stream", "quorix_video_screen_share", 9, "inv-s");
  provider->OnResolutionChange("sub-a", "stream", "large", 640, 360);  // no statistics
  // The third field is the remote call id. The one called never has no subscription, yet its video
  // and audio are removed from the cache as well.
  std::vector<ParticipantCallInfo> gone = {{"u-a", "s-a", "remote-a"}, {"u-c", "s-c", "never"}};
  ParticipantCallInfo* calls[] = {&gone[0], &gone[1]};
  provider->OnParticipantUnpublishNotify(calls, 2);
  ASSERT_TRUE(listener_.WaitForPrefix("OnParticipantUnpublishNotify 2"));
  EXPECT_EQ((std::vector<std::string>{"AddPendingTracks 2 p1 p2",
                                      "FirstPacketReceived remote-a sub-a 120 audio inv-r",
                                      "FirstFrameReceived remote-a sub-a large inv-f",
                                      "FirstPacketSent 9 quorix_video_screen_share inv-s pub-1",
                                      "RemoveRemoteVideo remote-a", "RemoveRemoteAudio remote-a",
                                      "RemoveRemoteVideo never", "RemoveRemoteAudio never"}),
            Lines());
}

// The requests reach the statistics before any check; a refusal the SDK
// core makes itself is the request's result, and an unsubscribe that cannot
// start is closed with the code that drops it unreported.
TEST_F(SdkStreamStatisticsTest, LocalRefusalsCompleteTheirRequests) {
  CreateAndJoin();
  Published("pub-1");
  Lines();
  // 0x01030302 is 16974594 in decimal, the form in which the report line below shows it.
  EXPECT_EQ(0x01030302, sdk_->Publish(sdk_test::CameraAndAudio()));  // published already
  EXPECT_EQ(0x01030403, sdk_->Unsubscribe("never-subscribed"));
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(4u, lines.size());
  // The invoke id is the last word of a request line. It is read from there because a call that
  // the SDK core refuses itself does not reach the provider's script.
  const std::string publish = lines[0].substr(lines[0].rfind(' ') + 1);
  const std::string unsubscribe = lines[2].substr(lines[2].rfind(' ') + 1);
  EXPECT_EQ("PublishRequest AL--- first " + publish, lines[0]);
  // This refusal carries neither a call id nor a transaction id; both are empty and leave double
  // spaces around the code.
  EXPECT_EQ("Publish  16974594  " + publish, lines[1]);
  EXPECT_EQ("UnsubscribeRequest " + unsubscribe, lines[2]);
  // Here the remote call id is known, and only the local call id and the transaction id are empty;
  // 16974851 is 0x01030403.
  EXPECT_EQ("Unsubscribe  never-subscribed 16974851  " + unsubscribe, lines[3]);
  EXPECT_NE(publish, unsubscribe);
}

// An unsubscribe the provider refuses keeps its request open: the refusal is
// the provider's, and only the listener hears of it.
TEST_F(SdkStreamStatisticsTest, AProviderRefusedUnsubscribeLeavesItsRequestOpen) {
  CreateAndJoin();
  Subscribed("remote-a", "sub-a");
  Lines();
  script_.SetCode("Unsubscribe", 9);
  EXPECT_EQ(9, sdk_->Unsubscribe("remote-a"));
  ASSERT_TRUE(listener_.WaitFor("OnUnsubscribeResult 9 remote-a"));
  // The list is compared whole, so a result line for the refusal would fail the test.
  EXPECT_EQ((std::vector<std::string>{"UnsubscribeRequest " + InvokeOf("Unsubscribe")}), Lines());
}

// A subscribe side refused for the SDK state leaves its request open, as the
// publish side does; the other refusals are its result.
TEST_F(SdkStreamStatisticsTest, AWrongStateLeavesTheSubscribeRequestOpen) {
  // Created but not joined, which is the state the three calls below are refused in.
  ASSERT_NE(nullptr, Create());
  Lines();
  EXPECT_EQ(0x01030204, sdk_->Subscribe("remote-a", RemoteCamera()));
  EXPECT_EQ(0x01030204, sdk_->Resubscribe("remote-a", RemoteCamera()));
  EXPECT_EQ(0x01030204, sdk_->Publish(sdk_test::CameraAndAudio()));
  const std::vector<std::string> lines = Lines();
  // Three requests and nothing else: a reported refusal would make a fourth line.
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(0u, lines[0].rfind("SubscribeRequest remote-a AL--- first ", 0)) << lines[0];
  // A resubscribe is marked "again" although nothing was subscribed before: the word follows the
  // call made, not its history.
  EXPECT_EQ(0u, lines[1].rfind("SubscribeRequest remote-a AL--- again ", 0)) << lines[1];
  EXPECT_EQ(0u, lines[2].rfind("PublishRequest AL--- first ", 0)) << lines[2];
  JoinToJoined();
  Lines();
  // After the join the same call is refused with another code, and this time the refusal is
  // reported.
  EXPECT_EQ(0x01030403, sdk_->Resubscribe("remote-a", RemoteCamera()));
  const std::vector<std::string> joined = Lines();
  ASSERT_EQ(2u, joined.size());
  const std::string invoke_id = joined[0].substr(joined[0].rfind(' ') + 1);
  // A resubscribe is closed with the subscribe kind of line. The local call id before the code and
  // the transaction id after it are empty.
  EXPECT_EQ("Subscribe remote-a  16974851  " + invoke_id, joined[1]);
}

}  // namespace
