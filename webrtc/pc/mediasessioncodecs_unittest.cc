/*
 * Checks payload type allocation, codec matching, and the codec lists built for offers and
 * answers. The allocator tests come first because AppendNewCodecs depends on that renumbering; the
 * later ones feed small codec lists through AppendNewCodecs, FindCodecMatch and NegotiateCodecs
 * and compare payload types, names and parameters. Tests that check warnings create a log sink
 * before the code that logs. Allocators are local to a test, or to a table row, because they
 * remember the types they have handed out.
 */
#include "webrtc/pc/mediasessioncodecs.h"

#include <gtest/gtest.h>

#include "test/support/capturing_log_sink.h"

namespace cricket {
namespace {

// The apt parameter names the payload type of the codec that this one retransmits.
VideoCodec Rtx(int id, int apt) {
  VideoCodec rtx(id, "rtx");
  rtx.SetParam("apt", apt);
  return rtx;
}

// A null argument leaves its parameter out altogether, which is a different case from an empty
// value.
VideoCodec H264(int id, const char* profile_level_id, const char* mode) {
  VideoCodec codec(id, "H264");
  if (profile_level_id) codec.SetParam("profile-level-id", profile_level_id);
  if (mode) codec.SetParam("packetization-mode", mode);
  return codec;
}

// Keeps the list order, so comparing the result checks order as well as payload types.
std::vector<int> Ids(const std::vector<VideoCodec>& codecs) {
  std::vector<int> ids;
  for (const VideoCodec& codec : codecs) ids.push_back(codec.id);
  return ids;
}

TEST(IdAllocatorTest, RenumbersCollisionsFromTheTopAndLeavesOthers) {
  kiv_test::CapturingLogSink log;
  IdAllocator allocator(96, 127);
  struct Case {
    int id;
    // One allocator serves all rows, so their order matters. The second 111 gets 126 because 127
    // is already taken, and the later 126 then moves on to 125. 0, 200 and -1 lie outside 96 to
    // 127 and stay as they are, even when 0 repeats.
    int expected;
  } cases[] = {{111, 111}, {127, 127}, {111, 126}, {0, 0},  {0, 0},
               {126, 125}, {96, 96},   {200, 200}, {-1, -1}};
  for (const Case& c : cases) {
    VideoCodec codec(c.id, "x");
    EXPECT_TRUE(allocator.Claim(&codec));
    EXPECT_EQ(c.expected, codec.id) << c.id;
  }
  EXPECT_EQ(1, log.CountExact("Duplicate id found. Reassigning from 111 to 126"));
  EXPECT_EQ(1, log.CountExact("Duplicate id found. Reassigning from 126 to 125"));
  // Together with the two exact counts this shows that no other row was reassigned; the repeated 0
  // logs nothing.
  EXPECT_EQ(2, log.Count("Duplicate id found."));
}

TEST(IdAllocatorTest, FullRangeRefusesInsteadOfHandingOutBelowIt) {
  kiv_test::CapturingLogSink log;
  IdAllocator allocator(96, 127);
  // Claims all 32 types of the range, so none is left for the next codec.
  for (int id = 96; id <= 127; ++id) {
    VideoCodec codec(id, "x");
    ASSERT_TRUE(allocator.Claim(&codec));
  }
  VideoCodec extra(100, "x");
  EXPECT_FALSE(allocator.Claim(&extra));
  // A refused claim leaves the codec's payload type as it was.
  EXPECT_EQ(100, extra.id);
  EXPECT_TRUE(log.Contains("No free id left for 100"));
}

TEST(CodecNegotiationTest, OfferRenumbersOverlapsAcrossMediaAndRtxFollows) {
  kiv_test::CapturingLogSink log;
  IdAllocator allocator(96, 127);
  std::vector<AudioCodec> audio_supported = {
      AudioCodec(111, "opus", 48000, 0, 2), AudioCodec(0, "PCMU", 8000, 0, 1),
      AudioCodec(96, "telephone-event", 8000, 0, 1)};
  std::vector<VideoCodec> video_supported = {VideoCodec(96, "VP8"), Rtx(97, 96),
                                             VideoCodec(111, "rsfec"),
                                             VideoCodec(0, "static")};
  std::vector<DataCodec> data_supported = {DataCodec(97, "google-data")};
  std::vector<AudioCodec> audio;
  std::vector<VideoCodec> video;
  std::vector<DataCodec> data;
  // The three calls share one allocator, and their order decides who keeps a contested type: audio
  // claims 111 and 96 first, so the video codecs that want them have to move.
  AppendNewCodecs(audio_supported, &audio, &allocator);
  AppendNewCodecs(video_supported, &video, &allocator);
  AppendNewCodecs(data_supported, &data, &allocator);

  EXPECT_EQ(111, audio[0].id);
  EXPECT_EQ(0, audio[1].id);
  EXPECT_EQ(96, audio[2].id);
  // VP8 96 -> 127, rsfec 111 -> 126, static 0 stays; rtx 97 is free and
  // points at 127.
  EXPECT_EQ((std::vector<int>{127, 126, 0, 97}), Ids(video));
  EXPECT_EQ("127", video[3].params["apt"]);
  ASSERT_EQ(1u, data.size());
  // 97 went to the video RTX codec, and 127 and 126 are used up, so the highest free type is 125.
  EXPECT_EQ(125, data[0].id);
  EXPECT_EQ(1, log.CountExact("Duplicate id found. Reassigning from 96 to 127"));
  EXPECT_EQ(1, log.CountExact("Duplicate id found. Reassigning from 111 to 126"));
  EXPECT_EQ(1, log.CountExact("Duplicate id found. Reassigning from 97 to 125"));
}

TEST(CodecNegotiationTest, OfferLeavesOutRtxWithoutUsableApt) {
  struct Case {
    const char* apt;  // null: no "apt"
    const char* warning;
  } cases[] = {
      {nullptr, "RTX codec rtx is missing an associated payload type."},
      {"x9", "Couldn't convert payload type x9 of RTX codec rtx to an integer."},
      {"99999999999", "Couldn't convert payload type 99999999999 of RTX codec "
                      "rtx to an integer."},
      {"50", "Couldn't find associated codec with payload type 50 for RTX "
             "codec rtx."},
  };
  for (const Case& c : cases) {
    kiv_test::CapturingLogSink log;
    IdAllocator allocator(96, 127);
    VideoCodec rtx(97, "rtx");
    if (c.apt) rtx.SetParam("apt", c.apt);
    std::vector<VideoCodec> supported = {VideoCodec(96, "VP8"), rtx};
    std::vector<VideoCodec> offered;
    AppendNewCodecs(supported, &offered, &allocator);
    // Only the RTX codec is dropped; VP8 is still offered.
    EXPECT_EQ((std::vector<int>{96}), Ids(offered)) << c.warning;
    // The sink is created anew for each row, so the count covers that row's warning alone.
    EXPECT_EQ(1, log.CountExact(c.warning)) << c.warning;
  }
}

TEST(CodecNegotiationTest, OfferKeepsCurrentCodecsAndAppendsNewOnes) {
  std::vector<VideoCodec> supported = {VideoCodec(96, "VP8"), Rtx(97, 96)};
  IdAllocator first_allocator(96, 127);
  std::vector<VideoCodec> first;
  AppendNewCodecs(supported, &first, &first_allocator);

  // Put in front to show that the supported order does not move codecs that are already in the
  // offer.
  supported.insert(supported.begin(), VideoCodec(98, "VP9"));
  IdAllocator second_allocator(96, 127);
  std::vector<VideoCodec> second = first;
  // Current codecs have to claim their types before new ones are appended, or a new codec could be
  // given a type already in use. The loop takes references because Claim may change the payload
  // type.
  for (VideoCodec& codec : second) ASSERT_TRUE(second_allocator.Claim(&codec));
  AppendNewCodecs(supported, &second, &second_allocator);
  // VP8 and RTX are matched in the current list and not added twice; VP9 finds 98 free and goes to
  // the end.
  EXPECT_EQ((std::vector<int>{96, 97, 98}), Ids(second));
  EXPECT_EQ("VP9", second[2].name);
}

TEST(CodecNegotiationTest, MatchRulesPerCodecKind) {
  struct AudioCase {
    AudioCodec ours;
    AudioCodec theirs;
    bool match;
  } audio_cases[] = {
      {AudioCodec(111, "opus", 48000, 0, 2), AudioCodec(111, "OPUS", 48000, 0, 2), true},
      {AudioCodec(111, "opus", 48000, 0, 2), AudioCodec(110, "opus", 48000, 0, 2), false},
      {AudioCodec(0, "PCMU", 8000, 0, 1), AudioCodec(0, "other", 8000, 0, 1), true},
      {AudioCodec(111, "opus", 48000, 0, 2), AudioCodec(111, "opus", 16000, 0, 2), false},
      {AudioCodec(111, "opus", 48000, 0, 2), AudioCodec(111, "opus", 48000, 0, 1), false},
      {AudioCodec(103, "ISAC", 0, 0, 0), AudioCodec(103, "ISAC", 16000, 32000, 1), true},
      {AudioCodec(103, "ISAC", 16000, 32000, 1), AudioCodec(103, "ISAC", 0, 0, 0), false},
  };
  for (const AudioCase& c : audio_cases) {
    std::vector<AudioCodec> theirs = {c.theirs};
    // A bare nullptr would not compile here, because the template type cannot be deduced from it.
    EXPECT_EQ(c.match, FindCodecMatch({c.ours}, theirs, c.ours,
                                      static_cast<AudioCodec*>(nullptr)))
        << c.ours.ToString() << " " << c.theirs.ToString();
  }
  struct VideoCase {
    VideoCodec ours;
    VideoCodec theirs;
    bool match;
  } video_cases[] = {
      {VideoCodec(96, "VP8"), VideoCodec(100, "vp8"), true},
      {VideoCodec(96, "VP8"), VideoCodec(96, "VP9"), false},
      {VideoCodec(34, "H263"), VideoCodec(34, "other"), true},
      {VideoCodec(34, "H263"), VideoCodec(96, "H263"), false},
      {H264(100, "42e01f", "1"), H264(101, "42e00b", "0"), true},
      {H264(100, nullptr, "1"), H264(101, "42e01f", "1"), true},
      {H264(100, "42e01f", "1"), H264(101, "640c1f", "1"), false},
      {H264(100, "42e01f", "1"), H264(101, "zzzzzz", "1"), false},
  };
  for (const VideoCase& c : video_cases) {
    std::vector<VideoCodec> theirs = {c.theirs};
    EXPECT_EQ(c.match, FindCodecMatch({c.ours}, theirs, c.ours,
                                      static_cast<VideoCodec*>(nullptr)))
        << c.ours.ToString() << " " << c.theirs.ToString();
  }
  struct DataCase {
    DataCodec ours;
    DataCodec theirs;
    bool match;
  } data_cases[] = {
      {DataCodec(101, "google-data"), DataCodec(127, "GOOGLE-DATA"), true},
      {DataCodec(101, "google-data"), DataCodec(108, "google-sctp-data"), false},
  };
  for (const DataCase& c : data_cases) {
    std::vector<DataCodec> theirs = {c.theirs};
    EXPECT_EQ(c.match, FindCodecMatch({c.ours}, theirs, c.ours,
                                      static_cast<DataCodec*>(nullptr)))
        << c.ours.ToString();
  }
}

TEST(CodecNegotiationTest, RtxMatchesOnlyThroughItsAssociatedCodec) {
  kiv_test::CapturingLogSink log;
  std::vector<VideoCodec> local = {VideoCodec(96, "VP8"), Rtx(97, 96)};
  std::vector<VideoCodec> offered = {VideoCodec(100, "VP9"), Rtx(101, 100),
                                     VideoCodec(120, "VP8"), VideoCodec(121, "rtx"),
                                     Rtx(122, 120)};
  VideoCodec found;
  // Three RTX candidates are tried in turn: 101 points at VP9 and is passed over, 121 has no apt
  // and logs the warning, and 122 points at 120, a VP8 like our 96.
  ASSERT_TRUE(FindCodecMatch(local, offered, local[1], &found));
  EXPECT_EQ(122, found.id);
  EXPECT_EQ(1, log.CountExact("RTX missing associated payload type."));
}

TEST(CodecNegotiationTest, AnswerTakesOfferOrderTypesNamesAndFeedback) {
  std::vector<VideoCodec> local = {VideoCodec(96, "VP8"), Rtx(97, 96),
                                   H264(100, "42e01f", "1"), VideoCodec(102, "VP9")};
  local[0].AddFeedbackParam(FeedbackParam("nack", "pli"));
  local[0].AddFeedbackParam(FeedbackParam("goog-remb", ""));
  local[0].AddFeedbackParam(FeedbackParam("ccm", "fir"));
  std::vector<VideoCodec> offered = {H264(120, "42e01f", "0"), VideoCodec(110, "vp8"),
                                     Rtx(111, 110)};
  offered[0].name = "h264";
  // Differs from the local entry in case and order, and goog-remb is missing from the offer.
  offered[1].AddFeedbackParam(FeedbackParam("CCM", "FIR"));
  offered[1].AddFeedbackParam(FeedbackParam("nack", "pli"));

  std::vector<VideoCodec> answer = NegotiateCodecs(local, offered);
  // The local order would give 110, 111, 120. The three offered types get preferences 4, 3 and 2,
  // so 120 moves to the front. VP9 is not in the offer and drops out.
  ASSERT_EQ((std::vector<int>{120, 110, 111}), Ids(answer));
  EXPECT_EQ("h264", answer[0].name);
  // Parameters start from the local codec, so our mode 1 stays although the offer says 0.
  EXPECT_EQ("1", answer[0].params["packetization-mode"]);
  EXPECT_EQ("vp8", answer[1].name);
  // Only feedback known to both sides is left, in local order and spelling: nack, then ccm.
  ASSERT_EQ(2u, answer[1].feedback_params.params().size());
  EXPECT_EQ("nack", answer[1].feedback_params.params()[0].id());
  EXPECT_EQ("ccm", answer[1].feedback_params.params()[1].id());
  // Our apt of 96 would point at a type the answer does not use, so it is replaced with the
  // offer's 110.
  EXPECT_EQ("110", answer[2].params["apt"]);

  EXPECT_TRUE(NegotiateCodecs(local, std::vector<VideoCodec>()).empty());
  EXPECT_TRUE(NegotiateCodecs(std::vector<VideoCodec>(), offered).empty());
}

TEST(CodecNegotiationTest, AnswerOrderFollowsTheOfferForAudio) {
  std::vector<AudioCodec> local = {AudioCodec(0, "PCMU", 8000, 0, 1),
                                   AudioCodec(111, "opus", 48000, 0, 2),
                                   AudioCodec(105, "ISAC", 16000, 0, 1)};
  std::vector<AudioCodec> offered = {AudioCodec(111, "opus", 48000, 0, 2),
                                     AudioCodec(103, "ISAC", 16000, 0, 1),
                                     AudioCodec(0, "PCMU", 8000, 0, 1)};
  std::vector<AudioCodec> answer = NegotiateCodecs(local, offered);
  // ISAC differs only in its dynamic payload type: no match.
  ASSERT_EQ(2u, answer.size());
  // opus leads because the offer lists it first, although PCMU is first locally.
  EXPECT_EQ(111, answer[0].id);
  EXPECT_EQ(0, answer[1].id);
}

TEST(CodecNegotiationTest, AnswerH264ProfileLevelId) {
  struct Case {
    const char* local;     // null: absent
    const char* offered;
    bool local_asymmetry;
    bool offered_asymmetry;
    const char* expected;  // null: absent
  } cases[] = {
      {nullptr, nullptr, false, false, nullptr},
      {"42e01f", "42e00b", false, false, "42e00b"},
      {"42e00b", "42e01f", false, false, "42e00b"},
      {"42e01f", "42e00b", true, true, "42e01f"},
      {"42e01f", "42e00b", true, false, "42e00b"},
      {"42e00a", "42f00b", false, false, "42e00a"},  // 1 below 1b
      {"42e00c", "42f00b", false, false, "42f00b"},  // 1b below 1.2
      {"42f00b", "42e00b", false, false, "42f00b"},  // 1b below 1.1
      {nullptr, "42e01e", false, false, "42e01e"},   // absent: 3.1
  };
  for (const Case& c : cases) {
    VideoCodec ours = H264(100, c.local, "1");
    VideoCodec theirs = H264(101, c.offered, "0");
    if (c.local_asymmetry) ours.SetParam("level-asymmetry-allowed", "1");
    if (c.offered_asymmetry) theirs.SetParam("level-asymmetry-allowed", "1");
    // The template argument is spelled out because it cannot be deduced from braced lists.
    std::vector<VideoCodec> answer = NegotiateCodecs<VideoCodec>({ours}, {theirs});
    ASSERT_EQ(1u, answer.size());
    std::string value;
    // When neither side names a profile, the answer must leave the parameter out and not fill in
    // the default.
    EXPECT_EQ(c.expected != nullptr,
              answer[0].GetParam("profile-level-id", &value));
    if (c.expected) EXPECT_EQ(c.expected, value) << c.local << " " << c.offered;
    EXPECT_EQ("1", answer[0].params["packetization-mode"]);
  }
}

}  // namespace
}  // namespace cricket
