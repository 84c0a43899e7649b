/*
 * Checks the statistics objects, their members and the report that holds them against literal
 * expected values. One helper builds an object of each concrete type; its order is matched index
 * by index with a table of expected names and counts, and the same set is used again to check
 * copying. The member tests fix how values are compared and printed, undefined ones included. The
 * report tests fix that the first object of an id wins, that iteration is sorted by id, and that
 * merging empties the source.
 */
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/api/stats/rtcstats_objects.h"
#include "webrtc/api/stats/rtcstatsreport.h"

namespace webrtc {
namespace {

// The order has to match the cases table in the first test, which pairs entries by index. The
// objects share the id "a" and time stamp 1, so that test can check both with constants.
std::vector<std::unique_ptr<RTCStats>> OneOfEachType() {
  std::vector<std::unique_ptr<RTCStats>> all;
  all.emplace_back(new RTCCertificateStats("a", 1));
  all.emplace_back(new RTCCodecStats("a", 1));
  all.emplace_back(new RTCDataChannelStats("a", 1));
  all.emplace_back(new RTCIceCandidatePairStats("a", 1));
  all.emplace_back(new RTCLocalIceCandidateStats("a", 1));
  all.emplace_back(new RTCRemoteIceCandidateStats("a", 1));
  all.emplace_back(new RTCMediaStreamStats("a", 1));
  all.emplace_back(new RTCMediaStreamTrackStats("a", 1, "video"));
  all.emplace_back(new RTCPeerConnectionStats("a", 1));
  all.emplace_back(new RTCInboundRTPStreamStats("a", 1));
  all.emplace_back(new RTCOutboundRTPStreamStats("a", 1));
  all.emplace_back(new RTCTransportStats("a", 1));
  return all;
}

TEST(RTCStatsObjects, TypesHaveTheirMemberCountsNamesAndFreshDefinitions) {
  struct Case {
    const char* type;
    size_t members;
    const char* first;
    const char* last;
    // name=value of every member defined at creation, in member order.
    std::vector<std::string> defined;
  } cases[] = {
      {"certificate", 4, "fingerprint", "issuerCertificateId", {}},
      {"codec", 6, "payloadType", "implementation", {}},
      {"data-channel", 8, "label", "bytesReceived", {}},
      {"candidate-pair", 24, "transportId", "consentResponsesSent", {}},
      {"local-candidate", 9, "transportId", "deleted",
       {"isRemote=false", "deleted=false"}},
      {"remote-candidate", 9, "transportId", "deleted",
       {"isRemote=true", "deleted=false"}},
      {"stream", 2, "streamIdentifier", "trackIds", {}},
      {"track", 18, "trackIdentifier", "echoReturnLossEnhancement",
       {"kind=video"}},
      {"peer-connection", 2, "dataChannelsOpened", "dataChannelsClosed", {}},
      {"inbound-rtp", 29, "ssrc", "framesDecoded", {"isRemote=false"}},
      {"outbound-rtp", 16, "ssrc", "framesEncoded", {"isRemote=false"}},
      {"transport", 7, "bytesSent", "remoteCertificateId", {}},
  };
  auto all = OneOfEachType();
  // Stops the test on a mismatch, since the loop indexes cases with positions of all and could
  // otherwise read past the table.
  ASSERT_EQ(all.size(), sizeof(cases) / sizeof(cases[0]));
  for (size_t i = 0; i < all.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.type);
    EXPECT_STREQ(c.type, all[i]->type_name());
    EXPECT_EQ("a", all[i]->id());
    EXPECT_EQ(1, all[i]->timestamp_us());
    auto members = all[i]->ListMembers(3);
    ASSERT_EQ(c.members, members.size());
    EXPECT_GE(members.capacity(), c.members + 3);
    EXPECT_STREQ(c.first, members.front()->name());
    EXPECT_STREQ(c.last, members.back()->name());
    // Collects the members that are defined without any assignment, in list order. A local
    // candidate gives isRemote=false and then deleted=false, while a codec gives an empty vector,
    // so an unexpected default value shows up as an extra entry.
    std::vector<std::string> defined;
    for (const auto* member : members) {
      if (member->is_defined())
        defined.push_back(std::string(member->name()) + "=" +
                          member->ValueToText());
    }
    EXPECT_EQ(c.defined, defined);
  }
}

TEST(RTCStatsObjects, RtpStreamsListTheCommonMembersFirst) {
  RTCInboundRTPStreamStats inbound("in", 0);
  auto members = inbound.ListMembers(0);
  const char* expected[] = {"ssrc",      "associateStatsId", "isRemote",
                            "mediaType", "trackId",          "transportId",
                            "codecId",   "firCount",         "pliCount",
                            "nackCount", "sliCount",         "qpSum",
                            "packetsReceived"};
  for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i)
    EXPECT_STREQ(expected[i], members[i]->name()) << i;
  // Compares addresses, which shows that the list points into the object itself and does not hold
  // copies. Index 28 is the last of 12 common and 17 own members.
  EXPECT_EQ(&inbound.ssrc, members[0]);
  EXPECT_EQ(&inbound.frames_decoded, members[28]);
}

