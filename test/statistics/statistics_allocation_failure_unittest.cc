// A join whose server allocation the room server refuses: the join report
// of the failed allocation reaches the collector stand-in with its nine keys
// and the allocation's code, beside the allocation retry report, once the
// log credentials (asked for before the allocation) arrived.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/participation/participant_process.h"
#include "test/support/poll_until.h"
#include "test/support/room_server_process.h"
#include "test/support/stats_collector_process.h"

namespace {

constexpr int kStepMs = 60000;

Json::Value FirstLog(const kiv_test::StatsCollectorProcess& collector, const std::string& evetid) {
  for (const Json::Value& log : collector.Logs()) {
    if (log["fields"]["evetid"].asString() == evetid) return log;
  }
  return Json::Value();
}

TEST(StatisticsAllocationFailureTest, TheRefusedAllocationIsTheJoinsNineKeyReport) {
  kiv_test::StatsCollectorProcess collector;
  ASSERT_TRUE(collector.started());
  kiv_test::RoomServerProcess room({"--hold", "1", "--vesk-endpoint", collector.endpoint()});
  ASSERT_TRUE(room.started());
  ASSERT_TRUE(room.AddFault(R"({"type": "allocate", "action": "code", "code": 5, "count": -1})"));
  kiv_test::ParticipantProcess alice;
  ASSERT_TRUE(alice.ready());
  ASSERT_TRUE(alice.Join("stats-room", "alice", room.base_url()));
  const std::string joined = alice.WaitForEventPrefix("join:", 1, kStepMs);
  ASSERT_FALSE(joined.empty());
  EXPECT_NE("join:0", joined);
  ASSERT_TRUE(kiv_test::PollUntil([&] { return !FirstLog(collector, "10010").isNull(); }, kStepMs))
      << collector.Logs().size();
  const Json::Value join = FirstLog(collector, "10010");
  std::vector<std::string> keys = join["args"].getMemberNames();
  EXPECT_EQ((std::vector<std::string>{"avcfrslt", "avcftm", "dnsrslt", "dnstm", "gslbrslt",
                                      "gslbtm", "joitm", "rslt", "tid"}),
            keys);
  EXPECT_EQ("-1", join["args"]["rslt"].asString());
  EXPECT_EQ("", join["args"]["tid"].asString());
  EXPECT_EQ("", join["args"]["joitm"].asString());
  EXPECT_NE("0", join["args"]["gslbrslt"].asString());
  EXPECT_EQ("alice", join["fields"]["usrid"].asString());
  EXPECT_EQ("stats-room", join["fields"]["channelid"].asString());
  // The allocation retry report goes out on its own, before or after the join's.
  EXPECT_TRUE(kiv_test::PollUntil([&] { return !FirstLog(collector, "20001").isNull(); }, kStepMs))
      << collector.Logs().size();
  ASSERT_TRUE(alice.Release());
}

}  // namespace
