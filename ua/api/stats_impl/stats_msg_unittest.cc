/*
 * Tests both event forms against one set of shared fields: which fields each form carries, where
 * the own fields go, and whose value wins when a key is present twice. The expected sizes catch an
 * extra entry that the checks by name would miss.
 */
#include "ua/api/stats_impl/stats_msg.h"

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

// Every shared key the table has (0 to 13, 15 to 21, 24, 27, 45, 162),
// each set to its own text with a "v" in front.
StatsEventMap AllSharedFields() {
  StatsEventMap fields;
  for (int32_t key : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21,
                      24, 27, 45, 162}) {
    fields[key] = "v" + StatsKeyToString(key);
  }
  return fields;
}

const StatsEventMap kOwnFields = {{kTckid, "quorix_audio"}, {kCalid, "c1"}};

void ExpectTimeBetween(int64_t before_ms, int64_t after_ms, const StatsEvent& event) {
  // A missing key ends the helper here, before at() would throw on it.
  ASSERT_TRUE(event.count("tm"));
  const int64_t tm = std::stoll(event.at("tm"));
  EXPECT_LE(before_ms, tm);
  EXPECT_GE(after_ms, tm);
}

TEST(StatsMsg, AvEventCarriesEverySharedFieldAndPacksItsOwnIntoArgs) {
  StatsMsg msg;
  msg.Attach(AllSharedFields());
  // kCalid is among the attached keys, so this replaces a value and adds no entry.
  msg.Set(kCalid, "shared-call");
  // Reading the clock before and after the build brackets "tm" without a fake clock.
  const int64_t before = rtc::TimeUTCMicros() / 1000;
  const StatsEvent event = msg.BuildAvStatsEvent(kOwnFields, "10030");
  ExpectTimeBetween(before, rtc::TimeUTCMicros() / 1000, event);
  EXPECT_EQ("calid=c1&tckid=quorix_audio", event.at("args"));
  EXPECT_EQ("10030", event.at("evetid"));
  EXPECT_EQ("shared-call", event.at("calid"));  // own fields stay inside "args"
  EXPECT_FALSE(event.count("tckid"));
  for (const auto& shared : ConvertKeyMap(AllSharedFields())) {
    if (shared.first == "calid") continue;
    EXPECT_EQ(shared.second, event.at(shared.first));
  }
  // The 25 attached fields, plus "evetid", "tm" and "args".
  EXPECT_EQ(25u + 3u, event.size());
}

TEST(StatsMsg, LogEventCarriesOnlyTheAllowedSharedFieldsAndItsOwnAsKeys) {
  StatsMsg msg;
  msg.Attach(AllSharedFields());
  const int64_t before = rtc::TimeUTCMicros() / 1000;
  const StatsEvent event = msg.BuildLogEvent(kOwnFields, "70011");
  ExpectTimeBetween(before, rtc::TimeUTCMicros() / 1000, event);
  EXPECT_EQ("c1", event.at("calid"));
  EXPECT_EQ("quorix_audio", event.at("tckid"));
  EXPECT_EQ("70011", event.at("evetid"));
  EXPECT_FALSE(event.count("args"));
  for (const char* kept : {"den", "deb", "cput", "osn", "osv", "udid", "traceid", "acs", "car",
                           "sdkvrs", "apid", "usrid", "usrn", "channelid", "sesid", "instid"}) {
    EXPECT_EQ(std::string("v") + kept, event.at(kept)) << kept;
  }
  // With the 16 kept keys and "calid", whose value here is the own one, these eight account for
  // all 25 attached fields.
  for (const char* dropped : {"bt", "gid", "sr", "statsvrs", "brixbn", "brixep", "rmtid", "envir"}) {
    EXPECT_FALSE(event.count(dropped)) << dropped;
  }
  // 16 shared, "evetid", "tm", two own.
  EXPECT_EQ(20u, event.size());
}

TEST(StatsMsg, SharedTmAndEvetidWinInAvEventsButOwnFieldsWinInLogEvents) {
  StatsMsg msg;
  // Stored as shared fields, these two are in the event before Compose adds its own, and emplace
  // then leaves them alone.
  msg.Set(kTm, "1");
  msg.Set(kEvetid, "shared");
  msg.Set(kUsrid, "u-shared");
  const StatsEvent av = msg.BuildAvStatsEvent({}, "10010");
  EXPECT_EQ("1", av.at("tm"));
  EXPECT_EQ("shared", av.at("evetid"));
  EXPECT_EQ("", av.at("args"));  // no own fields: "args" is there, empty
  const StatsEvent log = msg.BuildLogEvent({{kUsrid, "u-own"}}, "70011");
  EXPECT_EQ("u-own", log.at("usrid"));
}

TEST(StatsMsg, SetRefusesKeyZeroWhichOnlyAttachMayWrite) {
  kiv_test::CapturingLogSink log;
  StatsMsg msg;
  // kDen is number 0, below the lowest key Set takes, while Attach has no such limit.
  msg.Set(kDen, "refused");
  EXPECT_TRUE(log.Contains("error in key"));
  EXPECT_FALSE(msg.BuildAvStatsEvent({}, "1").count("den"));
  msg.Attach({{kDen, "device"}});
  EXPECT_EQ("device", msg.BuildAvStatsEvent({}, "1").at("den"));
  msg.Attach({});
  EXPECT_TRUE(log.Contains("nothing to attach"));
}

TEST(StatsMsg, PacksInKeyNumberOrderWithoutEscaping) {
  EXPECT_EQ("", PackArgs({}));
  // The fields are given out of order and come out by number; "&" and "=" inside the values pass
  // through unchanged.
  EXPECT_EQ("usrid=a&b&rslt=x=y&calid=c", PackArgs({{kCalid, "c"}, {kUsrid, "a&b"}, {kRslt, "x=y"}}));
  // A number outside the table packs with an empty key text, as the table gives it.
  EXPECT_EQ("den=0&=z", PackArgs({{202, "z"}, {kDen, "0"}}));
}

}  // namespace