TEST(RTCStatsMember, KindsReportTheirCodes) {
  RTCStatsMember<bool> b("b");
  RTCStatsMember<int32_t> i32("i32");
  RTCStatsMember<uint32_t> u32("u32");
  RTCStatsMember<uint64_t> u64("u64");
  RTCStatsMember<double> d("d");
  RTCStatsMember<std::string> s("s");
  RTCStatsMember<std::vector<std::string>> seq("seq");
  const RTCStatsMemberInterface* members[] = {&b, &i32, &u32, &u64,
                                              &d, &s,   &seq};
  // The codes are fixed numbers with gaps, not positions in this array, so adding a kind must not
  // shift the existing ones. Entry i belongs to members[i], and the loop's 7 is the length of both
  // arrays.
  const int codes[] = {0, 1, 2, 4, 5, 6, 13};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(codes[i], members[i]->value_type()) << members[i]->name();
    EXPECT_EQ(codes[i] == 6, members[i]->is_string()) << members[i]->name();
    EXPECT_EQ(codes[i] == 13, members[i]->is_sequence()) << members[i]->name();
  }
}

// The names differ within every pair, which shows that Equals() ignores them. The kind counts as
// well as the value: an unsigned 7 does not equal a signed 7, and two undefined members are equal
// only if their kinds match. An undefined member also differs from a defined 0.
TEST(RTCStatsMember, EqualsComparesKindDefinitionAndValue) {
  RTCStatsMember<uint32_t> u_undefined("a");
  RTCStatsMember<uint32_t> u_undefined2("b");
  RTCStatsMember<uint32_t> u_zero("c", 0);
  RTCStatsMember<uint32_t> u_seven("d", 7);
  RTCStatsMember<uint32_t> u_seven2("e", 7);
  RTCStatsMember<int32_t> i_seven("f", 7);
  RTCStatsMember<int32_t> i_undefined("g");
  RTCStatsMember<double> d_half("h", 0.5);
  RTCStatsMember<double> d_half2("i", 0.5);
  RTCStatsMember<std::string> s_ab("j", "ab");
  RTCStatsMember<std::string> s_abc("k", "abc");
  RTCStatsMember<std::vector<std::string>> seq_ab("l", {"a", "b"});
  RTCStatsMember<std::vector<std::string>> seq_ab2("m", {"a", "b"});
  RTCStatsMember<std::vector<std::string>> seq_a("n", {"a"});
  RTCStatsMember<std::vector<std::string>> seq_ba("o", {"b", "a"});
  struct Case {
    const RTCStatsMemberInterface& left;
    const RTCStatsMemberInterface& right;
    bool equal;
  } cases[] = {
      {u_undefined, u_undefined2, true},
      {u_undefined, u_zero, false},
      {u_zero, u_undefined, false},
      {u_seven, u_seven2, true},
      {u_seven, u_zero, false},
      {u_seven, i_seven, false},
      {i_seven, u_seven, false},
      {u_undefined, i_undefined, false},
      {d_half, d_half2, true},
      {s_ab, s_abc, false},
      {seq_ab, seq_ab2, true},
      {seq_ab, seq_a, false},
      {seq_ab, seq_ba, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.equal, c.left.Equals(c.right))
        << c.left.name() << " vs " << c.right.name();
  }
}

