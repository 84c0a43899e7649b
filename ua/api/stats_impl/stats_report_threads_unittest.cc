// The stream operation requests come from the threads of the SDK operations
// while their results, first media and the sample intake run on the SDK
// looper: every road holds the operation lock, so two request threads and a
// looper thread over the same invoke ids and remote calls leave the report
// consistent (and a thread sanitizer build silent).
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "ua/api/stats_impl/recording_stats_report.h"

namespace {

TEST(StatsReportThreads, RequestsOnTwoThreadsBesideResultsAndIntakeOnTheLooper) {
  kiv_test::TransportedStatsReport rig;
  rig.Credentials();
  StatsReport& report = rig.report;
  constexpr int kRounds = 300;
  const StatsTrackSwitches audio_and_large = {true, true, false, false, false};
  std::atomic<bool> go{false};
  auto requests = [&](const std::string& side) {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < kRounds; ++i) {
      const std::string id = side + std::to_string(i % 8);
      report.CollectPublishRequest(audio_and_large, i % 3 != 0, id);
      report.CollectSubscribeRequest("r" + std::to_string(i % 5), audio_and_large, i % 2 == 0, id);
      report.CollectUnsubscribeRequest(id + "u");
    }
  };
  std::thread first(requests, "a"), second(requests, "b");
  std::thread looper([&] {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < kRounds; ++i) {
      const std::string id = std::string(i % 2 ? "a" : "b") + std::to_string(i % 8);
      report.CollectPublishResult("pub", i % 4 ? 0 : 5, "t", id);
      report.CollectFirstPacketSent(3, "quorix_audio", id, "pub");
      report.CollectSubscribeResult("r" + std::to_string(i % 5), "sub", 0, "t", id);
      report.CollectFirstFrameReceived("r" + std::to_string(i % 5), "sub",
                                       "quorix_video_camera_large", id);
      report.CollectUnsubscribeResult("sub", "r" + std::to_string(i % 5), 0, "t", id + "u");
      report.OnLocalStats(kiv_test::AudioDelivery("pub", ""));
      report.OnRemoteStats(kiv_test::AudioDelivery("sub", "r" + std::to_string(i % 5)));
      report.CollectLiveSubscribeResult(0, i);
    }
  });
  go = true;
  first.join();
  second.join();
  looper.join();
  // Every remote call has one entry however the threads met; the live one beside them.
  std::vector<std::string> remotes;
  for (const StatsRemoteTracks& entry : report.RemoteTrackFlagsForTesting()) {
    remotes.push_back(entry.remote_call_id);
  }
  std::sort(remotes.begin(), remotes.end());
  EXPECT_EQ((std::vector<std::string>{"cdn_live", "r0", "r1", "r2", "r3", "r4"}), remotes);
  report.ClearSamples();
  EXPECT_EQ(0u, report.PendingRecordCountForTesting());
  EXPECT_FALSE(rig.manager.logs.empty());
}

}  // namespace
