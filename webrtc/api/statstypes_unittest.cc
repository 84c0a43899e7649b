/*
 * Checks StatsReport and StatsCollection from the outside: the name tables, the text and equality
 * of ids, and the rules for adding values and reports. The first two tests walk tables of
 * independent cases. The last two are sequences on one object, where a step relies on what earlier
 * steps left behind, so their statements cannot be reordered freely. Pointer comparisons there
 * tell whether an entry was kept or replaced, which equal contents alone would not show.
 */
#include "webrtc/api/statstypes.h"

#include <gtest/gtest.h>

namespace webrtc {
namespace {

TEST(StatsTypesTest, TypeAndValueNameTables) {
  const char* types[] = {"googLibjingleSession", "transport", "googComponent",
                         "googCandidatePair", "VideoBwe", "ssrc", "remoteSsrc",
                         "googTrack", "localcandidate", "remotecandidate",
                         "googCertificate", "datachannel"};
  // The type number doubles as the index into `types`, so a reordered enum fails here; 12 is the
  // first number past the last type and has to give null.
  for (int i = 0; i < 12; ++i) EXPECT_STREQ(types[i], StatsReport::TypeToString(i));
  EXPECT_EQ(nullptr, StatsReport::TypeToString(12));
  struct Case {
    int name;
    const char* text;
  } cases[] = {{0, "googActiveConnection"}, {1, "aecDivergentFilterFraction"},
               {41, "transport"},           {57, "googDerBase64"},
               {110, "srtpCipher"},         {137, "qpAverage"},
               {162, "googStatisTotalCount"}, {163, "NetEqJitterPeaksFound"},
               {175, "MinAudioDelay"},      {183, "AudioReceiveQuality"}};
  // The rows sample the numbering at both ends and in between, so an inserted or dropped name
  // shifts the later ones and shows up. A new name at 50, for example, would push googDerBase64
  // from 57 to 58.
  for (const Case& c : cases)
    EXPECT_STREQ(c.text, StatsReport::Value::DisplayName(c.name)) << c.name;
  EXPECT_EQ(nullptr, StatsReport::Value::DisplayName(184));
  EXPECT_EQ(183, StatsReport::kStatsValueNameAudioReceiveQuality);
  StatsReport::Value value(StatsReport::kStatsValueNameSsrc, 1);
  EXPECT_STREQ("ssrc", value.display_name());
}

TEST(StatsTypesTest, IdTextsAndEquality) {
  using R = StatsReport;
  // `equal` comes from a second call with the same arguments, so equality has to rest on content.
  // `different` changes a single aspect, such as the type, the sign, the direction or one part of
  // the name.
  struct Case {
    R::Id id;
    const char* text;
    R::Id equal;
    R::Id different;
  } cases[] = {
      {R::NewBandwidthEstimationId(), "bweforvideo", R::NewBandwidthEstimationId(),
       R::NewTypedId(R::kStatsReportTypeSsrc, "bweforvideo")},
      {R::NewTypedId(R::kStatsReportTypeTrack, "t1"), "googTrack_t1",
       R::NewTypedId(R::kStatsReportTypeTrack, "t1"),
       R::NewTypedId(R::kStatsReportTypeSsrc, "t1")},
      {R::NewTypedIntId(R::kStatsReportTypeDataChannel, -3), "datachannel_-3",
       R::NewTypedIntId(R::kStatsReportTypeDataChannel, -3),
       R::NewTypedIntId(R::kStatsReportTypeDataChannel, 3)},
      {R::NewIdWithDirection(R::kStatsReportTypeSsrc, "1234", R::kReceive),
       "ssrc_1234_recv",
       R::NewIdWithDirection(R::kStatsReportTypeSsrc, "1234", R::kReceive),
       R::NewIdWithDirection(R::kStatsReportTypeSsrc, "1234", R::kSend)},
      {R::NewCandidateId(true, "abc"), "Cand-abc", R::NewCandidateId(true, "abc"),
       R::NewCandidateId(false, "abc")},
      {R::NewComponentId("audio", 1), "Channel-audio-1", R::NewComponentId("audio", 1),
       R::NewComponentId("video", 1)},
      {R::NewCandidatePairId("audio", 1, 0), "Conn-audio-1-0",
       R::NewCandidatePairId("audio", 1, 0), R::NewCandidatePairId("audio", 1, 1)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, c.id->ToString());
    EXPECT_TRUE(c.id->Equals(*c.equal)) << c.text;
    EXPECT_FALSE(c.id->Equals(*c.different)) << c.text;
  }
  // The texts "Cand-" and "Conn-" do not spell out the report type, so it is checked separately
  // here; false selects the remote candidate type.
  EXPECT_EQ(R::kStatsReportTypeIceRemoteCandidate, R::NewCandidateId(false, "x")->type());
  EXPECT_EQ(R::kStatsReportTypeCandidatePair, R::NewCandidatePairId("a", 1, 0)->type());
}

TEST(StatsTypesTest, AddKeepsAnEqualValueAndReplacesOthers) {
  StatsReport report(StatsReport::NewBandwidthEstimationId());
  const auto name = StatsReport::kStatsValueNameBytesSent;
  report.AddInt64(name, 5);
  // A reference of its own keeps the first value alive after the report lets go of it. FindValue
  // returns a const pointer, hence the cast.
  StatsReport::ValuePtr held(const_cast<StatsReport::Value*>(report.FindValue(name)));
  // An equal number added as an int leaves the stored object in place, so its type stays kInt64.
  report.AddInt(name, 5);
  EXPECT_EQ(held.get(), report.FindValue(name));
  EXPECT_EQ(StatsReport::Value::kInt64, report.FindValue(name)->type());
  report.AddInt64(name, int64_t{1} << 32 | 5);  // low 32 bits are 5, but a 64-bit value
  // With `held` still owning the old value, its address cannot be reused, so a different pointer
  // proves a replacement.
  EXPECT_NE(held.get(), report.FindValue(name));
  EXPECT_EQ(5, held->int64_val());  // still alive: held here

  static const char kConstant[] = "udp";
  const auto protocol = StatsReport::kStatsValueNameProtocol;
  report.AddStaticString(protocol, kConstant);
  const StatsReport::Value* constant = report.FindValue(protocol);
  // Equality goes by the characters, across the two string types, so the static string entry
  // survives. `constant` is an unowned pointer and is read only before "tcp" replaces that entry.
  report.AddString(protocol, "udp");
  EXPECT_EQ(constant, report.FindValue(protocol));
  EXPECT_EQ(StatsReport::Value::kStaticString, constant->type());
  report.AddString(protocol, "tcp");
  EXPECT_EQ("tcp", report.FindValue(protocol)->ToString());

  const auto rtt = StatsReport::kStatsValueNameRtt;
  report.AddFloat(rtt, 1234567.0f);
  // Floats print with six significant digits, so 1234567 loses its last one.
  EXPECT_EQ("1.23457e+06", report.FindValue(rtt)->ToString());
  report.AddBoolean(StatsReport::kStatsValueNameWritable, true);
  EXPECT_EQ("true", report.FindValue(StatsReport::kStatsValueNameWritable)->ToString());
  report.AddId(StatsReport::kStatsValueNameTransportId, StatsReport::NewComponentId("audio", 1));
  EXPECT_EQ("Channel-audio-1",
            report.FindValue(StatsReport::kStatsValueNameTransportId)->ToString());
  EXPECT_EQ(nullptr, report.FindValue(StatsReport::kStatsValueNameState));
  EXPECT_EQ(0, report.timestamp());
}

TEST(StatsTypesTest, CollectionAddRules) {
  StatsCollection reports;
  auto ssrc = StatsReport::NewTypedId(StatsReport::kStatsReportTypeSsrc, "1");
  StatsReport* first = reports.InsertNew(ssrc);
  first->AddInt(StatsReport::kStatsValueNameSsrc, 1);
  // InsertNew does not look for an existing id: the collection now holds two equal ones, and
  // lookups return the earlier.
  StatsReport* second = reports.InsertNew(
      StatsReport::NewTypedId(StatsReport::kStatsReportTypeSsrc, "1"));
  second->AddInt(StatsReport::kStatsValueNameSsrc, 2);
  EXPECT_EQ(2u, reports.size());
  EXPECT_EQ(first, reports.Find(ssrc));
  EXPECT_EQ(first, reports.FindOrAddNew(ssrc));

  // The new report takes over the position of the first match and starts without values; the
  // second report with the same id keeps its place and its value 2. `first` is not used from here
  // on.
  StatsReport* replaced = reports.ReplaceOrAddNew(ssrc);
  EXPECT_EQ(2u, reports.size());
  EXPECT_EQ(replaced, *reports.begin());
  EXPECT_TRUE(replaced->values().empty());
  EXPECT_EQ(second, *std::next(reports.begin()));
  EXPECT_EQ(2, second->FindValue(StatsReport::kStatsValueNameSsrc)->int_val());

  auto other = StatsReport::NewTypedId(StatsReport::kStatsReportTypeTrack, "1");
  EXPECT_EQ(nullptr, reports.Find(other));
  StatsReport* added = reports.FindOrAddNew(other);
  EXPECT_EQ(3u, reports.size());
  EXPECT_NE(nullptr, added);
  reports.ReplaceOrAddNew(StatsReport::NewBandwidthEstimationId());
  EXPECT_EQ(4u, reports.size());
  // An id without a match is appended, so the newest report is the last one.
  EXPECT_EQ("bweforvideo", (*std::prev(reports.end()))->id()->ToString());
}

}  // namespace
}  // namespace webrtc