TEST(RTCStatsMember, ValueToTextForms) {
  RTCStatsMember<std::vector<std::string>> seq("seq");
  RTCStatsMember<uint64_t> big("big");
  // Stores the finished text and not the member, because the members created inside the table are
  // temporaries that are gone before the loop runs. Undefined members print as the default value
  // of their kind: false, 0 or {}. Doubles keep six significant digits, so 1234567 becomes
  // 1.23457e+06.
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {RTCStatsMember<bool>("b", true).ValueToText(), "true"},
      {RTCStatsMember<bool>("b", false).ValueToText(), "false"},
      {RTCStatsMember<bool>("b").ValueToText(), "false"},
      {RTCStatsMember<int32_t>("i", -42).ValueToText(), "-42"},
      {RTCStatsMember<uint32_t>("u", 4294967295u).ValueToText(), "4294967295"},
      {RTCStatsMember<uint64_t>("u", 18446744073709551615ull).ValueToText(),
       "18446744073709551615"},
      {RTCStatsMember<double>("d", 0.5).ValueToText(), "0.5"},
      {RTCStatsMember<double>("d", 1234567.0).ValueToText(), "1.23457e+06"},
      {RTCStatsMember<double>("d", 0.00001).ValueToText(), "1e-05"},
      {RTCStatsMember<std::string>("s", "x y").ValueToText(), "x y"},
      {seq.ValueToText(), "{}"},
      {RTCStatsMember<std::vector<std::string>>("s", {"a"}).ValueToText(),
       "{ \"a\" }"},
      {RTCStatsMember<std::vector<std::string>>("s", {"a", "b"}).ValueToText(),
       "{ \"a\", \"b\" }"},
      {big.ValueToText(), "0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, c.text);
}

TEST(RTCStatsMember, AssigningDefinesAndMutableKeepsItDefined) {
  RTCTransportStats transport("t", 5);
  EXPECT_FALSE(transport.bytes_sent.is_defined());
  // Assigning the default value still defines the member: a counter known to be 0 is not the same
  // as one never set.
  transport.bytes_sent = 0;
  EXPECT_TRUE(transport.bytes_sent.is_defined());
  transport.bytes_sent.Mutable() += 10;
  EXPECT_EQ(10u, *transport.bytes_sent);
  RTCMediaStreamStats stream("s", 5);
  stream.track_ids.Mutable();
  EXPECT_TRUE(stream.track_ids.is_defined());
  EXPECT_EQ("{}", stream.track_ids.ValueToText());
}

// Compares two objects member by member, at the same index. It looks at neither type, id nor time
// stamp, so those need their own checks. Two undefined members of the same kind count as equal.
bool SameMembers(const RTCStats& a, const RTCStats& b) {
  auto left = a.ListMembers(0);
  auto right = b.ListMembers(0);
  if (left.size() != right.size())
    return false;
  for (size_t i = 0; i < left.size(); ++i) {
    // Equals() ignores names, so they are compared here too; wrapping one in std::string makes
    // that a comparison of text and not of pointers.
    if (!left[i]->Equals(*right[i]) ||
        std::string(left[i]->name()) != right[i]->name())
      return false;
  }
  return true;
}

TEST(RTCStatsObjects, CopyKeepsTypeIdTimestampAndEveryMember) {
  RTCLocalIceCandidateStats local("RTCIceCandidate_1", 77);
  local.ip = "10.0.0.1";
  local.port = 5000;
  auto copy = local.Copy();
  EXPECT_STREQ("local-candidate", copy->type_name());
  EXPECT_EQ("RTCIceCandidate_1", copy->id());
  EXPECT_EQ(77, copy->timestamp_us());
  EXPECT_TRUE(SameMembers(local, *copy));
  EXPECT_EQ("10.0.0.1", *copy->cast_to<RTCLocalIceCandidateStats>().ip);

  RTCMediaStreamTrackStats track("t", 3, RTCMediaStreamTrackKind::kAudio);
  track.audio_level = 0.25;
  track.ended = false;
  auto track_copy = track.Copy();
  EXPECT_TRUE(SameMembers(track, *track_copy));
  EXPECT_EQ("audio", *track_copy->cast_to<RTCMediaStreamTrackStats>().kind);

  // A member left undefined stays undefined in the copy; a changed copy does
  // not change the original.
  RTCOutboundRTPStreamStats outbound("o", 1);
  outbound.ssrc = 9;
  auto outbound_copy = outbound.Copy();
  EXPECT_FALSE(outbound_copy->cast_to<RTCOutboundRTPStreamStats>()
                   .bytes_sent.is_defined());
  for (auto& stats : OneOfEachType()) {
    auto each = stats->Copy();
    EXPECT_STREQ(stats->type_name(), each->type_name());
    EXPECT_TRUE(SameMembers(*stats, *each)) << stats->type_name();
  }
}

TEST(RTCStatsReport, AddFindAndKeepTheFirstObjectOfAnId) {
  auto report = RTCStatsReport::Create(123);
  EXPECT_EQ(123, report->timestamp_us());
  EXPECT_EQ(nullptr, report->Find("x"));
  std::unique_ptr<RTCCodecStats> first(new RTCCodecStats("x", 1));
  first->payload_type = 111;
  // Ownership moves into the report and leaves first null, so later access has to go through
  // Find().
  report->Add(std::move(first));
  std::unique_ptr<RTCCodecStats> second(new RTCCodecStats("x", 2));
  second->payload_type = 96;
  report->Add(std::move(second));
  // The second object is discarded as a whole: payload type 111 and time stamp 1 both come from
  // the first, with nothing merged in.
  ASSERT_EQ(1u, report->size());
  EXPECT_EQ(111u, *report->Find("x")->cast_to<RTCCodecStats>().payload_type);
  EXPECT_EQ(1, report->Find("x")->timestamp_us());
}

TEST(RTCStatsReport, IteratesInByteOrderOfTheIds) {
  auto report = RTCStatsReport::Create(0);
  // Capitals sort before small letters (65 and 66 before 97 and 98), and "a" comes before "a_"
  // because a prefix sorts first. The insertion order differs from that, so merely keeping it
  // would fail the test.
  for (const char* id : {"b", "B", "a_", "a", "A"})
    report->Add(std::unique_ptr<RTCStats>(new RTCPeerConnectionStats(id, 0)));
  std::vector<std::string> ids;
  for (const RTCStats& stats : *report)
    ids.push_back(stats.id());
  EXPECT_EQ((std::vector<std::string>{"A", "B", "a", "a_", "b"}), ids);
}

TEST(RTCStatsReport, MergeFromKeepsTheEarlierObjectAndEmptiesTheOther) {
  auto mine = RTCStatsReport::Create(1);
  auto other = RTCStatsReport::Create(2);
  std::unique_ptr<RTCPeerConnectionStats> kept(new RTCPeerConnectionStats("pc", 1));
  kept->data_channels_opened = 1;
  mine->Add(std::move(kept));
  std::unique_ptr<RTCPeerConnectionStats> dropped(new RTCPeerConnectionStats("pc", 2));
  dropped->data_channels_opened = 2;
  other->Add(std::move(dropped));
  other->Add(std::unique_ptr<RTCStats>(new RTCTransportStats("t", 2)));
  mine->MergeFrom(other);
  // The source ends up empty even though its "pc" object lost to the one in mine: that object is
  // dropped, not left behind.
  EXPECT_EQ(0u, other->size());
  ASSERT_EQ(2u, mine->size());
  EXPECT_EQ(1u, *mine->Find("pc")->cast_to<RTCPeerConnectionStats>()
                     .data_channels_opened);
  EXPECT_STREQ("transport", mine->Find("t")->type_name());
  EXPECT_EQ(1, mine->timestamp_us());

  // Merging a report into itself keeps its objects.
  mine->MergeFrom(mine);
  // Source and target are the same report here, so emptying the source after the merge would wipe
  // it; MergeFrom() has to leave both objects in place.
  EXPECT_EQ(2u, mine->size());
}

}  // namespace
}  // namespace webrtc
